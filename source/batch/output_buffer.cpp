/*
 * Gathered bytes go out in one hv_write_all call, and room for a line comes from flushing only
 * when too little is left.
 */
#include "output_buffer.h"

#include "hv_standard_output.h"

int flush_output(output_buffer& out) {
    const int error = hv::hv_write_all(out.fd, out.buffer, out.used);
    // On failure used is kept, so gathered bytes are not dropped.
    if (error == 0)
        out.used = 0;
    return error;
}

char* output_room(output_buffer& out, std::size_t line_max, int* error) {
    if (out.capacity - out.used < line_max) {
        *error = flush_output(out);
        if (*error != 0)
            return nullptr;
    }
    return out.buffer + out.used;
}
