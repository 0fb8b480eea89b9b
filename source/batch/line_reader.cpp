#include "line_reader.h"

#include <cstring>

line_reader make_line_reader(read_function read, void* source, char* buffer, std::size_t capacity) {
    return {read, source, buffer, capacity, 0, 0, false, 0, '\0', false};
}

namespace {

line whole_line(const char* text, std::size_t length, bool ended_by_lf) {
    if (ended_by_lf && length > 0 && text[length - 1] == '\r')
        --length;
    return {text, length, true};
}

line counted_line(line_reader& reader, std::size_t more, char last, bool ended_by_lf) {
    std::size_t length = reader.skipped + more;
    if (more == 0)
        last = reader.skipped_last;
    if (ended_by_lf && last == '\r')
        --length;
    reader.skipping = false;
    reader.skipped = 0;
    return {nullptr, length, false};
}

// No LF among the unread bytes: a line that cannot be a license text any
// more is counted from here on, not held.
void count_unheld(line_reader& reader, const char* begin, std::size_t available) {
    if (!reader.skipping && available > LINE_HELD_MAX) {
        reader.skipping = true;
        reader.skipped = 0;
    }
    if (reader.skipping && available > 0) {
        reader.skipped += available;
        reader.skipped_last = begin[available - 1];
        reader.begin = reader.end;
    }
}

// At the end of the input: the last line, which has no LF, or END.
line_status last_line(line_reader& reader, const char* begin, std::size_t available, line& out) {
    if (reader.skipping) {
        out = counted_line(reader, 0, '\0', false);
        return line_status::LINE;
    }
    if (reader.begin == reader.end)
        return line_status::END;
    out = whole_line(begin, available, false);
    reader.begin = reader.end;
    return line_status::LINE;
}

// Keeps the start of the line and fills the rest of the buffer. False, with
// the errno in *error, when the read failed.
bool refill(line_reader& reader, int* error) {
    const std::size_t kept = reader.end - reader.begin;
    std::memmove(reader.buffer, reader.buffer + reader.begin, kept);
    reader.begin = 0;
    reader.end = kept;
    const long count = reader.read(reader.source, reader.buffer + kept, reader.capacity - kept);
    if (count < 0) {
        *error = static_cast<int>(-count);
        reader.begin = reader.end = 0;
        reader.skipping = false;
        reader.at_end = true;
        return false;
    }
    if (count == 0)
        reader.at_end = true;
    reader.end += static_cast<std::size_t>(count);
    return true;
}

}  // namespace

line_status next_line(line_reader& reader, line& out, int* error) {
    for (;;) {
        char* const begin = reader.buffer + reader.begin;
        const std::size_t available = reader.end - reader.begin;
        const auto* lf = static_cast<char*>(std::memchr(begin, '\n', available));
        if (lf != nullptr) {
            const auto length = static_cast<std::size_t>(lf - begin);
            reader.begin += length + 1;
            out = reader.skipping
                      ? counted_line(reader, length, length > 0 ? begin[length - 1] : '\0', true)
                      : whole_line(begin, length, true);
            return line_status::LINE;
        }
        count_unheld(reader, begin, available);
        if (reader.at_end)
            return last_line(reader, begin, available, out);
        if (!refill(reader, error))
            return line_status::READ_ERROR;
    }
}
