// Why a license text is refused, in words: the reasons of hvlic-batch's
// error records and messages, of hvlic_check and of every binding. The
// verdict and the blank character are found in text_check.cpp, the words
// written in reason_text.cpp.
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

// The first blank character of a refused text, and whether the text without
// it decodes under the same flags.
struct blank_hint {
    blank_found blank;
    bool decodes_without;
};

inline constexpr blank_hint NO_HINT = {NO_BLANK, false};

blank_hint find_blank_hint(const char* text, std::size_t n, unsigned flags);

// The longest reason; printable ASCII without a quote or backslash, so it
// goes into a JSON string as it is (a CSV field quotes it for its comma).
inline constexpr std::size_t REASON_TEXT_MAX = HVLIC_REASON_MAX - 1;

// Writes why a text of `length` bytes is refused (room for REASON_TEXT_MAX
// bytes) and returns the end; writes nothing for HVLIC_OK:
//   empty line
//   longer than 220 characters
//   length 7 is not a multiple of 4
//   character outside the alphabet at column 5            (columns from 1)
//   shorter than 220 characters
// then, when the text holds a blank character, the first one:
//   longer than 220 characters: U+0020 SPACE at column 221, and without it the text decodes
char* write_reason(char* out, const text_verdict& found, std::uint64_t length,
                   const blank_hint& hint);

// The longest reason without a blank character's words.
inline constexpr std::size_t PROBLEM_TEXT_MAX = 64;

// The reason without a blank character's words, from hvlic_decode's terms
// (room for PROBLEM_TEXT_MAX bytes).
char* write_problem_text(char* out, const hv::hv_text_check& check, std::size_t length);

// hvlic-batch's JSON line and CSV row for such a reason (room for
// JSON_LINE_MAX and CSV_LINE_MAX bytes).
char* write_json_refusal(char* out, const hv::hv_text_check& check, std::size_t length);
char* write_csv_refusal(char* out, const hv::hv_text_check& check, std::size_t length);
