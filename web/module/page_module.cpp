// The page's part of the WebAssembly module: one line's reading for the
// table, through the library's C interface, and hvlic-batch's rule for what
// counts as text.
//
// Nothing here allocates: the script lays out every buffer in the module's
// memory above __heap_base and passes their addresses in.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "hv_license_utils.h"
#include "hvlic.h"
#include "module_export.h"
#include "record_values.h"
#include "utf8.h"

namespace {

struct line_verdict {
    hvlic_verdict verdict;
    std::size_t position;
};

// The library's verdict on one line.
line_verdict decode_line(const char* text, std::size_t length, hvlic_record& record) {
    line_verdict found{HVLIC_OK, 0};
    found.verdict = hvlic_decode(text, length, &record, &found.position);
    return found;
}

}  // namespace

// Of one line, for the table: the verdict and the library's reason, the
// fields of a decoded line as text, and its record for hvlic_format. The
// page reads it at these fixed offsets.
struct page_line {
    std::uint32_t verdict;   // hvlic_verdict
    std::uint32_t position;  // HVLIC_OUTSIDE_ALPHABET: index of the character
    std::uint32_t problem_length;
    std::uint32_t sn_length;
    std::uint32_t package_key_length;
    char sn[sizeof hvlic_fields{}.sn];
    char package_key[sizeof hvlic_fields{}.package_key];
    // category, type, resource_unit, available_unit, start_time and end_time
    // in decimal, each ended by a NUL.
    char numbers[6 * (NUMBER_TEXT_MAX + 2)];
    hvlic_record record;
    char problem[HVLIC_REASON_MAX];
};
static_assert(offsetof(page_line, sn) == 20 && offsetof(page_line, package_key) == 53 &&
              offsetof(page_line, numbers) == 97 && offsetof(page_line, record) == 229 &&
              offsetof(page_line, problem) == 394);

extern "C" {

MODULE_EXPORT(page_line_size) std::size_t page_line_size() { return sizeof(page_line); }

// The length of the well-formed UTF-8 sequence that begins text[0, n), 0 when
// none does: hvlic-batch's rule for what counts as text, for the page's
// display of bytes.
MODULE_EXPORT(page_utf8_sequence_size)
std::size_t page_utf8_sequence_size(const unsigned char* text, std::size_t n) {
    return utf8_sequence_size(text, n);
}

// Reads one whole line of `length` bytes under flags (HVLIC_STRICT).
MODULE_EXPORT(page_decode_line)
void page_decode_line(const char* text, std::size_t length, unsigned flags, page_line* out) {
    std::size_t position = 0;
    const hvlic_verdict verdict = hvlic_check(text, length, flags, &out->record, &position,
                                              out->problem, sizeof out->problem);
    out->verdict = static_cast<std::uint32_t>(verdict);
    out->position = static_cast<std::uint32_t>(position);
    out->problem_length = static_cast<std::uint32_t>(std::strlen(out->problem));
    hvlic_fields fields;
    (void)hvlic_read_fields(&out->record, &fields);
    std::memcpy(out->sn, fields.sn, sizeof out->sn);
    std::memcpy(out->package_key, fields.package_key, sizeof out->package_key);
    out->sn_length = static_cast<std::uint32_t>(std::strlen(fields.sn));
    out->package_key_length = static_cast<std::uint32_t>(std::strlen(fields.package_key));
    char* p = out->numbers;
    const auto put = [&p](auto value) {
        p = put_number(p, value);
        *p++ = '\0';
    };
    put(std::uint64_t{fields.category});
    put(std::uint64_t{fields.type});
    put(fields.resource_unit);
    put(fields.available_unit);
    put(std::uint64_t{fields.start_time});
    put(std::uint64_t{fields.end_time});
}

}  // extern "C"

// The notes below run a few times for each row shown, never per line of the
// input: they are built for size.
#if defined(__wasm__)
#define PAGE_SMALL [[clang::minsize]]
#else
#define PAGE_SMALL
#endif

namespace {

// Invisible and space-like characters that a paste brings into a text, by
// their Unicode names.
struct character_name {
    std::uint32_t code_point;
    const char* name;
};

constexpr character_name INVISIBLE_CHARACTERS[] = {
    {0x0009, "CHARACTER TABULATION"},
    {0x000B, "LINE TABULATION"},
    {0x000C, "FORM FEED"},
    {0x000D, "CARRIAGE RETURN"},
    {0x0020, "SPACE"},
    {0x00A0, "NO-BREAK SPACE"},
    {0x00AD, "SOFT HYPHEN"},
    {0x1680, "OGHAM SPACE MARK"},
    {0x180E, "MONGOLIAN VOWEL SEPARATOR"},
    {0x2000, "EN QUAD"},
    {0x2001, "EM QUAD"},
    {0x2002, "EN SPACE"},
    {0x2003, "EM SPACE"},
    {0x2004, "THREE-PER-EM SPACE"},
    {0x2005, "FOUR-PER-EM SPACE"},
    {0x2006, "SIX-PER-EM SPACE"},
    {0x2007, "FIGURE SPACE"},
    {0x2008, "PUNCTUATION SPACE"},
    {0x2009, "THIN SPACE"},
    {0x200A, "HAIR SPACE"},
    {0x200B, "ZERO WIDTH SPACE"},
    {0x200C, "ZERO WIDTH NON-JOINER"},
    {0x200D, "ZERO WIDTH JOINER"},
    {0x200E, "LEFT-TO-RIGHT MARK"},
    {0x200F, "RIGHT-TO-LEFT MARK"},
    {0x2028, "LINE SEPARATOR"},
    {0x2029, "PARAGRAPH SEPARATOR"},
    {0x202A, "LEFT-TO-RIGHT EMBEDDING"},
    {0x202B, "RIGHT-TO-LEFT EMBEDDING"},
    {0x202C, "POP DIRECTIONAL FORMATTING"},
    {0x202D, "LEFT-TO-RIGHT OVERRIDE"},
    {0x202E, "RIGHT-TO-LEFT OVERRIDE"},
    {0x202F, "NARROW NO-BREAK SPACE"},
    {0x205F, "MEDIUM MATHEMATICAL SPACE"},
    {0x2060, "WORD JOINER"},
    {0x2061, "FUNCTION APPLICATION"},
    {0x2062, "INVISIBLE TIMES"},
    {0x2063, "INVISIBLE SEPARATOR"},
    {0x2064, "INVISIBLE PLUS"},
    {0x2066, "LEFT-TO-RIGHT ISOLATE"},
    {0x2067, "RIGHT-TO-LEFT ISOLATE"},
    {0x2068, "FIRST STRONG ISOLATE"},
    {0x2069, "POP DIRECTIONAL ISOLATE"},
    {0x3000, "IDEOGRAPHIC SPACE"},
    {0xFEFF, "ZERO WIDTH NO-BREAK SPACE (byte order mark)"},
};

PAGE_SMALL const char* invisible_name(std::uint32_t code_point) {
    for (const character_name& c : INVISIBLE_CHARACTERS)
        if (c.code_point == code_point)
            return c.name;
    return nullptr;
}

// Blank characters (spaces, tabs, line ends) show as a gap; the rest of the
// list does not show at all. A blank is worth a note only where it cannot be
// meant: at either end of a line, or inside a line that is otherwise of the
// alphabet. Inside prose it is just a space.
PAGE_SMALL bool is_blank(std::uint32_t code_point) {
    return code_point <= 0x20 || code_point == 0xA0 || code_point == 0x1680 ||
           (code_point >= 0x2000 && code_point <= 0x200A) || code_point == 0x2028 ||
           code_point == 0x2029 || code_point == 0x202F || code_point == 0x205F ||
           code_point == 0x3000;
}

PAGE_SMALL bool in_alphabet(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

// The code point of a well-formed UTF-8 sequence of `size` bytes.
PAGE_SMALL std::uint32_t code_point_of(const unsigned char* p, std::size_t size) {
    if (size == 1)
        return p[0];
    std::uint32_t value = p[0] & (0x7Fu >> size);
    for (std::size_t k = 1; k < size; ++k)
        value = value << 6 | (p[k] & 0x3Fu);
    return value;
}

PAGE_SMALL char* put_code_point(char* out, std::uint32_t code_point) {
    constexpr char DIGITS[] = "0123456789ABCDEF";
    int shift = code_point > 0xFFFF ? (code_point > 0xFFFFF ? 20 : 16) : 12;
    out = put_text(out, "U+");
    for (; shift >= 0; shift -= 4)
        *out++ = DIGITS[code_point >> shift & 0xF];
    return out;
}

struct record_field {
    const char* name;
    std::size_t offset;
    std::size_t size;
    bool text = false;  // ends at its first NUL
};

constexpr record_field RECORD_FIELDS[] = {
    {"category", offsetof(hv::hv_license_t, category), sizeof(hv::hv_license_t::category)},
    {"type", offsetof(hv::hv_license_t, type), sizeof(hv::hv_license_t::type)},
    {"sn", offsetof(hv::hv_license_t, sn), sizeof(hv::hv_license_t::sn), true},
    {"resource_unit", offsetof(hv::hv_license_t, resource_unit),
     sizeof(hv::hv_license_t::resource_unit)},
    {"available_unit", offsetof(hv::hv_license_t, available_unit),
     sizeof(hv::hv_license_t::available_unit)},
    {"start_time", offsetof(hv::hv_license_t, start_time), sizeof(hv::hv_license_t::start_time)},
    {"end_time", offsetof(hv::hv_license_t, end_time), sizeof(hv::hv_license_t::end_time)},
    {"package_key", offsetof(hv::hv_license_t, package_key), sizeof(hv::hv_license_t::package_key),
     true},
};

// Invisible characters named one by one; past that many kinds, "; ..." says
// there are more.
constexpr std::size_t NAMES_SHOWN = 3;
// "U+FEFF ZERO WIDTH NO-BREAK SPACE (byte order mark) at column 65535; "
constexpr std::size_t NAME_TEXT_MAX = 72;
// The names, "; ...", the field a text ends inside, the fields after it,
// and three NULs.
constexpr std::size_t NOTES_TEXT_MAX = NAMES_SHOWN * NAME_TEXT_MAX + 5 + 14 + 88 + 3;

}  // namespace

// Of one line, for the table's hints: its characters, the invisible or
// space-like ones among them, and for a short text that decodes, the fields
// it does not reach. The page reads it at these fixed offsets.
struct page_notes {
    std::uint32_t characters;       // a byte outside UTF-8 counts as one
    std::uint32_t invisible;        // invisible or space-like characters
    std::uint32_t decodes_without;  // 1 when the line without them decodes
    std::uint32_t text_length;
    // Three texts, a NUL after each: the invisible characters by name, each
    // with the column of its first ("U+200B ZERO WIDTH SPACE at column 3",
    // "; " between); the field that a short text cuts short (a number, or a
    // text before its NUL); the fields after that, zero only because the text
    // ends before them ("end_time and package_key").
    char text[NOTES_TEXT_MAX];
};
static_assert(offsetof(page_notes, text) == 16);

extern "C" {

// Notes on one line of `length` bytes, all held in text (length at most
// 65535).
MODULE_EXPORT(page_line_notes)
PAGE_SMALL void page_line_notes(const unsigned char* text, std::size_t length, page_notes* out) {
    *out = {};
    char kept[HVLIC_TEXT_MAX];
    std::size_t kept_length = 0;
    std::uint32_t named[NAMES_SHOWN] = {};
    std::size_t kinds = 0;
    char* p = out->text;
    // Where the line's other characters begin and end, and whether they are
    // all of the alphabet.
    std::size_t first_other = length;
    std::size_t after_other = 0;
    bool otherwise_alphabet = true;
    for (std::size_t at = 0; at < length;) {
        const std::size_t size = utf8_sequence_size(text + at, length - at);
        const std::size_t step = size == 0 ? 1 : size;
        if (size == 0 || invisible_name(code_point_of(text + at, size)) == nullptr) {
            first_other = first_other < at ? first_other : at;
            after_other = at + step;
            otherwise_alphabet = otherwise_alphabet && size == 1 && in_alphabet(text[at]);
        }
        at += step;
    }
    for (std::size_t at = 0; at < length;) {
        const std::size_t size = utf8_sequence_size(text + at, length - at);
        const std::size_t step = size == 0 ? 1 : size;
        const std::uint32_t code_point = size == 0 ? 0 : code_point_of(text + at, size);
        const char* name = size == 0 ? nullptr : invisible_name(code_point);
        if (name != nullptr && is_blank(code_point) && !otherwise_alphabet && first_other < at &&
            at < after_other)
            name = nullptr;
        ++out->characters;
        if (name != nullptr) {
            ++out->invisible;
            bool seen = false;
            for (std::size_t k = 0; k < kinds && k < NAMES_SHOWN; ++k)
                seen = seen || named[k] == code_point;
            if (!seen && kinds < NAMES_SHOWN) {
                named[kinds] = code_point;
                p = put_text(p, kinds == 0 ? "" : "; ");
                p = put_code_point(p, code_point);
                *p++ = ' ';
                p = put_text(p, name);
                p = put_text(p, " at column ");
                p = put_number(p, std::uint64_t{at} + 1);
            } else if (!seen && kinds == NAMES_SHOWN) {
                p = put_text(p, "; ...");
            }
            kinds += seen ? 0 : 1;
        } else {
            for (std::size_t k = 0; k < step; ++k) {
                if (kept_length < sizeof kept)
                    kept[kept_length] = static_cast<char>(text[at + k]);
                ++kept_length;
            }
        }
        at += step;
    }
    *p++ = '\0';
    hvlic_record record;
    out->decodes_without = out->invisible > 0 && kept_length <= sizeof kept &&
                           decode_line(kept, kept_length, record).verdict == HVLIC_OK;

    const char* line = reinterpret_cast<const char*>(text);
    if (length < HVLIC_TEXT_MAX && decode_line(line, length, record).verdict == HVLIC_OK) {
        const std::size_t reached = length / 4 * 3;
        // A text field whose NUL the text reaches is whole.
        for (const record_field& field : RECORD_FIELDS)
            if (field.offset < reached && reached < field.offset + field.size &&
                !(field.text &&
                  std::memchr(record.bytes + field.offset, 0, reached - field.offset)))
                p = put_text(p, field.name);
        *p++ = '\0';
        const char* separator = "";
        for (std::size_t k = 0; k < std::size(RECORD_FIELDS); ++k) {
            if (RECORD_FIELDS[k].offset < reached)
                continue;
            p = put_text(p, separator);
            p = put_text(p, RECORD_FIELDS[k].name);
            separator = k + 2 == std::size(RECORD_FIELDS) ? " and " : ", ";
        }
    } else {
        *p++ = '\0';
    }
    *p++ = '\0';
    out->text_length = static_cast<std::uint32_t>(p - out->text);
}

}  // extern "C"
