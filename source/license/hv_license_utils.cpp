// The codec works on whole groups (3 bytes, 4 characters) and, while at
// least four groups remain, on steps of four: a step's table lookups do not
// wait on each other, and its output goes out in two stores. The tables are
// derived from the alphabet at compile time (hv_base64_groups.h), so a call
// builds nothing before its first group. They take 12 KiB of read-only data,
// of which a valid text reads only the entries of the alphabet's characters.
//
// The decoder finds a refused character before its step writes anything and
// then does that step again one group at a time: the complete groups before
// the character are stored, the rest of the output stays untouched.
// Words are put together and taken apart with shifts, never by type punning,
// so nothing depends on the host's byte order.

#include "hv_license_utils.h"

#include <cstring>

#include "hv_base64_groups.h"
#include "hv_standard_output.h"

namespace hv {
namespace {

// Both routines return their counts as signed 32-bit numbers.
constexpr std::int32_t COUNT_MAX = INT32_MAX;

}  // namespace

// The codec's tables and group steps.
using namespace base64_groups;

std::int32_t hv_base64_encode(const std::uint8_t* in, std::size_t in_len, char* out,
                              std::size_t out_cap) {
    if (in_len % 3 != 0) {
        (void)std::fprintf(stderr, "Padding isn't supported! (input data: %zu)\n", in_len);
        return -1;
    }
    const std::size_t groups = in_len / 3;
    if (groups > COUNT_MAX / 4) {
        (void)std::fprintf(stderr, "Input data is too long! (input data: %zu)\n", in_len);
        return -1;
    }
    const std::size_t count = groups * 4;
    if (count > out_cap) {
        (void)std::fputs("Output buffer is too small!\n", stderr);
        return -1;
    }
    std::size_t g = 0;
    // Steps of four groups while they last, then the rest one group at a time.
    for (; groups - g >= 4; g += 4, in += 12, out += 16)
        encode_step(in, out);
    for (; g < groups; ++g, in += 3, out += 4)
        encode_group(in, out);
    return static_cast<std::int32_t>(count);
}

std::int32_t hv_base64_decode(const char* in, std::size_t in_len, std::uint8_t* out,
                              std::size_t out_cap) {
    if (in_len % 4 != 0)
        return -1;
    const std::size_t groups = in_len / 4;
    if (groups > COUNT_MAX / 3)
        return -1;
    const std::size_t count = groups * 3;
    if (count > out_cap)
        return -1;
    const auto* text = reinterpret_cast<const unsigned char*>(in);
    std::size_t g = 0;
    // Steps of four groups while they last and are whole.
    while (groups - g >= 4 && decode_step(text, out)) {
        g += 4;
        text += 16;
        out += 12;
    }
    // The rest, or the step that held a refused character, one group at a time.
    for (; g < groups; ++g, text += 4, out += 3) {
        const std::uint32_t bytes = decode_group(text);
        if ((bytes & GROUP_REFUSED) != 0)
            return -1;
        store_group(bytes, out);
    }
    return static_cast<std::int32_t>(count);
}

std::uint8_t _hvlic_decode(const char* text, hv_license_t* license) {
    if (text == nullptr || license == nullptr) {
        HVLIC_ERR("null license string or licence structure");
        return 1;
    }
    // The rule is _hvlic_decode_text's, which clears the record first. The
    // reports stay on the lines that they have always printed.
    if (_hvlic_decode_text(text, std::strlen(text), *license).verdict != hv_text_verdict::OK) {
        HVLIC_ERR("HALVO base64 decode failure");
        return 1;
    }
    return 0;
}

std::uint8_t _hvlic_show(const hv_license_t& license, std::int32_t format) {
    char form[HV_LICENSE_FORM_MAX];
    const std::size_t length = _hvlic_form(license, format, form);
    if (length == 0)
        return 0;
    if (!hv_write_standard_output(form, length)) {
        HVLIC_ERR("standard output write failure");
        return 1;
    }
    return 0;
}

hv_text_verdict _hvlic_text_length_verdict(std::size_t length) {
    if (length == 0)
        return hv_text_verdict::EMPTY;
    if (length > HV_LICENSE_TEXT_MAX)
        return hv_text_verdict::TOO_LONG;
    if (length % 4 != 0)
        return hv_text_verdict::LENGTH_NOT_GROUPS;
    return hv_text_verdict::OK;
}

hv_text_check _hvlic_decode_text(const char* text, std::size_t length, hv_license_t& license) {
    auto* record = reinterpret_cast<std::uint8_t*>(&license);
    std::memset(record, 0, HV_LICENSE_SIZE);
    const hv_text_verdict verdict = _hvlic_text_length_verdict(length);
    if (verdict != hv_text_verdict::OK)
        return {verdict, 0};
    if (hv_base64_decode(text, length, record, HV_LICENSE_SIZE) > 0)
        return {hv_text_verdict::OK, 0};
    // Only a character outside the alphabet is left to refuse the text; the
    // decoder stopped in its group, after the groups before it.
    const auto* chars = reinterpret_cast<const unsigned char*>(text);
    std::size_t p = 0;
    while (p < length && REVERSE[chars[p]] != NOT_IN_ALPHABET)
        ++p;
    return {hv_text_verdict::OUTSIDE_ALPHABET, p};
}

}  // namespace hv
