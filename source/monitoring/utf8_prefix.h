// Well-formed UTF-8 (RFC 3629: no overlong forms, no surrogates, nothing
// above U+10FFFF), measured without decoding.
#pragma once

#include <cstddef>

// The bytes at the start of text[0, length) that form whole, well-formed
// UTF-8 sequences: length itself when all of it is UTF-8.
std::size_t utf8_prefix(const char* text, std::size_t length);
