/*
 * Checks the text sequence by sequence and stops at the first fault. A byte below 0x80 stands
 * alone, a lead byte fixes the sequence length and the range of its second byte, and each later
 * byte must be a continuation byte, 0x80 to 0xBF.
 */
#include "utf8.h"

#include <cstddef>

bool is_utf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // The sequence's length and the range of its second byte, which rules
        // out overlong forms, surrogates and code points past U+10FFFF.
        std::size_t size = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            size = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            size = 3;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            size = 4;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        // The length test comes first, so no byte past the end is read. An overlong E0 80 80 fails
        // here because 0x80 is below low, which is 0xA0 for lead E0.
        if (n - i < size || p[i + 1] < low || p[i + 1] > high)
            return false;
        for (std::size_t k = 2; k < size; ++k)
            if (p[i + k] < 0x80 || p[i + k] > 0xBF)
                return false;
        i += size;
    }
    return true;
}
