// Blank and invisible characters: the ones that make a refused license text
// look right on screen (a space or tab around it, a no-break space pasted
// from a document, a zero-width character or byte-order mark from an
// editor, a CR that is not at a line's end). A refusal names the first one.
#pragma once

#include <cstddef>
#include <cstdint>

struct blank_character {
    unsigned char bytes[3];  // its UTF-8 form; only `size` bytes count
    std::uint8_t size;
    const char* name;  // "U+0020 SPACE"
};

inline constexpr blank_character BLANK_CHARACTERS[] = {
    {{0x20}, 1, "U+0020 SPACE"},
    {{0x09}, 1, "U+0009 CHARACTER TABULATION"},
    {{0x0D}, 1, "U+000D CARRIAGE RETURN"},
    {{0xC2, 0xA0}, 2, "U+00A0 NO-BREAK SPACE"},
    {{0xE2, 0x80, 0x8B}, 3, "U+200B ZERO WIDTH SPACE"},
    {{0xE2, 0x80, 0x8C}, 3, "U+200C ZERO WIDTH NON-JOINER"},
    {{0xE2, 0x80, 0x8D}, 3, "U+200D ZERO WIDTH JOINER"},
    {{0xE2, 0x81, 0xA0}, 3, "U+2060 WORD JOINER"},
    {{0xEF, 0xBB, 0xBF}, 3, "U+FEFF BYTE ORDER MARK"},
};

// The longest UTF-8 form among them.
inline constexpr std::size_t BLANK_SIZE_MAX = 3;

// The first blank character of a text, if any.
struct blank_found {
    int which;               // index in BLANK_CHARACTERS, or -1: none
    std::uint64_t position;  // index of its first byte
};

inline constexpr blank_found NO_BLANK = {-1, 0};

// The first blank character of text[0, n). Every byte sequence above is one
// wherever it stands: none of them can begin inside another UTF-8 sequence,
// whether or not the bytes around are well-formed.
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
