#include "descriptor_io.h"

#include <cerrno>

#include <poll.h>
#include <unistd.h>

namespace {

// Waits until fd is ready for `events`. Returns 0, EINTR when a signal came
// first, or the errno of a failed poll.
int wait_ready(int fd, short events) {
    pollfd ready{fd, events, 0};
    if (poll(&ready, 1, -1) >= 0)
        return 0;
    return errno;
}

bool would_block(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

}  // namespace

long read_waiting(int fd, char* buffer, std::size_t capacity,
                  const volatile std::sig_atomic_t* stop) {
    for (;;) {
        // A signal that came while the caller worked found no read to
        // interrupt: the next one must not wait for input that may never come.
        if (*stop != 0)
            return -EINTR;
        const ssize_t n = read(fd, buffer, capacity);
        if (n >= 0)
            return static_cast<long>(n);
        int error = errno;
        if (would_block(error))
            error = wait_ready(fd, POLLIN);
        if (error == EINTR && *stop != 0)
            return -EINTR;
        if (error != 0 && error != EINTR)
            return -static_cast<long>(error);
    }
}
