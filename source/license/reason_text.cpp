/*
 * Turns a refused text's verdict and finding into words. write_reason writes the verdict's words
 * first, then adds either a note that the text looks like UTF-16 or the first blank character with
 * its column and whether the text decodes without it. A verdict that gets no words gets no finding
 * either.
 */
#include "reason_text.h"

#include "record_values.h"

namespace {

// HVLIC_OK and HVLIC_INVALID_ARGUMENT write nothing, and write_reason reads that as no refusal to
// explain. Columns count from 1, so position 4 reads as column 5.
char* write_verdict_words(char* out, const text_verdict& found, std::uint64_t length,
                          bool one_text) {
    switch (found.verdict) {
    case HVLIC_OK:
    case HVLIC_INVALID_ARGUMENT: break;
    case HVLIC_EMPTY: return put_text(out, one_text ? "empty text" : "empty line");
    case HVLIC_TOO_LONG: return put_text(out, "longer than 220 characters");
    case HVLIC_NOT_GROUPS:
        out = put_text(out, "length ");
        out = put_number(out, length);
        return put_text(out, " is not a multiple of 4");
    case HVLIC_OUTSIDE_ALPHABET:
        out = put_text(out, "character outside the alphabet at column ");
        out = put_number(out, std::uint64_t{found.position} + 1);
        break;
    case HVLIC_SHORT: return put_text(out, "shorter than 220 characters");
    }
    return out;
}

// "U+200B ZERO WIDTH SPACE": four hex digits at least.
char* put_character(char* out, const blank_character& c) {
    constexpr char DIGITS[] = "0123456789ABCDEF";
    out = put_text(out, "U+");
    // The code point sets the number of digits: up to U+FFFF gives four (shift 12), up to U+FFFFF
    // gives five, and above that six. For 0x200B the shifts 12, 8, 4 and 0 give 2, 0, 0, B.
    int shift = c.code_point > 0xFFFF ? (c.code_point > 0xFFFFF ? 20 : 16) : 12;
    for (; shift >= 0; shift -= 4)
        *out++ = DIGITS[c.code_point >> shift & 0xF];
    *out++ = ' ';
    return put_text(out, c.name);
}

}  // namespace

char* write_reason(char* out, const text_verdict& found, std::uint64_t length,
                   const text_finding& finding, unsigned flags) {
    const bool one_text = (flags & HVLIC_TEXT_WORDS) != 0;
    char* const start = out;
    out = write_verdict_words(out, found, length, one_text);
    // Nothing was written, so no finding is added.
    if (out == start)
        return out;
    if (finding.utf16)
        return put_text(out, one_text ? ": the text looks like UTF-16; save it as UTF-8 or ASCII"
                                      : ": the line looks like UTF-16; save the file as UTF-8 "
                                        "or ASCII");
    if (finding.blank.which < 0)
        return out;
    const blank_character& blank = BLANK_CHARACTERS[static_cast<std::size_t>(finding.blank.which)];
    // A CR whose size find_text_finding widened to 2 bytes is the CR LF that ends the text. Both
    // characters are named, and the closing words use "them".
    const bool line_end = finding.size == 2 && blank.code_point == 0x0D;
    out = put_text(out, ": ");
    out = put_character(out, blank);
    if (line_end) {
        out = put_text(out, " and ");
        out = put_character(out, *blank_character_of(0x0A));
    }
    out = put_text(out, " at column ");
    out = put_number(out, finding.blank.position + 1);
    if (finding.decodes_without)
        out = put_text(out, line_end ? ", and without them the text decodes"
                                     : ", and without it the text decodes");
    return out;
}

// The longest verdict's words, with the longest finding's: a CR LF line end.
static_assert(REASON_TEXT_MAX >= 41 + NUMBER_TEXT_MAX + 2 + 43 + 11 + NUMBER_TEXT_MAX + 35);
static_assert(REASON_TEXT_MAX >= 41 + NUMBER_TEXT_MAX + 60);
