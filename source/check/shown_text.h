// Text from a license or a file name as one status line may show it: a line
// that monitoring reads as UTF-8, ends at its LF and holds no | (the start of
// the performance data). Bytes outside well-formed UTF-8, control
// characters, ", \ and | are shown as \xHH.
#pragma once

#include <cstddef>

// The most bytes that put_shown writes for a text of length bytes.
constexpr std::size_t shown_room(std::size_t length) { return 4 * length; }

// Writes the text shown at out; returns the end of what it wrote.
char* put_shown(char* out, const char* text, std::size_t length);
