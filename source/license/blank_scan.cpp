#include "blank_scan.h"

namespace {

enum class match {
    NONE,
    PARTIAL,
    WHOLE
};

struct blank_match {
    match kind;
    int which;
};

// Whether p[0, n) is a blank character (WHOLE), or could begin one once more
// bytes come (PARTIAL).
blank_match match_blank(const unsigned char* p, std::size_t n) {
    constexpr int count = sizeof BLANK_CHARACTERS / sizeof BLANK_CHARACTERS[0];
    for (int which = 0; which < count; ++which) {
        const blank_character& blank = BLANK_CHARACTERS[which];
        const std::size_t compared = n < blank.size ? n : blank.size;
        std::size_t k = 0;
        while (k < compared && p[k] == blank.bytes[k])
            ++k;
        if (k == compared)
            return {n >= blank.size ? match::WHOLE : match::PARTIAL, which};
    }
    return {match::NONE, -1};
}

// Whether a byte may begin a blank character; most bytes of a text do not.
constexpr bool may_begin(unsigned char byte) {
    return byte == 0x20 || byte == 0x09 || byte == 0x0D || byte == 0xC2 || byte == 0xE2 ||
           byte == 0xEF;
}

}  // namespace

blank_found find_blank(const char* text, std::size_t n) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    for (std::size_t i = 0; i < n; ++i) {
        if (!may_begin(p[i]))
            continue;
        const blank_match m = match_blank(p + i, n - i);
        if (m.kind == match::WHOLE)
            return {m.which, i};
    }
    return NO_BLANK;
}

void feed_blank_stream(blank_stream& stream, const char* bytes, std::size_t n) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < n && stream.found.which < 0; ++i) {
        ++stream.seen;
        if (stream.tail_size == 0 && !may_begin(p[i]))
            continue;
        stream.tail[stream.tail_size++] = p[i];
        // Drop leading bytes until the tail is a character or may begin one.
        while (stream.tail_size > 0) {
            const blank_match m = match_blank(stream.tail, stream.tail_size);
            if (m.kind == match::WHOLE) {
                stream.found = {m.which, stream.seen - stream.tail_size};
                break;
            }
            if (m.kind == match::PARTIAL)
                break;
            for (std::uint8_t k = 1; k < stream.tail_size; ++k)
                stream.tail[k - 1] = stream.tail[k];
            --stream.tail_size;
        }
    }
}
