#include "hv_standard_output.h"

#include <cerrno>
#include <cstdio>

#include <poll.h>
#include <unistd.h>

namespace hv {

bool hv_write_standard_output(const char* data, std::size_t length) {
    if (std::fflush(stdout) != 0)
        return false;
    while (length > 0) {
        const ssize_t written = write(STDOUT_FILENO, data, length);
        if (written >= 0) {
            data += written;
            length -= static_cast<std::size_t>(written);
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd ready{STDOUT_FILENO, POLLOUT, 0};
            if (poll(&ready, 1, -1) < 0 && errno != EINTR)
                return false;
        } else if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

}  // namespace hv
