// Whether a text is UTF-16 that was taken for bytes: NUL bytes in the pattern
// of UTF-16 text of the alphabet, every other byte NUL (the file's line ends
// leave a line one byte out of step, so either parity counts), after a byte
// order mark (FF FE or FE FF) if there is one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The judgement over a text that arrives in pieces.
struct utf16_stream {
    std::uint64_t seen;    // bytes fed so far
    unsigned char first;   // the first byte, once seen
    bool last_nul;         // whether the last byte fed was NUL
    bool alternates;       // NUL and other bytes alternate from the first byte on
    bool alternates_past;  // ... from the third byte on (past a byte order mark)
};

inline constexpr utf16_stream NEW_UTF16_STREAM = {0, 0, false, true, true};

inline void feed_utf16_stream(utf16_stream& stream, const char* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        const bool nul = byte == 0;
        if (stream.seen == 0) {
            stream.first = byte;
        } else {
            const bool in_step = nul != stream.last_nul;
            stream.alternates = stream.alternates && in_step;
            if (stream.seen >= 3)
                stream.alternates_past = stream.alternates_past && in_step;
            else if (stream.seen == 1)
                // The first two bytes are a byte order mark or ruled out.
                stream.alternates_past = (stream.first == 0xFF && byte == 0xFE) ||
                                         (stream.first == 0xFE && byte == 0xFF);
        }
        stream.last_nul = nul;
        ++stream.seen;
    }
}

inline bool looks_like_utf16(const utf16_stream& stream) {
    // A lone NUL is the last line of a UTF-16LE file, its final LF's second byte.
    const bool holds_nul = stream.seen >= 2 || (stream.seen == 1 && stream.first == 0);
    return (stream.alternates && holds_nul) || (stream.alternates_past && stream.seen >= 4);
}

// The same judgement over a whole text, which most often ends at its first
// two bytes: a text without a NUL, or with two bytes in a row that are not,
// is not UTF-16.
inline bool looks_like_utf16(const char* text, std::size_t n) {
    if (std::memchr(text, 0, n) == nullptr)
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const bool mark = n >= 4 && ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF));
    for (std::size_t i = mark ? 3 : 1; i < n; ++i)
        if ((p[i] == 0) == (p[i - 1] == 0))
            return false;
    return true;
}
