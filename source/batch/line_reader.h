// Lines of one input, read in large blocks into a buffer that the caller owns.
//
// A line ends at LF; a CR just before the LF is dropped; a last line without
// LF counts. A line longer than a license text (plus its CR) is counted but
// not held, so memory stays the buffer's whatever the input.
#pragma once

#include <cstddef>

#include "hv_license_utils.h"

// Reads up to capacity bytes into buffer: the count, 0 at the end of the
// input, or -errno on failure.
using read_function = long (*)(void* source, char* buffer, std::size_t capacity);

// The longest line held whole: a license text and the CR before its LF.
inline constexpr std::size_t LINE_HELD_MAX = hv::HV_LICENSE_TEXT_MAX + 1;

struct line_reader {
    read_function read;
    void* source;
    char* buffer;
    std::size_t capacity;  // more than LINE_HELD_MAX
    std::size_t begin;     // unread bytes are buffer[begin, end)
    std::size_t end;
    bool at_end;
    // Of a line too long to hold: bytes counted so far and the last of them.
    std::size_t skipped;
    char skipped_last;
    bool skipping;
};

// A reader at the start of an input.
line_reader make_line_reader(read_function read, void* source, char* buffer, std::size_t capacity);

struct line {
    const char* text;    // the line's bytes when whole, valid until the next call; else null
    std::size_t length;  // its length, without the LF and the dropped CR
    bool whole;          // false: longer than LINE_HELD_MAX, counted only
};

enum class line_status { LINE, END, READ_ERROR };

// The next line, END after the last, or READ_ERROR with the errno in *error
// (a line begun before the failure is dropped).
line_status next_line(line_reader& reader, line& out, int* error);
