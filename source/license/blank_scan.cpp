/*
 * Finds the first blank character whose named_by_reasons flag is set, either in one buffer with
 * find_blank or across chunks with feed_blank_stream. NAMED_BLANKS and MAY_BEGIN are built at
 * compile time from BLANK_CHARACTERS, and MAY_BEGIN lets both skip bytes that begin no such
 * character. The stream keeps in tail the bytes that may still begin one, so a character split
 * between chunks is found, and it reports the offset from the stream's start.
 */
#include "blank_scan.h"

#include <algorithm>

namespace {

// The characters that reasons name, each with its UTF-8 form.
struct named_blank {
    utf8_form form;
    int which;  // index in BLANK_CHARACTERS
};

constexpr std::size_t named_count() {
    std::size_t count = 0;
    for (const blank_character& c : BLANK_CHARACTERS)
        count += c.named_by_reasons ? 1 : 0;
    return count;
}

constexpr std::array<named_blank, named_count()> make_named_blanks() {
    std::array<named_blank, named_count()> named{};
    std::size_t k = 0;
    for (std::size_t which = 0; which < std::size(BLANK_CHARACTERS); ++which)
        if (BLANK_CHARACTERS[which].named_by_reasons)
            named[k++] = {utf8_form_of(BLANK_CHARACTERS[which].code_point),
                          static_cast<int>(which)};
    return named;
}

constexpr std::array<named_blank, named_count()> NAMED_BLANKS = make_named_blanks();

// The stream's tail must be able to hold any named form whole.
static_assert(std::all_of(NAMED_BLANKS.begin(), NAMED_BLANKS.end(), [](const named_blank& blank) {
    return blank.form.size <= BLANK_SIZE_MAX;
}));

// Whether a byte may begin a named character; most bytes of a text do not.
constexpr std::array<bool, 256> make_may_begin() {
    std::array<bool, 256> may{};
    for (const named_blank& blank : NAMED_BLANKS)
        may[blank.form.bytes[0]] = true;
    return may;
}

constexpr std::array<bool, 256> MAY_BEGIN = make_may_begin();

enum class match {
    NONE,
    PARTIAL,
    WHOLE
};

struct blank_match {
    match kind;
    int which;
};

// Whether p[0, n) is a named character (WHOLE), or could begin one once more
// bytes come (PARTIAL).
blank_match match_blank(const unsigned char* p, std::size_t n) {
    // Entries are tried in code point order, and the first whose compared bytes agree decides. For
    // example, E2 80 alone is PARTIAL for ZERO WIDTH SPACE.
    for (const named_blank& blank : NAMED_BLANKS) {
        const std::size_t compared = n < blank.form.size ? n : blank.form.size;
        std::size_t k = 0;
        while (k < compared && p[k] == blank.form.bytes[k])
            ++k;
        if (k == compared)
            return {n >= blank.form.size ? match::WHOLE : match::PARTIAL, blank.which};
    }
    return {match::NONE, -1};
}

}  // namespace

blank_found find_blank(const char* text, std::size_t n) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    for (std::size_t i = 0; i < n; ++i) {
        if (!MAY_BEGIN[p[i]])
            continue;
        const blank_match m = match_blank(p + i, n - i);
        // A PARTIAL match at the end of the text does not count as a find.
        if (m.kind == match::WHOLE)
            return {m.which, i};
    }
    return NO_BLANK;
}

void feed_blank_stream(blank_stream& stream, const char* bytes, std::size_t n) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    // Nothing more is read once a character is found, so later feeds leave found as it is.
    for (std::size_t i = 0; i < n && stream.found.which < 0; ++i) {
        ++stream.seen;
        if (stream.tail_size == 0 && !MAY_BEGIN[p[i]])
            continue;
        stream.tail[stream.tail_size++] = p[i];
        // Drop leading bytes until the tail is a character or may begin one.
        while (stream.tail_size > 0) {
            const blank_match m = match_blank(stream.tail, stream.tail_size);
            if (m.kind == match::WHOLE) {
                // The offset counts from the stream's first byte. A three-byte mark whose last
                // byte is the tenth one fed starts at 7.
                stream.found = {m.which, stream.seen - stream.tail_size};
                break;
            }
            if (m.kind == match::PARTIAL)
                break;
            // With no match, drop the first byte and retry, since a later byte may begin a
            // character. For example, E2 20 drops E2, and then 20 is a whole SPACE.
            for (std::uint8_t k = 1; k < stream.tail_size; ++k)
                stream.tail[k - 1] = stream.tail[k];
            --stream.tail_size;
        }
    }
}
