// The search for the first blank character that a refusal names
// (blank_characters.h), over a whole text or one that arrives in pieces.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "blank_characters.h"

// The longest UTF-8 form among the characters that reasons name.
inline constexpr std::size_t BLANK_SIZE_MAX = 3;

// The first blank character of a text, if any.
struct blank_found {
    int which;               // index in BLANK_CHARACTERS, or -1: none
    std::uint64_t position;  // index of its first byte
};

inline constexpr blank_found NO_BLANK = {-1, 0};

// The bytes of the character that `found` names (1 for none).
inline std::size_t blank_size(const blank_found& found) {
    return found.which < 0
               ? 1
               : utf8_form_of(BLANK_CHARACTERS[static_cast<std::size_t>(found.which)].code_point)
                     .size;
}

// The first blank character of text[0, n). Every byte sequence that reasons
// name is one wherever it stands: none of them can begin inside another
// UTF-8 sequence, whether or not the bytes around are well-formed.
blank_found find_blank(const char* text, std::size_t n);

// The same search over a text that arrives in pieces, holding only the last
// few bytes that may begin a character not yet complete.
struct blank_stream {
    std::uint64_t seen;  // bytes fed so far
    blank_found found;
    unsigned char tail[BLANK_SIZE_MAX];
    std::uint8_t tail_size;
};

inline constexpr blank_stream NEW_BLANK_STREAM = {0, NO_BLANK, {}, 0};

void feed_blank_stream(blank_stream& stream, const char* bytes, std::size_t n);
