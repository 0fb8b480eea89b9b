/*
 * Judges a license text and explains a refusal. check_text puts the decoder's verdict into the C
 * interface's terms and adds HVLIC_STRICT's length rule. find_text_finding looks for a UTF-16
 * pattern, or else the first blank character, and decodes the text again without it. c_finding_of
 * turns that finding into an hvlic_finding.
 */
#include <climits>
#include <cstring>

#include "reason_text.h"
#include "utf16_scan.h"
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

text_finding find_text_finding(const char* text, std::size_t n, unsigned flags) {
    // A UTF-16 finding wins, so no blank is looked for.
    if (looks_like_utf16(text, n))
        return {NO_BLANK, 0, false, true};
    const blank_found blank = find_blank(text, n);
    if (blank.which < 0)
        return NO_FINDING;
    const auto at = static_cast<std::size_t>(blank.position);
    std::size_t size = blank_size(blank);
    // A CR LF that ends the text is the line end that came with it.
    if (text[at] == '\r' && at + 2 == n && text[at + 1] == '\n')
        size = 2;
    const std::size_t rest = n - size;
    bool decodes = false;
    // Only a remainder that fits the buffer is decoded; a longer one counts as not decoding. For
    // example, with n 222 and a CR LF at 220, size is 2 and rest is 220.
    if (rest <= hv::HV_LICENSE_TEXT_MAX) {
        char without[hv::HV_LICENSE_TEXT_MAX];
        std::memcpy(without, text, at);
        std::memcpy(without + at, text + at + size, rest - at);
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init): cleared by the decoder
        hv::hv_license_t license;
        // The same flags apply, so under HVLIC_STRICT the remainder must also have the full
        // length.
        decodes = check_text(without, rest, flags, license).verdict == HVLIC_OK;
    }
    return {blank, static_cast<std::uint8_t>(size), decodes, false};
}

hvlic_finding c_finding_of(const text_finding& finding) {
    hvlic_finding out{};
    if (finding.utf16) {
        out.flags = HVLIC_FINDING_UTF16;
        return out;
    }
    if (finding.blank.which < 0)
        return out;
    // A 2-byte CR is a CR LF line end and is reported by the LF's code point.
    const bool line_end =
        finding.size == 2 &&
        BLANK_CHARACTERS[static_cast<std::size_t>(finding.blank.which)].code_point == 0x0D;
    out.code_point =
        line_end ? 0x0A
                 : BLANK_CHARACTERS[static_cast<std::size_t>(finding.blank.which)].code_point;
    const std::uint64_t column = finding.blank.position + 1;
    // Columns above UINT32_MAX are clamped to it.
    out.column = column > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(column);
    out.size = finding.size;
    out.flags = finding.decodes_without ? HVLIC_FINDING_DECODES_WITHOUT : 0;
    return out;
}
