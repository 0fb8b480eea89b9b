// The C interface: hvlic.h's calls on top of the license utilities. Every
// call checks its pointers and capacities before it writes anything.

#include "hvlic.h"

#include <cstring>
#include <string_view>

#include "blank_characters.h"
#include "csv_writer.h"
#include "hv_license_utils.h"
#include "json_writer.h"
#include "reason_text.h"
#include "utf8.h"
#include "verdict_check.h"

// The C header repeats the library's sizes and form numbers as its own constants; these checks
// stop the build if the two disagree.
static_assert(HVLIC_RECORD_SIZE == hv::HV_LICENSE_SIZE);
static_assert(HVLIC_TEXT_MAX == hv::HV_LICENSE_TEXT_MAX);
static_assert(HVLIC_FORM_MAX == hv::HV_LICENSE_FORM_MAX);
static_assert(HVLIC_FORM_PLAIN == hv::HVLIC_FORMAT_PLAIN &&
              HVLIC_FORM_XML == hv::HVLIC_FORMAT_XML && HVLIC_FORM_JSON == hv::HVLIC_FORMAT_JSON);
static_assert(sizeof(hvlic_record) == HVLIC_RECORD_SIZE);
// A line buffer of HVLIC_WALK_LINE_MAX bytes holds any JSON or CSV row that hvlic_line writes.
static_assert(HVLIC_WALK_LINE_MAX >= JSON_LINE_MAX && HVLIC_WALK_LINE_MAX >= CSV_LINE_MAX);
// Each C text field has one byte more than the record's field, so a text that fills the record
// field still ends in a NUL.
static_assert(sizeof(hvlic_fields::sn) == sizeof(hv::hv_license_t::sn) + 1);
static_assert(sizeof(hvlic_fields::package_key) == sizeof(hv::hv_license_t::package_key) + 1);

namespace {

// The flags that hvlic_diagnose and hvlic_line accept; any other bit makes them refuse.
// hvlic_check accepts HVLIC_STRICT alone.
constexpr unsigned TEXT_FLAGS = HVLIC_STRICT | HVLIC_TEXT_WORDS;

// A record's bytes seen as the license type; both are arrays of bytes, so
// neither needs alignment.
const hv::hv_license_t& as_license(const hvlic_record& record) {
    return *reinterpret_cast<const hv::hv_license_t*>(record.bytes);
}

hv::hv_license_t& as_license(hvlic_record& record) {
    return *reinterpret_cast<hv::hv_license_t*>(record.bytes);
}

// A text field's text: up to its first NUL or its width.
template <std::size_t N>
void copy_text_field(const char (&field)[N], char (&out)[N + 1]) {
    // The text ends at the first NUL within N bytes, or at N when there is none. An sn holding
    // "HV-1" then zeros gives length 4; a 32-byte sn with no NUL gives 32, with out[32] set to
    // NUL.
    const void* nul = std::memchr(field, '\0', N);
    const std::size_t length =
        nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - field) : N;
    std::memcpy(out, field, length);
    out[length] = '\0';
}

// A C string held in an array of N + 1: false when it has no NUL there.
template <std::size_t N>
bool store_text_field(const char (&text)[N + 1], char (&field)[N]) {
    // The NUL is looked for in all N + 1 bytes, so a text of exactly N characters is accepted and
    // fills the field with no NUL, which copy_text_field reads back whole. Bytes after the text
    // are not written, so hvlic_make's zeroed record keeps them 0.
    const void* nul = std::memchr(text, '\0', N + 1);
    if (nul == nullptr)
        return false;
    std::memcpy(field, text, static_cast<std::size_t>(static_cast<const char*>(nul) - text));
    return true;
}

}  // namespace

// Two levels, so that each version macro is replaced by its number before # turns it into a
// string.
#define HVLIC_STRING(x) #x
#define HVLIC_VERSION_STRING(major, minor, patch) \
    HVLIC_STRING(major) "." HVLIC_STRING(minor) "." HVLIC_STRING(patch)

extern "C" {

hvlic_verdict hvlic_decode(const char* text, size_t length, hvlic_record* record,
                           size_t* position) {
    // A null text is accepted only with length 0 and is then read as the empty text, which
    // _hvlic_decode_text refuses as empty after clearing the record.
    if (record == nullptr || (text == nullptr && length != 0))
        return HVLIC_INVALID_ARGUMENT;
    const hv::hv_text_check check =
        hv::_hvlic_decode_text(text != nullptr ? text : "", length, as_license(*record));
    // The position is 0 unless a character outside the alphabet refused the text.
    if (position != nullptr)
        *position = check.position;
    return c_verdict_of(check.verdict);
}

int hvlic_read_fields(const hvlic_record* record, hvlic_fields* fields) {
    if (record == nullptr || fields == nullptr)
        return -1;
    const hv::hv_license_t& license = as_license(*record);
    // Padding and the bytes after each text's NUL are zero, not left over.
    std::memset(fields, 0, sizeof *fields);
    fields->category = license.category;
    fields->type = license.type;
    copy_text_field(license.sn, fields->sn);
    // The four bytes are read unsigned and little-endian, then taken as int32_t, so FF FF FF FF
    // reads as -1.
    fields->resource_unit = static_cast<int32_t>(hv::hv_load_le32(license.resource_unit));
    fields->available_unit = static_cast<int32_t>(hv::hv_load_le32(license.available_unit));
    fields->start_time = hv::hv_load_le64(license.start_time);
    fields->end_time = hv::hv_load_le64(license.end_time);
    copy_text_field(license.package_key, fields->package_key);
    return 0;
}

size_t hvlic_format(const hvlic_record* record, int form, char* out, size_t capacity) {
    if (record == nullptr)
        return 0;
    char text[hv::HV_LICENSE_FORM_MAX];
    const std::size_t length = hv::_hvlic_form(as_license(*record), form, text);
    // The copy needs room for the NUL that _hvlic_form wrote after the text. The length is
    // returned either way, so a null out measures the form. A form number that selects nothing
    // yields 0 and, given capacity, an empty string.
    if (out != nullptr && length < capacity)
        std::memcpy(out, text, length + 1);
    return length;
}

int hvlic_make(const hvlic_fields* fields, const unsigned char* opaque_block, char* text,
               size_t capacity) {
    // The capacity must hold all 220 characters and a NUL, whatever the fields; a refusal writes
    // nothing to text.
    if (fields == nullptr || text == nullptr || capacity < HVLIC_TEXT_MAX + 1)
        return -1;
    hv::hv_license_t license{};
    // A C text with no NUL in its array is refused here, before text is written.
    if (!store_text_field(fields->sn, license.sn) ||
        !store_text_field(fields->package_key, license.package_key))
        return -1;
    // Without an opaque block its 64 bytes stay zero from license{}.
    if (opaque_block != nullptr)
        std::memcpy(license.opaque_block, opaque_block, sizeof license.opaque_block);
    license.category = fields->category;
    license.type = fields->type;
    // A negative count goes in as its 32-bit two's-complement bits, which hvlic_read_fields turns
    // back into the same value.
    hv::hv_store_le32(license.resource_unit, static_cast<std::uint32_t>(fields->resource_unit));
    hv::hv_store_le32(license.available_unit, static_cast<std::uint32_t>(fields->available_unit));
    hv::hv_store_le64(license.start_time, fields->start_time);
    hv::hv_store_le64(license.end_time, fields->end_time);
    // A whole record always has its text form, and the capacity was checked.
    (void)hv::hv_base64_encode(reinterpret_cast<const std::uint8_t*>(&license), hv::HV_LICENSE_SIZE,
                               text, HVLIC_TEXT_MAX);
    // The encoder writes no NUL, so it is put after the 220th character.
    text[HVLIC_TEXT_MAX] = '\0';
    return HVLIC_TEXT_MAX;
}

const char* hvlic_verdict_text(hvlic_verdict verdict) {
    // A C caller may pass any int: read it as one, not as the enum, whose
    // values outside its enumerators' range C++ does not define.
    int number = 0;
    static_assert(sizeof number == sizeof verdict);
    std::memcpy(&number, &verdict, sizeof number);
    switch (number) {
    case HVLIC_OK: return "license text decodes";
    case HVLIC_EMPTY: return "empty license text";
    case HVLIC_TOO_LONG: return "longer than 220 characters";
    case HVLIC_NOT_GROUPS: return "length is not a multiple of 4";
    case HVLIC_OUTSIDE_ALPHABET: return "character outside the alphabet";
    case HVLIC_INVALID_ARGUMENT: return "null pointer argument";
    case HVLIC_SHORT: return "shorter than 220 characters";
    }
    return "unknown verdict";
}

const char* hvlic_version(void) {
    return HVLIC_VERSION_STRING(HVLIC_VERSION_MAJOR, HVLIC_VERSION_MINOR, HVLIC_VERSION_PATCH);
}

hvlic_verdict hvlic_check(const char* text, size_t length, unsigned flags, hvlic_record* record,
                          size_t* position, char* reason, size_t capacity) {
    // HVLIC_TEXT_WORDS, which hvlic_diagnose allows, is refused here; the rest runs as
    // hvlic_diagnose with no finding asked for.
    if ((flags & ~HVLIC_STRICT) != 0)
        return HVLIC_INVALID_ARGUMENT;
    return hvlic_diagnose(text, length, flags, record, position, nullptr, reason, capacity);
}

hvlic_verdict hvlic_diagnose(const char* text, size_t length, unsigned flags, hvlic_record* record,
                             size_t* position, hvlic_finding* finding, char* reason,
                             size_t capacity) {
    if ((text == nullptr && length != 0) || (flags & ~TEXT_FLAGS) != 0)
        return HVLIC_INVALID_ARGUMENT;
    if (text == nullptr)
        text = "";
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init): cleared by check_text
    hv::hv_license_t license;
    const text_verdict found = check_text(text, length, flags, license);
    // The record is copied out whatever the verdict, so after a refusal it holds what check_text
    // left.
    if (record != nullptr)
        std::memcpy(record->bytes, &license, sizeof record->bytes);
    if (position != nullptr)
        *position = found.position;
    // The finding behind a verdict is looked up only for a refused text; an accepted one reports
    // NO_FINDING.
    const text_finding behind =
        found.verdict != HVLIC_OK ? find_text_finding(text, length, flags) : NO_FINDING;
    if (finding != nullptr)
        *finding = c_finding_of(behind);
    if (reason != nullptr && capacity > 0) {
        char words[HVLIC_REASON_MAX] = {};
        std::size_t size = 0;
        if (found.verdict != HVLIC_OK)
            size =
                static_cast<std::size_t>(write_reason(words, found, length, behind, flags) - words);
        // The reason is cut to capacity - 1 bytes and ends in a NUL. With capacity 10 and a
        // 30-byte reason, 9 bytes are kept; an accepted text gives an empty string.
        if (size > capacity - 1)
            size = capacity - 1;
        std::memcpy(reason, words, size);
        reason[size] = '\0';
    }
    return found.verdict;
}

const char* hvlic_character_name(uint32_t code_point) {
    const blank_character* known = blank_character_of(code_point);
    // Null for any code point that blank_character_of does not know.
    return known != nullptr ? known->name : nullptr;
}

size_t hvlic_utf8_prefix(const char* text, size_t length) {
    if (text == nullptr)
        return 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    size_t at = 0;
    // Stops at the first place where utf8_sequence_size returns 0, so the result covers only the
    // run of whole sequences before it, or the whole length if there is no such place.
    while (at < length) {
        const size_t size = utf8_sequence_size(bytes + at, length - at);
        if (size == 0)
            break;
        at += size;
    }
    return at;
}

size_t hvlic_line(const char* text, size_t length, unsigned flags, int format, char* out,
                  size_t capacity) {
    // Bad pointers, extra flag bits or a walk format other than JSONL or CSV give 0, and out is
    // not written.
    if ((text == nullptr && length != 0) || (flags & ~TEXT_FLAGS) != 0 ||
        (format != HVLIC_WALK_JSONL && format != HVLIC_WALK_CSV))
        return 0;
    if (text == nullptr)
        text = "";
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init): cleared by check_text
    hv::hv_license_t license;
    const text_verdict found = check_text(text, length, flags, license);
    char line[HVLIC_WALK_LINE_MAX];
    char* end = line;
    // An accepted text becomes a record row. A refused one becomes an error row holding the reason
    // words that hvlic_diagnose would write for the same text and flags.
    if (found.verdict == HVLIC_OK) {
        end = format == HVLIC_WALK_JSONL ? write_json_record(line, license)
                                         : write_csv_record(line, license);
    } else {
        char words[HVLIC_REASON_MAX];
        const char* const words_end =
            write_reason(words, found, length, find_text_finding(text, length, flags), flags);
        const std::string_view why(words, static_cast<std::size_t>(words_end - words));
        end = format == HVLIC_WALK_JSONL ? write_json_error(line, why) : write_csv_error(line, why);
    }
    const auto size = static_cast<std::size_t>(end - line);
    // As in hvlic_format, the row is copied only when a NUL fits after it, and its size is
    // returned either way.
    if (out != nullptr && size < capacity) {
        std::memcpy(out, line, size);
        out[size] = '\0';
    }
    return size;
}

}  // extern "C"
