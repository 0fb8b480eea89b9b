/*
 * Writes a whole buffer to a descriptor with write(2). A partial write continues where it stopped,
 * EINTR retries, and EAGAIN waits in poll for POLLOUT. The stdout wrapper flushes stdio first, so
 * earlier buffered output comes before the data.
 */
#include "hv_standard_output.h"

#include <cerrno>
#include <cstdio>

#include <poll.h>
#include <unistd.h>

namespace hv {

int hv_write_all(int fd, const char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n >= 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        int error = errno;
        if (error == EAGAIN || error == EWOULDBLOCK) {
            pollfd ready{fd, POLLOUT, 0};
            // A failing poll hands its errno on, so EINTR from poll also retries.
            error = poll(&ready, 1, -1) >= 0 ? 0 : errno;
        }
        if (error != 0 && error != EINTR)
            return error;
    }
    return 0;
}

bool hv_write_standard_output(const char* data, std::size_t length) {
    return std::fflush(stdout) == 0 && hv_write_all(STDOUT_FILENO, data, length) == 0;
}

}  // namespace hv
