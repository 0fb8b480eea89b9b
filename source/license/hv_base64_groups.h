// Whole-group steps of the text codec and their lookup tables, all derived
// from HV_BASE64_ALPHABET at compile time. Used by hv_license_utils.cpp only.
//
// A group is 3 bytes or their 4 characters; a step of four groups is 12 bytes
// or 16 characters.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "hv_license_utils.h"

namespace hv::base64_groups {

inline constexpr std::uint8_t NOT_IN_ALPHABET = 0xFF;

using reverse_table = std::array<std::uint8_t, 256>;

constexpr reverse_table make_reverse_table() {
    reverse_table table{};
    table.fill(NOT_IN_ALPHABET);
    for (std::uint8_t i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(HV_BASE64_ALPHABET[i])] = i;
    return table;
}

// Each character's 6-bit value; indexed only by unsigned char.
inline constexpr reverse_table REVERSE = make_reverse_table();

// The reverse table spread over the four places of a group: OR-ing the
// entries of a group's four characters gives the group's three bytes, first
// byte lowest, with GROUP_REFUSED set when any character is outside the
// alphabet.
inline constexpr std::uint32_t GROUP_REFUSED = 1u << 24;

using group_tables = std::array<std::array<std::uint32_t, 256>, 4>;

constexpr group_tables make_group_tables() {
    group_tables tables{};
    for (std::size_t place = 0; place < 4; ++place) {
        for (std::size_t c = 0; c < 256; ++c) {
            if (REVERSE[c] == NOT_IN_ALPHABET) {
                tables[place][c] = GROUP_REFUSED;
                continue;
            }
            const std::uint32_t bits = static_cast<std::uint32_t>(REVERSE[c]) << (18 - 6 * place);
            tables[place][c] = (bits >> 16 & 0xFF) | (bits >> 8 & 0xFF) << 8 | (bits & 0xFF) << 16;
        }
    }
    return tables;
}

inline constexpr group_tables DECODE = make_group_tables();

// Every 12-bit value as its two characters: half a group per lookup.
using char_pair = std::array<char, 2>;
using pair_table = std::array<char_pair, 4096>;

constexpr pair_table make_pair_table() {
    pair_table pairs{};
    for (std::size_t v = 0; v < pairs.size(); ++v)
        pairs[v] = {HV_BASE64_ALPHABET[v >> 6], HV_BASE64_ALPHABET[v & 63]};
    return pairs;
}

inline constexpr pair_table ENCODE = make_pair_table();

// Writes the low `size` bytes of value to out, lowest first.
inline void store_le(std::uint64_t value, std::uint8_t* out, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        out[i] = static_cast<std::uint8_t>(value >> 8 * i);
}

constexpr std::uint64_t load_be64(const std::uint8_t* p) {
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < 8; ++i)
        word = word << 8 | p[i];
    return word;
}

// The three bytes of the group at text, or a value with GROUP_REFUSED set.
inline std::uint32_t decode_group(const unsigned char* text) {
    return DECODE[0][text[0]] | DECODE[1][text[1]] | DECODE[2][text[2]] | DECODE[3][text[3]];
}

inline void store_group(std::uint32_t bytes, std::uint8_t* out) { store_le(bytes, out, 3); }

// Decodes the 16 characters at text into the 12 bytes at out and returns
// true; returns false, writing nothing, when any character is refused.
inline bool decode_step(const unsigned char* text, std::uint8_t* out) {
    const std::uint32_t b0 = decode_group(text);
    const std::uint32_t b1 = decode_group(text + 4);
    const std::uint32_t b2 = decode_group(text + 8);
    const std::uint32_t b3 = decode_group(text + 12);
    if (((b0 | b1 | b2 | b3) & GROUP_REFUSED) != 0)
        return false;
    store_le(static_cast<std::uint64_t>(b0) | static_cast<std::uint64_t>(b1) << 24 |
                 static_cast<std::uint64_t>(b2) << 48,
             out, 8);
    store_le(b2 >> 16 | b3 << 8, out + 8, 4);
    return true;
}

inline void encode_group(const std::uint8_t* in, char* out) {
    const std::uint32_t bits =
        static_cast<std::uint32_t>(in[0]) << 16 | static_cast<std::uint32_t>(in[1]) << 8 | in[2];
    std::memcpy(out, ENCODE[bits >> 12].data(), 2);
    std::memcpy(out + 2, ENCODE[bits & 0xFFF].data(), 2);
}

// Encodes the 12 bytes at in into the 16 characters at out. All input is
// read, as two overlapping big-endian words, before any character is written.
inline void encode_step(const std::uint8_t* in, char* out) {
    const std::uint64_t first = load_be64(in);       // bytes 0..7
    const std::uint64_t second = load_be64(in + 4);  // bytes 4..11
    const std::uint64_t halves[8] = {first >> 52,  first >> 40,  first >> 28,  first >> 16,
                                     second >> 36, second >> 24, second >> 12, second};
    for (std::size_t h = 0; h < 8; ++h)
        std::memcpy(out + 2 * h, ENCODE[halves[h] & 0xFFF].data(), 2);
}

}  // namespace hv::base64_groups
