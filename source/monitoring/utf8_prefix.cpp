/*
 * Measures the longest prefix made of well-formed UTF-8 sequences. utf8_prefix steps sequence by
 * sequence and stops at the first bad or cut-off one. For example, "é" followed by a lone E2 82
 * gives 2.
 */
#include "utf8_prefix.h"

namespace {

// The length of the well-formed sequence at text[0, length), or 0.
std::size_t sequence_length(const unsigned char* text, std::size_t length) {
    const unsigned char lead = text[0];
    if (lead < 0x80)
        return 1;
    std::size_t size = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // C0 and C1 are left out because they could only begin overlong 2-byte forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        size = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        size = 3;
        // After E0 the second byte starts at A0 (no overlong 3-byte forms); after ED it ends at 9F
        // (no surrogates).
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        size = 4;
        // After F0 the second byte starts at 90 (no overlong forms); after F4 it ends at 8F
        // (nothing above U+10FFFF).
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as ill-formed, so the prefix stops before
    // its lead byte.
    if (length < size || text[1] < low || text[1] > high)
        return 0;
    for (std::size_t i = 2; i < size; ++i)
        if (text[i] < 0x80 || text[i] > 0xBF)
            return 0;
    return size;
}

}  // namespace

std::size_t utf8_prefix(const char* text, std::size_t length) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::size_t at = 0;
    while (at < length) {
        const std::size_t size = sequence_length(bytes + at, length - at);
        if (size == 0)
            break;
        at += size;
    }
    return at;
}
