#pragma once

#include <cstdint>

// The display-format operand as atoi reads it (leading white space, one
// optional sign, decimal digits up to the first non-digit; no digits gives
// 0), except that a value beyond the signed 32-bit range saturates to
// INT32_MAX or INT32_MIN instead of wrapping.
std::int32_t parse_display_format(const char* operand);
