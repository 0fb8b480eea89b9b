#include "stop_signal.h"

#include <cstdlib>

namespace {

constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

// A signal handler can reach nothing but a static: the one flag of the program.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
volatile std::sig_atomic_t caught = 0;

void note_signal(int number) { caught = number; }

void catch_unless_ignored(int number) {
    struct sigaction current {};
    if (sigaction(number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
        return;
    struct sigaction wanted {};
    wanted.sa_handler = note_signal;
    sigemptyset(&wanted.sa_mask);
    // No SA_RESTART: a blocked read returns, so that the run can stop.
    wanted.sa_flags = static_cast<int>(SA_RESETHAND);
    (void)sigaction(number, &wanted, nullptr);
}

}  // namespace

void catch_stop_signals() {
    for (const int number : STOP_SIGNALS)
        catch_unless_ignored(number);
    (void)std::signal(SIGXFSZ, SIG_IGN);
}

const volatile std::sig_atomic_t* stop_signal() { return &caught; }

void end_by_signal(int number) {
    (void)std::signal(number, SIG_DFL);
    sigset_t only{};
    sigemptyset(&only);
    sigaddset(&only, number);
    (void)sigprocmask(SIG_UNBLOCK, &only, nullptr);
    (void)std::raise(number);
    std::_Exit(128 + number);
}
