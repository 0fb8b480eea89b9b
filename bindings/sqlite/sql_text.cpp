#include "sql_text.h"

#include <cstddef>

SQLITE_EXTENSION_INIT3

namespace {

// Whether bytes are UTF-8 as RFC 3629 has it: no overlong form, no
// surrogate, nothing past U+10FFFF. SQLite itself does not check its TEXT.
bool is_utf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t more = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (bytes.size() - i <= more)
            return false;
        for (std::size_t k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
                return false;
        }
        i += more + 1;
    }
    return true;
}

}  // namespace

void result_text_or_blob(sqlite3_context* context, std::string_view text) {
    const int size = static_cast<int>(text.size());
    if (is_utf8(text))
        sqlite3_result_text(context, text.data(), size, SQLITE_TRANSIENT);
    else
        sqlite3_result_blob(context, text.data(), size, SQLITE_TRANSIENT);
}
