#pragma once

#include <cstddef>
#include <string_view>

// The length of the well-formed UTF-8 sequence (RFC 3629) that begins p[0, n):
// 1 for an ASCII byte, 2 to 4, or 0 when none begins there (n == 0, a byte
// that cannot lead, an overlong form, a surrogate, a code point past
// U+10FFFF, a truncated sequence).
std::size_t utf8_sequence_size(const unsigned char* p, std::size_t n);

// True when text is well-formed UTF-8 (RFC 3629): no overlong forms, no
// surrogates, nothing above U+10FFFF, no truncated sequence.
bool is_utf8(std::string_view text);
