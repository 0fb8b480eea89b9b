// Blank and invisible characters: the ones that make a text look other than
// it is (a space or tab around it, a no-break space pasted from a document, a
// zero-width character or byte-order mark from an editor, a line end). Every
// layer that shows them by name gets the name from here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct blank_character {
    std::uint32_t code_point;
    const char* name;       // as Unicode names it, or its alias for a control character
    bool named_by_reasons;  // a refusal's words name the first one of these in a text
};

// In code point order.
inline constexpr blank_character BLANK_CHARACTERS[] = {
    {0x0009, "CHARACTER TABULATION", true},
    {0x000A, "LINE FEED", true},
    {0x000B, "LINE TABULATION", false},
    {0x000C, "FORM FEED", false},
    {0x000D, "CARRIAGE RETURN", true},
    {0x0020, "SPACE", true},
    {0x00A0, "NO-BREAK SPACE", true},
    {0x00AD, "SOFT HYPHEN", false},
    {0x1680, "OGHAM SPACE MARK", false},
    {0x180E, "MONGOLIAN VOWEL SEPARATOR", false},
    {0x2000, "EN QUAD", false},
    {0x2001, "EM QUAD", false},
    {0x2002, "EN SPACE", false},
    {0x2003, "EM SPACE", false},
    {0x2004, "THREE-PER-EM SPACE", false},
    {0x2005, "FOUR-PER-EM SPACE", false},
    {0x2006, "SIX-PER-EM SPACE", false},
    {0x2007, "FIGURE SPACE", false},
    {0x2008, "PUNCTUATION SPACE", false},
    {0x2009, "THIN SPACE", false},
    {0x200A, "HAIR SPACE", false},
    {0x200B, "ZERO WIDTH SPACE", true},
    {0x200C, "ZERO WIDTH NON-JOINER", true},
    {0x200D, "ZERO WIDTH JOINER", true},
    {0x200E, "LEFT-TO-RIGHT MARK", false},
    {0x200F, "RIGHT-TO-LEFT MARK", false},
    {0x2028, "LINE SEPARATOR", false},
    {0x2029, "PARAGRAPH SEPARATOR", false},
    {0x202A, "LEFT-TO-RIGHT EMBEDDING", false},
    {0x202B, "RIGHT-TO-LEFT EMBEDDING", false},
    {0x202C, "POP DIRECTIONAL FORMATTING", false},
    {0x202D, "LEFT-TO-RIGHT OVERRIDE", false},
    {0x202E, "RIGHT-TO-LEFT OVERRIDE", false},
    {0x202F, "NARROW NO-BREAK SPACE", false},
    {0x205F, "MEDIUM MATHEMATICAL SPACE", false},
    {0x2060, "WORD JOINER", true},
    {0x2061, "FUNCTION APPLICATION", false},
    {0x2062, "INVISIBLE TIMES", false},
    {0x2063, "INVISIBLE SEPARATOR", false},
    {0x2064, "INVISIBLE PLUS", false},
    {0x2066, "LEFT-TO-RIGHT ISOLATE", false},
    {0x2067, "RIGHT-TO-LEFT ISOLATE", false},
    {0x2068, "FIRST STRONG ISOLATE", false},
    {0x2069, "POP DIRECTIONAL ISOLATE", false},
    {0x3000, "IDEOGRAPHIC SPACE", false},
    // Unicode's name is ZERO WIDTH NO-BREAK SPACE; in a text it is nearly
    // always an editor's byte order mark, which is how reasons have named it.
    {0xFEFF, "BYTE ORDER MARK", true},
};

// The entry of a code point, or null.
constexpr const blank_character* blank_character_of(std::uint32_t code_point) {
    for (const blank_character& c : BLANK_CHARACTERS)
        if (c.code_point == code_point)
            return &c;
    return nullptr;
}

// A character's UTF-8 form.
struct utf8_form {
    std::array<unsigned char, 4> bytes;  // only `size` count
    std::uint8_t size;
};

constexpr utf8_form utf8_form_of(std::uint32_t code_point) {
    if (code_point < 0x80)
        return {{static_cast<unsigned char>(code_point)}, 1};
    if (code_point < 0x800)
        return {{static_cast<unsigned char>(0xC0 | code_point >> 6),
                 static_cast<unsigned char>(0x80 | (code_point & 0x3F))},
                2};
    if (code_point < 0x10000)
        return {{static_cast<unsigned char>(0xE0 | code_point >> 12),
                 static_cast<unsigned char>(0x80 | (code_point >> 6 & 0x3F)),
                 static_cast<unsigned char>(0x80 | (code_point & 0x3F))},
                3};
    return {{static_cast<unsigned char>(0xF0 | code_point >> 18),
             static_cast<unsigned char>(0x80 | (code_point >> 12 & 0x3F)),
             static_cast<unsigned char>(0x80 | (code_point >> 6 & 0x3F)),
             static_cast<unsigned char>(0x80 | (code_point & 0x3F))},
            4};
}

namespace blank_characters_detail {

constexpr bool in_code_point_order() {
    for (std::size_t i = 1; i < std::size(BLANK_CHARACTERS); ++i)
        if (BLANK_CHARACTERS[i - 1].code_point >= BLANK_CHARACTERS[i].code_point)
            return false;
    return true;
}

}  // namespace blank_characters_detail

static_assert(blank_characters_detail::in_code_point_order());
static_assert(utf8_form_of(0xFEFF).bytes[0] == 0xEF && utf8_form_of(0xFEFF).bytes[2] == 0xBF &&
              utf8_form_of(0xA0).size == 2 && utf8_form_of(0x10000).size == 4);
