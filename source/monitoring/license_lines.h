// The license texts of one input, one per line, read through the library's
// walk: each line comes to a handler as the walk's item (its number, its
// verdict and, for a decoded line, its record). Whole texts only: a text
// shorter than 220 characters is refused, since its missing fields would
// read as zeros (a license that ended in 1970).
#pragma once

#include <csignal>
#include <cstddef>

#include "hvlic.h"

// Called for every line, in order; false stops the reading.
using license_line_handler = bool (*)(void* context, const hvlic_walk_item& item);

// The caller's memory for one reading: input and item buffers of any size
// from HVLIC_WALK_LINE_MAX up, and room for the walk's state.
struct license_line_buffers {
    char* input;
    std::size_t input_size;
    char* items;
    std::size_t items_size;
    void* walk_memory;
    std::size_t walk_memory_size;
};

enum class lines_result {
    done,     // every line was read and handled
    stopped,  // the handler or a stop signal ended the reading
    failed,   // a read failed: *error holds its errno
};

// Reads fd to its end. A stop signal shows as *stop becoming non-zero; a
// line begun before a failed read is dropped.
lines_result read_license_lines(int fd, const license_line_buffers& buffers,
                                license_line_handler handler, void* context,
                                const volatile std::sig_atomic_t* stop, int* error);
