// The pieces of a record that both output formats write: its numbers in
// decimal and its text fields as byte strings.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "hv_license_utils.h"

// Digits of the longest number a record holds (2^64 - 1), or of -2^31 with its sign.
inline constexpr std::size_t NUMBER_TEXT_MAX = 20;

inline char* put_text(char* out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

namespace record_values_detail {

constexpr std::array<char, 200> make_digit_pairs() {
    std::array<char, 200> pairs{};
    for (std::size_t i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}

constexpr std::array<std::uint32_t, 10> make_powers_of_ten() {
    std::array<std::uint32_t, 10> powers{};
    std::uint32_t p = 1;
    for (auto& power : powers) {
        power = p;
        p *= 10;
    }
    return powers;
}

inline constexpr std::array<char, 200> DIGIT_PAIRS = make_digit_pairs();
inline constexpr std::array<std::uint32_t, 10> POWERS_OF_TEN = make_powers_of_ten();

// Decimal digits of value: log10 estimated from the bit length, then corrected.
inline std::size_t decimal_digits(std::uint32_t value) {
    // 0 has the one digit of 1; or-ing in 1 changes no other count.
    value |= 1;
    const auto bits = static_cast<std::size_t>(std::bit_width(value));
    const std::size_t estimate = bits * 1233 >> 12;
    return value < POWERS_OF_TEN[estimate] ? estimate : estimate + 1;
}

inline void put_pair(char* out, std::uint32_t pair) {
    std::memcpy(out, &DIGIT_PAIRS[std::size_t{2} * pair], 2);
}

// value < 10^8 without leading zeros, two digits per step from the last.
inline char* put_up_to_8_digits(char* out, std::uint32_t value) {
    const std::size_t digits = decimal_digits(value);
    char* p = out + digits;
    while (value >= 100) {
        p -= 2;
        put_pair(p, value % 100);
        value /= 100;
    }
    if (value >= 10)
        put_pair(p - 2, value);
    else
        p[-1] = static_cast<char>('0' + value);
    return out + digits;
}

// value < 10^8 as exactly 8 digits; the four pairs do not wait on each other.
inline char* put_8_digits(char* out, std::uint32_t value) {
    const std::uint32_t high = value / 10000;
    const std::uint32_t low = value % 10000;
    put_pair(out, high / 100);
    put_pair(out + 2, high % 100);
    put_pair(out + 4, low / 100);
    put_pair(out + 6, low % 100);
    return out + 8;
}

}  // namespace record_values_detail

// Writes value in decimal. Eight-digit pieces keep the chain of divisions
// short; it is the longest part of writing a record.
inline char* put_number(char* out, std::uint64_t value) {
    using namespace record_values_detail;
    constexpr std::uint64_t E8 = 100'000'000;
    if (value < E8)
        return put_up_to_8_digits(out, static_cast<std::uint32_t>(value));
    if (value < E8 * E8) {
        out = put_up_to_8_digits(out, static_cast<std::uint32_t>(value / E8));
        return put_8_digits(out, static_cast<std::uint32_t>(value % E8));
    }
    const std::uint64_t rest = value % (E8 * E8);
    out = put_up_to_8_digits(out, static_cast<std::uint32_t>(value / (E8 * E8)));
    out = put_8_digits(out, static_cast<std::uint32_t>(rest / E8));
    return put_8_digits(out, static_cast<std::uint32_t>(rest % E8));
}

inline char* put_number(char* out, std::int32_t value) {
    if (value < 0) {
        *out++ = '-';
        return put_number(out, 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(value)));
    }
    return put_number(out, static_cast<std::uint64_t>(value));
}

inline std::int32_t load_int32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(hv::hv_load_le32(p));
}

// A text field's text: its bytes up to the first NUL or the field's end.
template <std::size_t N>
std::string_view field_text(const char (&field)[N]) {
    const void* nul = std::memchr(field, '\0', N);
    return {field,
            nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - field) : N};
}
