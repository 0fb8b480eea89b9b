// Fuzz target: arbitrary bytes as the two operands of the hvlic command line.
//
// An operand cannot hold a NUL, so the bytes up to the first NUL are the
// license text and the bytes after it, up to the next NUL, the display_format
// operand (absent when the input has no NUL). Each operand is copied into a
// buffer of exactly its length plus the terminator, so a read past the
// terminator is an AddressSanitizer report.
//
// Checks: _hvlic_decode succeeds exactly when the text is 4 to 220 alphabet
// characters, a multiple of 4 long; the record then holds the text's bytes and
// zeros after 3L/4 bytes; a refusal at position p leaves the groups before p
// and zeros after 3 * (p / 4) bytes; a refused length leaves all zeros. The
// operand converts like strtol, saturated to 32 bits. A decoded record is
// shown in every form and in the operand's.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "display_format.h"
#include "fuzz_support.h"
#include "hv_license_utils.h"

namespace {

constexpr std::uint8_t JUNK = 0xA5;

std::vector<char> c_string(const std::uint8_t* begin, const std::uint8_t* end) {
    std::vector<char> s(begin, end);
    s.push_back('\0');
    return s;
}

std::int32_t reference_display_format(const char* operand) {
    const long value = std::strtol(operand, nullptr, 10);
    return static_cast<std::int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

void check_decode(const std::vector<char>& text, const hv::hv_license_t& record,
                  std::uint8_t status) {
    const std::size_t len = text.size() - 1;
    const bool length_ok = len % 4 == 0 && len >= 4 && len <= hv::HV_LICENSE_TEXT_MAX;
    const std::size_t bad = fuzz::first_outside_alphabet(text.data(), len);
    const bool accepted = length_ok && bad == len;
    FUZZ_CHECK(status == (accepted ? 0 : 1));

    const std::size_t filled = accepted ? len / 4 * 3 : length_ok ? bad / 4 * 3 : 0;
    const auto expected = fuzz::reference_decode(text.data(), len);
    FUZZ_CHECK(expected.size() >= filled);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
    FUZZ_CHECK(std::memcmp(bytes, expected.data(), filled) == 0);
    for (std::size_t i = filled; i < hv::HV_LICENSE_SIZE; ++i)
        FUZZ_CHECK(bytes[i] == 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::quiet_streams(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t* end = data + size;
    const std::uint8_t* text_end = std::find(data, end, 0);
    const std::vector<char> text = c_string(data, text_end);

    hv::hv_license_t record;
    std::memset(&record, JUNK, sizeof record);
    const std::uint8_t status = hv::_hvlic_decode(text.data(), &record);
    check_decode(text, record, status);

    std::int32_t format = hv::HVLIC_FORMAT_PLAIN;
    if (text_end != end) {
        const std::uint8_t* operand_begin = text_end + 1;
        const std::vector<char> operand = c_string(operand_begin, std::find(operand_begin, end, 0));
        format = parse_display_format(operand.data());
        FUZZ_CHECK(format == reference_display_format(operand.data()));
    }

    if (status == 0) {
        for (const std::int32_t form :
             {hv::HVLIC_FORMAT_PLAIN, hv::HVLIC_FORMAT_XML, hv::HVLIC_FORMAT_JSON, format})
            FUZZ_CHECK(hv::_hvlic_show(record, form) == 0);
    }
    return 0;
}
