// License utilities: the text codec, the 165-byte license record, decoding a
// license text into a record and showing a record's fields.
//
// Every routine works on buffers that its caller owns. Nothing here allocates,
// keeps state between calls or throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace hv {

// ---------------------------------------------------------------------------
// Text codec
//
// Base64 bit grouping (three bytes to four characters, most significant bits
// first) without padding: byte strings are a multiple of 3 long, texts a
// multiple of 4.

// The 64 characters of the text form; index i stands for the 6-bit value i.
// The array's terminating NUL is not part of the alphabet.
inline constexpr char HV_BASE64_ALPHABET[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
static_assert(sizeof HV_BASE64_ALPHABET == 64 + 1);

// Writes the text form of in[0, in_len) to out and returns the number of
// characters written, in_len / 3 * 4. Writes no terminating NUL.
//
// Refuses with -1, writing nothing to out and one line to standard error, when
// in_len is not a multiple of 3, when the count would not fit the result, or
// when the count is greater than out_cap (tested in that order, before any
// input is read). An empty input returns 0.
std::int32_t hv_base64_encode(const std::uint8_t* in, std::size_t in_len, char* out,
                              std::size_t out_cap);

// Writes the bytes that the text in[0, in_len) stands for to out and returns
// their number, in_len / 4 * 3. Each character is read as an unsigned byte; a
// NUL is an ordinary character outside the alphabet. Writes no message.
//
// Refuses with -1, before writing anything, when in_len is not a multiple of
// 4, when the count would not fit the result, or when it is greater than
// out_cap. Refuses with -1 at a character outside the alphabet at position p,
// having written the 3 * (p / 4) bytes of the groups before it and nothing
// else. Bytes of out past the returned count are never touched.
std::int32_t hv_base64_decode(const char* in, std::size_t in_len, std::uint8_t* out,
                              std::size_t out_cap);

// ---------------------------------------------------------------------------
// License record
//
// The storage format that a license text carries: 165 bytes, no gaps, numbers
// little-endian at unaligned offsets. Every member is a byte or an array of
// bytes, so the record needs no alignment and has no padding; read the numbers
// with hv_load_le32 / hv_load_le64.
//
//   OFFSET  SIZE  FIELD           CONTENT
//        0    64  opaque_block    raw bytes, carried but never interpreted
//       64     1  category        unsigned 8-bit
//       65     1  type            unsigned 8-bit
//       66    32  sn              text: up to the first NUL or the field's end
//       98     4  resource_unit   signed 32-bit
//      102     4  available_unit  signed 32-bit
//      106     8  start_time      unsigned 64-bit
//      114     8  end_time        unsigned 64-bit
//      122    43  package_key     text: up to the first NUL or the field's end
struct hv_license_t {
    std::uint8_t opaque_block[64];
    std::uint8_t category;
    std::uint8_t type;
    char sn[32];
    std::uint8_t resource_unit[4];
    std::uint8_t available_unit[4];
    std::uint8_t start_time[8];
    std::uint8_t end_time[8];
    char package_key[43];
};

inline constexpr std::size_t HV_LICENSE_SIZE = 64 + 1 + 1 + 32 + 4 + 4 + 8 + 8 + 43;

// The longest license text: the whole record in text form.
inline constexpr std::size_t HV_LICENSE_TEXT_MAX = HV_LICENSE_SIZE / 3 * 4;

static_assert(sizeof(hv_license_t) == HV_LICENSE_SIZE && HV_LICENSE_SIZE == 165);
static_assert(alignof(hv_license_t) == 1);
static_assert(offsetof(hv_license_t, category) == 64);
static_assert(offsetof(hv_license_t, type) == 65);
static_assert(offsetof(hv_license_t, sn) == 66);
static_assert(offsetof(hv_license_t, resource_unit) == 98);
static_assert(offsetof(hv_license_t, available_unit) == 102);
static_assert(offsetof(hv_license_t, start_time) == 106);
static_assert(offsetof(hv_license_t, end_time) == 114);
static_assert(offsetof(hv_license_t, package_key) == 122);
// The text form of a whole record has no leftover bits.
static_assert(HV_LICENSE_TEXT_MAX == 220 && HV_LICENSE_TEXT_MAX * 6 == HV_LICENSE_SIZE * 8);

// Little-endian loads from any address, on any host.
constexpr std::uint32_t hv_load_le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

constexpr std::uint64_t hv_load_le64(const std::uint8_t* p) {
    return static_cast<std::uint64_t>(hv_load_le32(p)) |
           static_cast<std::uint64_t>(hv_load_le32(p + 4)) << 32;
}

// Little-endian stores to any address, on any host: the loads' inverses.
constexpr void hv_store_le32(std::uint8_t* p, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

constexpr void hv_store_le64(std::uint8_t* p, std::uint64_t value) {
    hv_store_le32(p, static_cast<std::uint32_t>(value));
    hv_store_le32(p + 4, static_cast<std::uint32_t>(value >> 32));
}

// ---------------------------------------------------------------------------
// Decoding and display

// Display forms selected by _hvlic_show's form number; any other number
// selects none.
inline constexpr std::int32_t HVLIC_FORMAT_PLAIN = 0;  // one line of eight values
inline constexpr std::int32_t HVLIC_FORMAT_XML = 1;    // <hv_license> fragment, ten lines
inline constexpr std::int32_t HVLIC_FORMAT_JSON = 2;   // JSON object, ten lines

// Clears *license and decodes the NUL-terminated text into it. Returns 0 when
// the text is 4 to HV_LICENSE_TEXT_MAX characters of the alphabet, a multiple
// of 4 long; the bytes past the decoded stretch stay 0.
//
// Returns 1 with one report on standard error otherwise: when text or license
// is null (the record untouched), or when the text is refused (the record
// holds the complete groups before a character outside the alphabet, zeros
// after them).
std::uint8_t _hvlic_decode(const char* text, hv_license_t* license);

// What _hvlic_decode_text found in a license text: OK, or the first
// reason to refuse it, tested in this order.
enum class hv_text_verdict : std::uint8_t {
    OK,
    EMPTY,
    TOO_LONG,           // longer than HV_LICENSE_TEXT_MAX
    LENGTH_NOT_GROUPS,  // not a multiple of 4 long
    OUTSIDE_ALPHABET,   // a character outside the alphabet, at hv_text_check::position
};

struct hv_text_check {
    hv_text_verdict verdict;
    std::size_t position;  // OUTSIDE_ALPHABET: index of the first such character; else 0
};

// The verdict on a text's length alone: OK when a text of this many
// characters may decode. The rule of _hvlic_decode_text, for callers that
// count a line without holding it.
hv_text_verdict _hvlic_text_length_verdict(std::size_t length);

// The rule of _hvlic_decode on a counted text (no NUL needed; a NUL is a
// character outside the alphabet): clears license, decodes text[0, length)
// into it and says why it refused, if it did. The record afterwards is what
// _hvlic_decode leaves for the same text. Reads no character when the length
// is refused. Writes no message.
hv_text_check _hvlic_decode_text(const char* text, std::size_t length, hv_license_t& license);

// Room for any form of any record, and a NUL.
inline constexpr std::size_t HV_LICENSE_FORM_MAX = 512;

// Writes the record's eight fields to out in the form selected by format,
// then a NUL, and returns the form's length without the NUL: 0 for a form
// number that selects nothing. Text fields are written byte for byte,
// unescaped. The one place where the forms are spelled out.
std::size_t _hvlic_form(const hv_license_t& license, std::int32_t format,
                        char (&out)[HV_LICENSE_FORM_MAX]);

// Writes the record's eight fields to standard output in the form selected by
// format (_hvlic_form), after whatever the caller's stdout buffer held. A
// non-blocking standard output is waited for, not given up on. Returns 0,
// also for a form number that selects nothing (which writes nothing), and 1
// with a report on standard error when standard output reports a write error.
std::uint8_t _hvlic_show(const hv_license_t& license, std::int32_t format);

}  // namespace hv

// One diagnostic report of the license utilities on standard error, naming the
// file, line and routine of the place where it is used. The build maps
// __FILE__ to a path relative to the project root.
#define HVLIC_ERR(message)                                                                         \
    ((void)std::fprintf(stderr, "[%s](%05d) - %s]\n  error: %s\n\n", __FILE__, __LINE__, __func__, \
                        message))
