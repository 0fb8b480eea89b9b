/*
 * Writes CSV rows into a buffer the caller provides: the header, a decoded record's eight fields
 * with an empty error column, or an error row with the eight field columns empty. Numbers go out
 * through put_number. Text goes through put_field, which quotes only when needs_quotes finds a
 * comma, quote, CR or LF. The static_asserts check that CSV_LINE_MAX holds the widest record row
 * and the widest error row.
 */
#include "csv_writer.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "reason_text.h"
#include "record_values.h"
#include "word_scan.h"

namespace {

// Marks the four bytes that force quoting; only the tail shorter than a word is checked against
// it.
constexpr std::array<bool, 256> make_special_table() {
    std::array<bool, 256> special{};
    for (const char c : {',', '"', '\r', '\n'})
        special[static_cast<unsigned char>(c)] = true;
    return special;
}

constexpr std::array<bool, 256> SPECIAL = make_special_table();

// Whether text holds a byte that SPECIAL marks; eight bytes at a time while
// they last.
bool needs_quotes(std::string_view text) {
    using namespace word_scan;
    const char* p = text.data();
    const char* const end = p + text.size();
    // The four tests are OR'd together, and the code takes any nonzero result as a byte needing
    // quotes somewhere in these eight.
    for (; end - p >= 8; p += 8) {
        const std::uint64_t word = load_word(p);
        if ((any_equal(word, ',') | any_equal(word, '"') | any_equal(word, '\r') |
             any_equal(word, '\n')) != 0)
            return true;
    }
    // Whatever is left after the whole words, 0 to 7 bytes. A 13-byte text is one word, then 5
    // single bytes.
    for (; p != end; ++p)
        if (SPECIAL[static_cast<unsigned char>(*p)])
            return true;
    return false;
}

// Each quote is written twice inside the surrounding quotes, so a"b (3 bytes) becomes "a""b" (7
// bytes). A text of n quotes grows to 2n + 2.
char* put_field(char* out, std::string_view text) {
    if (!needs_quotes(text))
        return put_text(out, text);
    *out++ = '"';
    for (const char c : text) {
        if (c == '"')
            *out++ = '"';
        *out++ = c;
    }
    *out++ = '"';
    return out;
}

// Every quote doubled, two quotes around each text, numbers and commas.
static_assert(CSV_LINE_MAX >= 2 * (32 + 43) + 4 + 8 * NUMBER_TEXT_MAX + 8 + 2);
// A reason holds no quote, so quoting adds two.
static_assert(CSV_LINE_MAX >= 8 + REASON_TEXT_MAX + 2 + 2);

}  // namespace

char* write_csv_header(char* out) {
    return put_text(out, "category,type,sn,resource_unit,available_unit,start_time,end_time,"
                         "package_key,error\r\n");
}

// Columns follow the header's order. The row ends in ",\r\n", so the error column is left empty.
char* write_csv_record(char* out, const hv::hv_license_t& license) {
    out = put_number(out, std::uint64_t{license.category});
    *out++ = ',';
    out = put_number(out, std::uint64_t{license.type});
    *out++ = ',';
    out = put_field(out, field_text(license.sn));
    *out++ = ',';
    out = put_number(out, load_int32(license.resource_unit));
    *out++ = ',';
    out = put_number(out, load_int32(license.available_unit));
    *out++ = ',';
    out = put_number(out, hv::hv_load_le64(license.start_time));
    *out++ = ',';
    out = put_number(out, hv::hv_load_le64(license.end_time));
    *out++ = ',';
    out = put_field(out, field_text(license.package_key));
    return put_text(out, ",\r\n");
}

// The eight commas leave the eight field columns empty, and the problem fills the ninth.
char* write_csv_error(char* out, std::string_view problem) {
    out = put_text(out, ",,,,,,,,");
    out = put_field(out, problem);
    return put_text(out, "\r\n");
}
