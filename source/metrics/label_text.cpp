#include "label_text.h"

#include <cstring>

#include "hvlic.h"

namespace {

constexpr char REPLACEMENT[] = "\xEF\xBF\xBD";  // U+FFFD

char* put_text(char* out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

// The value escaped; true when a byte had to be replaced.
char* put_escaped(char* out, const char* value, std::size_t length, bool* replaced) {
    std::size_t at = 0;
    while (at < length) {
        const std::size_t whole = at + hvlic_utf8_prefix(value + at, length - at);
        for (; at < whole; ++at) {
            const char c = value[at];
            if (c == '\\' || c == '"') {
                *out++ = '\\';
                *out++ = c;
            } else if (c == '\n') {
                *out++ = '\\';
                *out++ = 'n';
            } else {
                *out++ = c;
            }
        }
        if (at < length) {
            out = put_text(out, REPLACEMENT);
            *replaced = true;
            ++at;
        }
    }
    return out;
}

char* put_hex(char* out, const char* value, std::size_t length) {
    constexpr char DIGITS[] = "0123456789abcdef";
    for (std::size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(value[i]);
        *out++ = DIGITS[byte >> 4];
        *out++ = DIGITS[byte & 0x0F];
    }
    return out;
}

}  // namespace

char* put_label(char* out, std::string_view name, const char* value, std::size_t length) {
    bool replaced = false;
    out = put_text(out, name);
    out = put_text(out, "=\"");
    out = put_escaped(out, value, length, &replaced);
    *out++ = '"';
    if (replaced) {
        *out++ = ',';
        out = put_text(out, name);
        out = put_text(out, "_hex=\"");
        out = put_hex(out, value, length);
        *out++ = '"';
    }
    return out;
}
