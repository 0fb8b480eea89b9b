// Tests on eight bytes at once, for the writers' scans of text fields. Each
// test says whether ANY byte of the word matches; which one does not matter,
// so the tests hold in either byte order.
#pragma once

#include <cstdint>
#include <cstring>

namespace word_scan {

inline constexpr std::uint64_t ONES = 0x0101010101010101;
inline constexpr std::uint64_t HIGH_BITS = 0x8080808080808080;

inline std::uint64_t load_word(const char* p) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// Non-zero when a byte of word is below n (n at most 128).
constexpr std::uint64_t any_below(std::uint64_t word, std::uint8_t n) {
    return (word - ONES * n) & ~word & HIGH_BITS;
}

// Non-zero when a byte of word equals c.
constexpr std::uint64_t any_equal(std::uint64_t word, std::uint8_t c) {
    return any_below(word ^ (ONES * c), 1);
}

// Non-zero when a byte of word is above 127.
constexpr std::uint64_t any_high(std::uint64_t word) { return word & HIGH_BITS; }

}  // namespace word_scan
