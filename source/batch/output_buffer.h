// Output gathered in a buffer that the caller owns and written to a file
// descriptor with write(2) when it fills.
#pragma once

#include <cstddef>

struct output_buffer {
    int fd;
    char* buffer;
    std::size_t capacity;
    std::size_t used;
};

// Room for one more line of at most `line_max` bytes, flushing first when the
// buffer is short of it. Returns the place to write, or null with the errno
// in *error when the flush failed.
char* output_room(output_buffer& out, std::size_t line_max, int* error);

// Writes out everything gathered. Returns 0, or the errno of the failure.
int flush_output(output_buffer& out);
