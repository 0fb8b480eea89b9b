#include "timeout_signal.h"

#include <unistd.h>

namespace {

// A signal handler can reach nothing but a static: the one flag of the program.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
volatile std::sig_atomic_t expired = 0;

void note_expiry(int number) { expired = number != 0 ? 1 : 0; }

}  // namespace

void start_timeout(unsigned seconds) {
    if (seconds == 0)
        return;
    struct sigaction wanted {};
    wanted.sa_handler = note_expiry;
    sigemptyset(&wanted.sa_mask);
    // No SA_RESTART: a blocked open or read returns.
    wanted.sa_flags = 0;
    (void)sigaction(SIGALRM, &wanted, nullptr);
    (void)alarm(seconds);
}

const volatile std::sig_atomic_t* timed_out() { return &expired; }
