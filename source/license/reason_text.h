// Why a license text is refused, in words: the reasons of hvlic-batch's
// error records and messages, of hvlic_check and of every binding. The
// verdict and the finding behind the words are found in text_check.cpp, the
// words written in reason_text.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

#include "blank_scan.h"
#include "hv_license_utils.h"
#include "hvlic.h"

// A text's verdict under the C interface's flags.
struct text_verdict {
    hvlic_verdict verdict;
    std::size_t position;  // HVLIC_OUTSIDE_ALPHABET: index of the character; else 0
};

// Decodes text[0, n) into license (cleared first) and adds HVLIC_STRICT's
// rule: a text that decodes but is shorter than a whole one is HVLIC_SHORT.
text_verdict check_text(const char* text, std::size_t n, unsigned flags, hv::hv_license_t& license);

// What the words add to a refused text's verdict: that the text looks like
// UTF-16, or else its first blank character, and whether the text without
// that character decodes under the same flags.
struct text_finding {
    blank_found blank;
    std::uint8_t size;  // the blank's bytes; 2 for a CR LF that ends the text
    bool decodes_without;
    bool utf16;
};

inline constexpr text_finding NO_FINDING = {NO_BLANK, 0, false, false};

text_finding find_text_finding(const char* text, std::size_t n, unsigned flags);

// The finding as the C interface gives it.
hvlic_finding c_finding_of(const text_finding& finding);

// The longest reason; printable ASCII without a quote or backslash, so it
// goes into a JSON string as it is (a CSV field quotes it for its comma).
inline constexpr std::size_t REASON_TEXT_MAX = HVLIC_REASON_MAX - 1;

// Writes why a text of `length` bytes is refused (room for REASON_TEXT_MAX
// bytes) and returns the end; writes nothing for HVLIC_OK:
//   empty line                                            (HVLIC_TEXT_WORDS: empty text)
//   longer than 220 characters
//   length 7 is not a multiple of 4
//   character outside the alphabet at column 5            (columns from 1)
//   shorter than 220 characters
// then what the finding adds:
//   longer than 220 characters: U+0020 SPACE at column 221, and without it the text decodes
//   character outside the alphabet at column 2: the line looks like UTF-16; save the file as ...
char* write_reason(char* out, const text_verdict& found, std::uint64_t length,
                   const text_finding& finding, unsigned flags);
