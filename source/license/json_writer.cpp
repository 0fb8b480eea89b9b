#include "json_writer.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "reason_text.h"
#include "record_values.h"
#include "utf8.h"
#include "word_scan.h"

namespace {

constexpr char HEX_DIGITS[] = "0123456789abcdef";

// Every byte's form inside a JSON string: itself, or the escape that RFC 8259
// asks for (the short ones where it has them, else \u00XX). Bytes above 127
// stand for themselves.
struct escape_form {
    std::array<char, 8> text;  // stored whole; only `size` bytes count
    std::uint8_t size;
};

constexpr escape_form make_escape_form(std::size_t byte) {
    escape_form form{};
    const auto c = static_cast<char>(byte);
    const auto short_escape = [&form](char e) {
        form.text[0] = '\\';
        form.text[1] = e;
        form.size = 2;
    };
    switch (c) {
    case '"': short_escape('"'); break;
    case '\\': short_escape('\\'); break;
    case '\b': short_escape('b'); break;
    case '\f': short_escape('f'); break;
    case '\n': short_escape('n'); break;
    case '\r': short_escape('r'); break;
    case '\t': short_escape('t'); break;
    default:
        if (byte < 0x20) {
            form.text = {'\\', 'u', '0', '0', HEX_DIGITS[byte >> 4], HEX_DIGITS[byte & 15]};
            form.size = 6;
        } else {
            form.text[0] = c;
            form.size = 1;
        }
    }
    return form;
}

constexpr std::array<escape_form, 256> make_escape_table() {
    std::array<escape_form, 256> table{};
    for (std::size_t byte = 0; byte < table.size(); ++byte)
        table[byte] = make_escape_form(byte);
    return table;
}

constexpr std::array<escape_form, 256> ESCAPES = make_escape_table();

// Writes one byte of a text as JSON string content, without a branch on its
// value: the table's whole entry is stored and the end moved by its size.
// Notes in high_bits a byte above 127. Up to 7 bytes past the end are
// overwritten.
char* put_escaped_byte(char* out, char c, unsigned& high_bits) {
    const auto byte = static_cast<unsigned char>(c);
    const escape_form& form = ESCAPES[byte];
    std::memcpy(out, form.text.data(), form.text.size());
    high_bits |= byte;
    return out + form.size;
}

// Whether any byte of the word needs put_escaped_byte's care.
constexpr bool needs_escape_care(std::uint64_t word) {
    using namespace word_scan;
    return (any_below(word, 0x20) | any_equal(word, '"') | any_equal(word, '\\') |
            any_high(word)) != 0;
}

// Writes text as the inside of a JSON string, escaping what RFC 8259 asks
// for; bytes above 127 go out as they are. Returns the end, and in *high
// whether any byte was above 127. Eight plain bytes at a time are copied
// whole.
char* put_escaped(char* out, std::string_view text, bool* high) {
    unsigned high_bits = 0;
    const char* p = text.data();
    const char* const end = p + text.size();
    for (; end - p >= 8; p += 8) {
        if (!needs_escape_care(word_scan::load_word(p))) {
            std::memcpy(out, p, 8);
            out += 8;
            continue;
        }
        for (int k = 0; k < 8; ++k)
            out = put_escaped_byte(out, p[k], high_bits);
    }
    for (; p != end; ++p)
        out = put_escaped_byte(out, *p, high_bits);
    *high = (high_bits & 0x80) != 0;
    return out;
}

char* put_hex(char* out, std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        *out++ = HEX_DIGITS[byte >> 4];
        *out++ = HEX_DIGITS[byte & 15];
    }
    return out;
}

// A text field's value: a string, or the hex object when it is not UTF-8.
// Texts are nearly always ASCII, so the string is written first and taken
// back in the rare case.
char* put_text_value(char* out, std::string_view text) {
    bool high = false;
    char* const start = out;
    *out++ = '"';
    out = put_escaped(out, text, &high);
    *out++ = '"';
    if (!high || is_utf8(text))
        return out;
    out = put_text(start, "{\"hex\":\"");
    out = put_hex(out, text);
    return put_text(out, "\"}");
}

// Each escaped byte takes at most 6 characters, and its whole table entry of
// 8 is stored; the rest is names and numbers.
static_assert(JSON_LINE_MAX >= 140 + 6 * (32 + 43) + (8 - 6) + 8 * NUMBER_TEXT_MAX);
static_assert(JSON_LINE_MAX >= 10 + REASON_TEXT_MAX + 3);

}  // namespace

char* write_json_record(char* out, const hv::hv_license_t& license) {
    out = put_text(out, "{\"category\":");
    out = put_number(out, std::uint64_t{license.category});
    out = put_text(out, ",\"type\":");
    out = put_number(out, std::uint64_t{license.type});
    out = put_text(out, ",\"sn\":");
    out = put_text_value(out, field_text(license.sn));
    out = put_text(out, ",\"resource_unit\":");
    out = put_number(out, load_int32(license.resource_unit));
    out = put_text(out, ",\"available_unit\":");
    out = put_number(out, load_int32(license.available_unit));
    out = put_text(out, ",\"start_time\":");
    out = put_number(out, hv::hv_load_le64(license.start_time));
    out = put_text(out, ",\"end_time\":");
    out = put_number(out, hv::hv_load_le64(license.end_time));
    out = put_text(out, ",\"package_key\":");
    out = put_text_value(out, field_text(license.package_key));
    return put_text(out, "}\n");
}

char* write_json_error(char* out, std::string_view problem) {
    out = put_text(out, "{\"error\":\"");
    out = put_text(out, problem);
    return put_text(out, "\"}\n");
}
