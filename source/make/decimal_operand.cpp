/*
 * Parses operands as plain decimal numbers. Only digits are accepted, plus the leading minus that
 * parse_int32_operand allows; empty text and anything above the maximum are refused. On failure,
 * value is left as it was.
 */
#include "decimal_operand.h"

namespace {

bool parse_digits(const char* text, std::uint64_t max, std::uint64_t& value) {
    if (*text == '\0')
        return false;
    std::uint64_t n = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        const auto digit = static_cast<std::uint64_t>(*p - '0');
        // n * 10 + digit <= max, tested without overflow.
        if (digit > max || n > (max - digit) / 10)
            return false;
        n = n * 10 + digit;
    }
    value = n;
    return true;
}

}  // namespace

bool parse_unsigned_operand(const char* text, std::uint64_t max, std::uint64_t& value) {
    return parse_digits(text, max, value);
}

bool parse_int32_operand(const char* text, std::int32_t& value) {
    const bool negative = *text == '-';
    // INT32_MIN's magnitude is one more than INT32_MAX's.
    const std::uint64_t max = negative ? std::uint64_t{INT32_MAX} + 1 : std::uint64_t{INT32_MAX};
    std::uint64_t magnitude = 0;
    if (!parse_digits(negative ? text + 1 : text, max, magnitude))
        return false;
    const auto signed_magnitude = static_cast<std::int64_t>(magnitude);
    // A magnitude of 2^31 negates to INT32_MIN in 64 bits, so the narrowing cast keeps the value.
    value = static_cast<std::int32_t>(negative ? -signed_magnitude : signed_magnitude);
    return true;
}
