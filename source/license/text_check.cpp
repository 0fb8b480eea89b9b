#include <cstring>

#include "reason_text.h"
#include "verdict_check.h"

text_verdict check_text(const char* text, std::size_t n, unsigned flags,
                        hv::hv_license_t& license) {
    const hv::hv_text_check check = hv::_hvlic_decode_text(text, n, license);
    if (check.verdict != hv::hv_text_verdict::OK)
        return {c_verdict_of(check.verdict), check.position};
    if ((flags & HVLIC_STRICT) != 0 && n < hv::HV_LICENSE_TEXT_MAX)
        return {HVLIC_SHORT, 0};
    return {HVLIC_OK, 0};
}

blank_hint find_blank_hint(const char* text, std::size_t n, unsigned flags) {
    const blank_found blank = find_blank(text, n);
    if (blank.which < 0)
        return NO_HINT;
    const auto at = static_cast<std::size_t>(blank.position);
    const std::size_t size = BLANK_CHARACTERS[blank.which].size;
    const std::size_t rest = n - size;
    bool decodes = false;
    if (rest <= hv::HV_LICENSE_TEXT_MAX) {
        char without[hv::HV_LICENSE_TEXT_MAX];
        std::memcpy(without, text, at);
        std::memcpy(without + at, text + at + size, rest - at);
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init): cleared by the decoder
        hv::hv_license_t license;
        decodes = check_text(without, rest, flags, license).verdict == HVLIC_OK;
    }
    return {blank, decodes};
}
