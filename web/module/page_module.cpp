// The page's part of the WebAssembly module: one line's decoding for the
// table, through the library's C interface, and hvlic-batch's rule for what
// counts as text. (input_walk.cpp reads whole inputs.)
//
// Nothing here allocates: the script lays out every buffer in the module's
// memory above __heap_base and passes their addresses in.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "hv_license_utils.h"
#include "hvlic.h"
#include "problem_text.h"
#include "record_values.h"
#include "utf8.h"

// An export of the module; a host build (for analysers) exports nothing.
#if defined(__wasm__)
#define PAGE_EXPORT(name) [[clang::export_name(#name)]]
#else
#define PAGE_EXPORT(name)
#endif

namespace {

struct line_verdict {
    hvlic_verdict verdict;
    std::size_t position;
};

// The library's verdict on one line. A line too long to hold is refused on
// its length alone, as hvlic-batch refuses it, without its text.
line_verdict decode_line(const char* text, std::size_t length, hvlic_record& record) {
    if (length > HVLIC_TEXT_MAX) {
        record = {};
        return {HVLIC_TOO_LONG, 0};
    }
    line_verdict found{HVLIC_OK, 0};
    found.verdict = hvlic_decode(text, length, &record, &found.position);
    return found;
}

// The same verdict in the words of hvlic-batch's writers.
hv::hv_text_check text_check(line_verdict found) {
    switch (found.verdict) {
    case HVLIC_OK:
        return {hv::hv_text_verdict::OK, 0};
    case HVLIC_EMPTY:
        return {hv::hv_text_verdict::EMPTY, 0};
    case HVLIC_TOO_LONG:
        return {hv::hv_text_verdict::TOO_LONG, 0};
    case HVLIC_NOT_GROUPS:
        return {hv::hv_text_verdict::LENGTH_NOT_GROUPS, 0};
    case HVLIC_OUTSIDE_ALPHABET:
    case HVLIC_INVALID_ARGUMENT:
        break;
    }
    return {hv::hv_text_verdict::OUTSIDE_ALPHABET, found.position};
}

}  // namespace

// Of one line, for the table: the verdict, the problem text of a refused
// line, the fields of a decoded one as text, and its record for
// hvlic_format. The page reads it at these fixed offsets.
struct page_line {
    std::uint32_t verdict;   // hvlic_verdict
    std::uint32_t position;  // HVLIC_OUTSIDE_ALPHABET: index of the character
    std::uint32_t problem_length;
    std::uint32_t sn_length;
    std::uint32_t package_key_length;
    char problem[PROBLEM_TEXT_MAX];
    char sn[sizeof hvlic_fields{}.sn];
    char package_key[sizeof hvlic_fields{}.package_key];
    // category, type, resource_unit, available_unit, start_time and end_time
    // in decimal, each ended by a NUL.
    char numbers[6 * (NUMBER_TEXT_MAX + 2)];
    hvlic_record record;
};
static_assert(offsetof(page_line, problem) == 20 && offsetof(page_line, sn) == 84 &&
              offsetof(page_line, package_key) == 117 && offsetof(page_line, numbers) == 161 &&
              offsetof(page_line, record) == 293);

extern "C" {

PAGE_EXPORT(page_line_size) std::size_t page_line_size() { return sizeof(page_line); }

// The length of the well-formed UTF-8 sequence that begins text[0, n), 0 when
// none does: hvlic-batch's rule for what counts as text, for the page's
// display of bytes.
PAGE_EXPORT(page_utf8_sequence_size)
std::size_t page_utf8_sequence_size(const unsigned char* text, std::size_t n) {
    return utf8_sequence_size(text, n);
}

// Decodes one line of `length` bytes; text holds them, or, for a line longer
// than a license text, may hold fewer (none is read).
PAGE_EXPORT(page_decode_line)
void page_decode_line(const char* text, std::size_t length, page_line* out) {
    const line_verdict found = decode_line(text, length, out->record);
    out->verdict = static_cast<std::uint32_t>(found.verdict);
    out->position = static_cast<std::uint32_t>(found.position);
    out->problem_length = static_cast<std::uint32_t>(
        write_problem_text(out->problem, text_check(found), length) - out->problem);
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
