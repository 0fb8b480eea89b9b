// _hvlic_decode_text: the verdict on a counted text, and its agreement with
// _hvlic_decode on every text that a NUL-terminated string can carry.
#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "hv_license_utils.h"
#include "license_fixture.h"
#include "license_text_cases.h"
#include "stream_capture.h"

namespace {

using hv::hv_text_verdict;

constexpr std::uint8_t JUNK = 0xAA;

struct outcome {
    hv::hv_text_check check;
    std::uint8_t record[hv::HV_LICENSE_SIZE];
};

outcome decode_counted(const std::string& text) {
    outcome o{};
    hv::hv_license_t license;
    std::memset(&license, JUNK, sizeof license);
    o.check = hv::_hvlic_decode_text(text.data(), text.size(), license);
    std::memcpy(o.record, &license, sizeof license);
    return o;
}

// _hvlic_decode on the same text gives status 0 exactly for OK, and the same
// record either way.
void expect_agreement(const std::string& text, const outcome& counted) {
    hv::hv_license_t license;
    std::memset(&license, JUNK, sizeof license);
    stream_capture err(stderr);
    const std::uint8_t status = hv::_hvlic_decode(text.c_str(), &license);
    err.text();
    EXPECT_EQ(status, counted.check.verdict == hv_text_verdict::OK ? 0 : 1);
    EXPECT_EQ(std::memcmp(&license, counted.record, sizeof license), 0);
}

using fixture::FULL;
using fixture::TEXT_CASES;

TEST(DecodeText, Table) {
    // The table's whole text is the typical license of the fixture.
    EXPECT_EQ(FULL, fixture::typical().text());
    for (const auto& c : TEXT_CASES) {
        SCOPED_TRACE(c.name);
        const outcome o = decode_counted(c.text);
        EXPECT_EQ(o.check.verdict, c.verdict);
        EXPECT_EQ(o.check.position, c.position);
        if (c.text.find('\0') == std::string::npos)
            expect_agreement(c.text, o);
    }
}

TEST(DecodeText, LengthVerdictIsTheDecodersRule) {
    for (std::size_t len = 0; len <= 2 * hv::HV_LICENSE_TEXT_MAX; ++len) {
        SCOPED_TRACE(testing::Message() << len << " characters");
        const outcome o = decode_counted(std::string(len, 'A'));
        EXPECT_EQ(hv::_hvlic_text_length_verdict(len), o.check.verdict);
    }
}

// Every length up to past the longest text, and a refused character at every
// position of the full text: the counted routine and _hvlic_decode agree.
TEST(DecodeText, AgreesWithDecodeEverywhere) {
    const std::string long_text = FULL + FULL;
    for (std::size_t len = 0; len <= 232; ++len) {
        SCOPED_TRACE(testing::Message() << len << " characters");
        const std::string text = long_text.substr(0, len);
        expect_agreement(text, decode_counted(text));
    }
    for (std::size_t p = 0; p < FULL.size(); ++p) {
        SCOPED_TRACE(testing::Message() << "refused at " << p);
        std::string text = FULL;
        text[p] = '.';
        const outcome o = decode_counted(text);
        EXPECT_EQ(o.check.verdict, hv_text_verdict::OUTSIDE_ALPHABET);
        EXPECT_EQ(o.check.position, p);
        expect_agreement(text, o);
    }
}

}  // namespace
