#include "json_writer.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "problem_text.h"
#include "record_values.h"
#include "utf8.h"

namespace {

// Bytes that stand for themselves inside a JSON string in any text: printable
// ASCII and DEL, other than the quote and the backslash.
constexpr std::array<bool, 256> make_plain_table() {
    std::array<bool, 256> plain{};
    for (std::size_t c = 0x20; c < 0x80; ++c)
        plain[c] = c != '"' && c != '\\';
    return plain;
}

constexpr std::array<bool, 256> PLAIN = make_plain_table();
constexpr char HEX_DIGITS[] = "0123456789abcdef";

// Writes text as the inside of a JSON string, escaping what RFC 8259 asks
// for; bytes above 127 go out as they are. Returns the end, and in *high
// whether any byte was above 127.
char* put_escaped(char* out, std::string_view text, bool* high) {
    bool any_high = false;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (PLAIN[byte]) {
            *out++ = c;
            continue;
        }
        if (byte >= 0x80) {
            any_high = true;
            *out++ = c;
            continue;
        }
        *out++ = '\\';
        switch (byte) {
        case '"': *out++ = '"'; break;
        case '\\': *out++ = '\\'; break;
        case '\b': *out++ = 'b'; break;
        case '\f': *out++ = 'f'; break;
        case '\n': *out++ = 'n'; break;
        case '\r': *out++ = 'r'; break;
        case '\t': *out++ = 't'; break;
        default:
            out = put_text(out, "u00");
            *out++ = HEX_DIGITS[byte >> 4];
            *out++ = HEX_DIGITS[byte & 15];
        }
    }
    *high = any_high;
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

// Each escaped byte takes at most 6 characters; the rest is names and numbers.
static_assert(JSON_LINE_MAX >= 140 + 6 * (32 + 43) + 8 * NUMBER_TEXT_MAX);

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

char* write_json_refusal(char* out, const hv::hv_text_check& check, std::size_t length) {
    out = put_text(out, "{\"error\":\"");
    out = write_problem_text(out, check, length);
    return put_text(out, "\"}\n");
}
