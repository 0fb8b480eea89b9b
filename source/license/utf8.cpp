#include "utf8.h"

#include <cstddef>

namespace {

// A multi-byte sequence: its length and the range of its second byte, which
// rules out overlong forms, surrogates and code points past U+10FFFF.
struct sequence_rule {
    std::size_t size = 0;  // 0: the byte cannot lead a sequence
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
};

sequence_rule rule_of(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF)
        return {2};
    if (lead == 0xE0)
        return {3, 0xA0};
    if (lead == 0xED)
        return {3, 0x80, 0x9F};
    if (lead >= 0xE1 && lead <= 0xEF)
        return {3};
    if (lead == 0xF0)
        return {4, 0x90};
    if (lead == 0xF4)
        return {4, 0x80, 0x8F};
    if (lead >= 0xF1 && lead <= 0xF3)
        return {4};
    return {0};
}

bool is_continuation(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

}  // namespace

std::size_t utf8_sequence_size(const unsigned char* p, std::size_t n) {
    if (n == 0)
        return 0;
    if (p[0] < 0x80)
        return 1;
    const sequence_rule rule = rule_of(p[0]);
    if (rule.size == 0 || n < rule.size || p[1] < rule.low || p[1] > rule.high)
        return 0;
    for (std::size_t k = 2; k < rule.size; ++k)
        if (!is_continuation(p[k]))
            return 0;
    return rule.size;
}

bool is_utf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const std::size_t size = utf8_sequence_size(p + i, n - i);
        if (size == 0)
            return false;
        i += size;
    }
    return true;
}
