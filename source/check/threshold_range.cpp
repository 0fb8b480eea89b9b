/*
 * Parses one threshold into start, end and inside, and keeps its text for the performance data;
 * alerts then tests a value against it. A colon splits START from END. Without a colon, the bare
 * number becomes START, END becomes infinite, and ':' is appended to the kept text.
 */
#include "threshold_range.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// A whole decimal number, [-]digits[.digits], filling text[0, length).
bool read_number(const char* text, std::size_t length, double* value) {
    if (length == 0)
        return false;
    const auto done = std::from_chars(text, text + length, *value, std::chars_format::fixed);
    return done.ec == std::errc{} && done.ptr == text + length && std::isfinite(*value);
}

}  // namespace

bool read_range(const char* text, threshold_range& range) {
    const std::size_t length = std::strlen(text);
    // Text is at most 46 bytes, so a bare number still has room in text[48] for the added ':' and
    // the NUL.
    if (length == 0 || length >= sizeof range.text - 1)
        return false;
    range.inside = *text == '@';
    const char* at = range.inside ? text + 1 : text;
    const char* colon = std::strchr(at, ':');
    const char* end_text = text + length;
    constexpr double INFINITE = std::numeric_limits<double>::infinity();
    if (colon == nullptr) {
        // A bare N: fewer than N alerts.
        range.end = INFINITE;
        if (!read_number(at, static_cast<std::size_t>(end_text - at), &range.start))
            return false;
        std::memcpy(range.text, text, length);
        range.text[length] = ':';
        range.text[length + 1] = '\0';
        return true;
    }
    const auto start_length = static_cast<std::size_t>(colon - at);
    if (start_length == 1 && *at == '~')
        range.start = -INFINITE;
    else if (start_length == 0)
        range.start = 0;
    else if (!read_number(at, start_length, &range.start))
        return false;
    const char* end_at = colon + 1;
    if (end_at == end_text)
        range.end = INFINITE;
    else if (!read_number(end_at, static_cast<std::size_t>(end_text - end_at), &range.end))
        return false;
    // "10:5" is refused. "~:5" gives minus infinity to 5, and ":5" gives 0 to 5.
    if (range.start > range.end)
        return false;
    std::memcpy(range.text, text, length + 1);
    return true;
}

bool alerts(const threshold_range& range, double value) {
    // Both ends count as inside. With 10:20, the values 10 and 20 do not alert but 9.9 does; with
    // @10:20 it is the reverse.
    const bool within = value >= range.start && value <= range.end;
    return range.inside ? within : !within;
}
