// Why a line is refused, in words, for the error records and the messages on
// standard error.
#pragma once

#include <cstddef>

#include "hv_license_utils.h"

// The longest problem text: printable ASCII without quote or backslash, so
// it goes into JSON and CSV as it is.
inline constexpr std::size_t PROBLEM_TEXT_MAX = 64;

// Writes the problem of a refused line of `length` bytes to out (room for
// PROBLEM_TEXT_MAX bytes) and returns the end:
//   empty line
//   longer than 220 characters
//   length 7 is not a multiple of 4
//   character outside the alphabet at column 5   (1-based)
char* write_problem_text(char* out, const hv::hv_text_check& check, std::size_t length);

// Writes the problem of a line that decodes but is shorter than a whole
// license text, refused only on request (a cut text), and returns the end:
//   shorter than 220 characters
char* write_short_text_problem(char* out);
