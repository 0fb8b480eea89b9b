// _hvlic_decode_text: the verdict on a counted text, and its agreement with
// _hvlic_decode on every text that a NUL-terminated string can carry.
#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "hv_license_utils.h"
#include "license_fixture.h"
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

const std::string FULL = fixture::typical().text();

struct text_case {
    const char* name;
    std::string text;
    hv_text_verdict verdict;
    std::size_t position;
};

const text_case CASES[] = {
    {"220 characters", FULL, hv_text_verdict::OK, 0},
    {"4 characters", "AAAA", hv_text_verdict::OK, 0},
    {"empty", "", hv_text_verdict::EMPTY, 0},
    {"219 characters", FULL.substr(0, 219), hv_text_verdict::LENGTH_NOT_GROUPS, 0},
    {"221 characters", FULL + "A", hv_text_verdict::TOO_LONG, 0},
    {"224 characters", FULL + "AAAA", hv_text_verdict::TOO_LONG, 0},
    // The length is judged before any character.
    {"3 refused characters", "!!!", hv_text_verdict::LENGTH_NOT_GROUPS, 0},
    {"228 refused characters", std::string(228, '!'), hv_text_verdict::TOO_LONG, 0},
    {"refused at 9", FULL.substr(0, 9) + "!" + FULL.substr(10, 2), hv_text_verdict::OUTSIDE_ALPHABET, 9},
    {"refused at 0 and 5", "-AAAA!AA", hv_text_verdict::OUTSIDE_ALPHABET, 0},
    {"padding", "AAA=", hv_text_verdict::OUTSIDE_ALPHABET, 3},
    {"high byte last", FULL.substr(0, 219) + "\xff", hv_text_verdict::OUTSIDE_ALPHABET, 219},
    {"NUL inside", std::string("AAAA\0AAA", 8), hv_text_verdict::OUTSIDE_ALPHABET, 4},
};

TEST(DecodeText, Table) {
    for (const auto& c : CASES) {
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
