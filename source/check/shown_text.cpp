#include "shown_text.h"

#include "hvlic.h"

namespace {

bool plain(unsigned char c) { return c >= 0x20 && c != 0x7F && c != '"' && c != '\\' && c != '|'; }

char* put_escape(char* out, unsigned char byte) {
    constexpr char DIGITS[] = "0123456789abcdef";
    *out++ = '\\';
    *out++ = 'x';
    *out++ = DIGITS[byte >> 4];
    *out++ = DIGITS[byte & 0x0F];
    return out;
}

}  // namespace

char* put_shown(char* out, const char* text, std::size_t length) {
    std::size_t at = 0;
    while (at < length) {
        const std::size_t whole = at + hvlic_utf8_prefix(text + at, length - at);
        for (; at < whole; ++at) {
            const auto c = static_cast<unsigned char>(text[at]);
            if (plain(c))
                *out++ = text[at];
            else
                out = put_escape(out, c);
        }
        if (at < length)
            out = put_escape(out, static_cast<unsigned char>(text[at++]));
    }
    return out;
}
