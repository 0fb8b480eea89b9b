// The page's part of the WebAssembly module, through the library's C
// interface alone: one line's reading for the table (the library's verdict,
// reason and finding, the fields as text, the record for hvlic_format), how
// far a short text reaches into the fields, and page_line's layout.
//
// Nothing here allocates: the script lays out every buffer in the module's
// memory above __heap_base and passes their addresses in.

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "hvlic.h"
#include "module_export.h"

namespace {

// The longest decimal of a field: an unsigned 64-bit number, or a negative
// 32-bit one.
constexpr std::size_t NUMBER_TEXT_MAX = 20;

}  // namespace

// Of one line, for the table. The script reads it at the offsets that
// page_line_layout gives.
struct page_line {
    std::uint32_t verdict;   // hvlic_verdict
    std::uint32_t position;  // HVLIC_OUTSIDE_ALPHABET: index of the character
    std::uint32_t problem_length;
    std::uint32_t sn_length;
    std::uint32_t package_key_length;
    hvlic_finding finding;  // the blank or invisible character that the reason names
    char sn[sizeof hvlic_fields{}.sn];
    char package_key[sizeof hvlic_fields{}.package_key];
    // category, type, resource_unit, available_unit, start_time and end_time
    // in decimal, each ended by a NUL.
    char numbers[6 * (NUMBER_TEXT_MAX + 1)];
    hvlic_record record;
    char problem[HVLIC_REASON_MAX];
};

namespace {

char* put_number(char* p, auto value) {
    p = std::to_chars(p, p + NUMBER_TEXT_MAX, value).ptr;
    *p++ = '\0';
    return p;
}

// How far a cut text reaches into a field: all of it, part of it, or none.
enum field_reach : std::uint8_t {
    REACH_WHOLE,
    REACH_CUT,
    REACH_MISSING
};

template <typename T>
field_reach reach_of_number(T reached, T full) {
    return reached == full ? REACH_WHOLE : reached == T{} ? REACH_MISSING : REACH_CUT;
}

// `reached` is the part of a full-width text field that the cut reaches;
// the text's own value is whole when its NUL lies inside that part.
field_reach reach_of_text(const char* reached, std::size_t width, const char* value) {
    const std::size_t part = std::strlen(reached);
    if (part == width)
        return REACH_WHOLE;
    if (part == 0)
        return REACH_MISSING;
    return std::strlen(value) < part ? REACH_WHOLE : REACH_CUT;
}

}  // namespace

extern "C" {

// What the script needs besides module_layout's constants, in this order:
// page_line's size and the offsets of verdict, position, problem_length,
// sn_length, package_key_length, finding.code_point, finding.column,
// finding.flags, sn, package_key, numbers, record and problem, then
// HVLIC_FINDING_DECODES_WITHOUT and HVLIC_WALK_ENTRIES. Returns how many it
// wrote.
MODULE_EXPORT(page_layout) std::size_t page_layout(std::uint32_t* out) {
    const std::size_t values[] = {
        sizeof(page_line),
        offsetof(page_line, verdict),
        offsetof(page_line, position),
        offsetof(page_line, problem_length),
        offsetof(page_line, sn_length),
        offsetof(page_line, package_key_length),
        offsetof(page_line, finding) + offsetof(hvlic_finding, code_point),
        offsetof(page_line, finding) + offsetof(hvlic_finding, column),
        offsetof(page_line, finding) + offsetof(hvlic_finding, flags),
        offsetof(page_line, sn),
        offsetof(page_line, package_key),
        offsetof(page_line, numbers),
        offsetof(page_line, record),
        offsetof(page_line, problem),
        HVLIC_FINDING_DECODES_WITHOUT,
        HVLIC_WALK_ENTRIES,
    };
    std::size_t n = 0;
    for (const std::size_t value : values)
        out[n++] = static_cast<std::uint32_t>(value);
    return n;
}

// Reads one whole line of `length` bytes under flags (HVLIC_STRICT).
MODULE_EXPORT(page_decode_line)
void page_decode_line(const char* text, std::size_t length, unsigned flags, page_line* out) {
    std::size_t position = 0;
    const hvlic_verdict verdict = hvlic_diagnose(text, length, flags, &out->record, &position,
                                                 &out->finding, out->problem, sizeof out->problem);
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
    p = put_number(p, fields.category);
    p = put_number(p, fields.type);
    p = put_number(p, fields.resource_unit);
    p = put_number(p, fields.available_unit);
    p = put_number(p, fields.start_time);
    (void)put_number(p, fields.end_time);
}

// How far text[0, length), all of the alphabet and shorter than a whole
// text, reaches into each field: out[0..7] in record order get a
// field_reach. A text field counts as whole when the text reaches its NUL.
// What a length reaches is read off a text made of fields filled to their
// last byte, cut to the same whole groups of four.
MODULE_EXPORT(page_field_reach)
void page_field_reach(const char* text, std::size_t length, std::uint8_t* out) {
    hvlic_fields full{};
    full.category = 0xFF;
    full.type = 0xFF;
    std::memset(full.sn, 'x', sizeof full.sn - 1);
    full.resource_unit = -1;
    full.available_unit = -1;
    full.start_time = UINT64_MAX;
    full.end_time = UINT64_MAX;
    std::memset(full.package_key, 'x', sizeof full.package_key - 1);
    char made[HVLIC_TEXT_MAX + 1];
    (void)hvlic_make(&full, nullptr, made, sizeof made);
    const std::size_t groups = std::min<std::size_t>(length, HVLIC_TEXT_MAX) / 4 * 4;
    hvlic_record record;
    hvlic_fields reached;
    hvlic_fields value;
    (void)hvlic_decode(made, groups, &record, nullptr);
    (void)hvlic_read_fields(&record, &reached);
    (void)hvlic_decode(text, groups, &record, nullptr);
    (void)hvlic_read_fields(&record, &value);
    out[0] = reach_of_number(reached.category, full.category);
    out[1] = reach_of_number(reached.type, full.type);
    out[2] = reach_of_text(reached.sn, sizeof full.sn - 1, value.sn);
    out[3] = reach_of_number(reached.resource_unit, full.resource_unit);
    out[4] = reach_of_number(reached.available_unit, full.available_unit);
    out[5] = reach_of_number(reached.start_time, full.start_time);
    out[6] = reach_of_number(reached.end_time, full.end_time);
    out[7] = reach_of_text(reached.package_key, sizeof full.package_key - 1, value.package_key);
}

// A character of the alphabet: the first of a text made of zeros, which the
// page pads a cut text with to ask the library whether the rest is of the
// alphabet.
MODULE_EXPORT(page_zero_character) std::uint32_t page_zero_character() {
    const hvlic_fields zeros{};
    char made[HVLIC_TEXT_MAX + 1];
    (void)hvlic_make(&zeros, nullptr, made, sizeof made);
    return static_cast<unsigned char>(made[0]);
}

}  // extern "C"
