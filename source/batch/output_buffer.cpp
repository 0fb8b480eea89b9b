#include "output_buffer.h"

#include <cerrno>

#include <unistd.h>

int flush_output(output_buffer& out) {
    std::size_t done = 0;
    while (done < out.used) {
        const ssize_t n = write(out.fd, out.buffer + done, out.used - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        done += static_cast<std::size_t>(n);
    }
    out.used = 0;
    return 0;
}

char* output_room(output_buffer& out, std::size_t line_max, int* error) {
    if (out.capacity - out.used < line_max) {
        *error = flush_output(out);
        if (*error != 0)
            return nullptr;
    }
    return out.buffer + out.used;
}
