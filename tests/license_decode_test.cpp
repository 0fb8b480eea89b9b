/*
 * Checks _hvlic_decode against fixture records: each test turns a record into text, decodes it
 * into a record pre-filled with junk, and compares the status, the captured standard-error report
 * and every record byte. A refused length or character leaves the record cleared past the complete
 * groups read before it, while null arguments leave it untouched. Expected reports are rebuilt
 * from the decoder's own source file, so they carry the current line of the matching report
 * statement.
 */
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "hv_license_utils.h"
#include "license_fixture.h"
#include "stream_capture.h"

namespace {

// Pre-fill for decoded records: a byte still 0xAA was never written, while cleared bytes read 0,
// so the tests can tell untouched from cleared.
constexpr std::uint8_t JUNK = 0xAA;

// The line of the report statement that carries `message`, read from the
// source, so the expected report follows the code when lines move.
int report_line(const std::string& message) {
    // HVLIC_SOURCE_DIR joins the relative path as adjacent string literals; if the file cannot be
    // opened, the loop reads nothing and the failure below is recorded.
    std::ifstream source(HVLIC_SOURCE_DIR "/source/license/hv_license_utils.cpp");
    std::string line;
    for (int number = 1; std::getline(source, line); ++number)
        if (line.find("HVLIC_ERR(\"" + message + "\")") != std::string::npos)
            return number;
    // Non-fatal, so the test goes on; the 0 returned pads to 00000, which makes the report
    // comparison fail as well.
    ADD_FAILURE() << "no report of \"" << message << "\" in the source";
    return 0;
}

std::string decode_report(const std::string& message) {
    char line[16];
    std::snprintf(line, sizeof line, "%05d", report_line(message));
    return "[source/license/hv_license_utils.cpp](" + std::string(line) +
           ") - _hvlic_decode]\n  error: " + message + "\n\n";
}

struct decoded {
    std::uint8_t status;
    std::uint8_t record[hv::HV_LICENSE_SIZE];
    std::string err;
};

// Decodes into a record that starts out full of junk, as a caller's would.
decoded decode(const char* text) {
    decoded d{};
    hv::hv_license_t license;
    std::memset(&license, JUNK, sizeof license);
    stream_capture err(stderr);
    d.status = hv::_hvlic_decode(text, &license);
    d.err = err.text();
    std::memcpy(d.record, &license, sizeof license);
    return d;
}

TEST(Decode, FullTextFillsEveryByte) {
    const auto expected = fixture::typical();
    const decoded d = decode(expected.text().c_str());
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(d.err, "");
    EXPECT_EQ(std::memcmp(d.record, expected.b, sizeof d.record), 0);
}

// Every whole-group prefix decodes; the bytes past it are cleared, so fields
// it covers only in part keep their leading bytes and read zeros after them.
TEST(Decode, ShorterTextsFillTheirPrefixAndClearTheRest) {
    const auto full = fixture::typical();
    const std::string text = full.text();
    // Lengths 4, 8 and so on up to the full text; a prefix of len characters fills len / 4 * 3
    // bytes, so 8 characters fill bytes 0 to 5.
    for (std::size_t len = 4; len <= hv::HV_LICENSE_TEXT_MAX; len += 4) {
        SCOPED_TRACE(testing::Message() << len << " characters");
        const decoded d = decode(text.substr(0, len).c_str());
        ASSERT_EQ(d.status, 0);
        ASSERT_EQ(d.err, "");
        const std::size_t filled = len / 4 * 3;
        for (std::size_t i = 0; i < hv::HV_LICENSE_SIZE; ++i)
            ASSERT_EQ(d.record[i], i < filled ? full.b[i] : 0) << "byte " << i;
    }
}

TEST(Decode, RefusedLengthsLeaveAClearedRecord) {
    // The eight extra characters allow lengths past the full text. 0 is empty, 224 and 228 are
    // whole groups longer than the full text, and the rest are not multiples of four; all are
    // expected refused with every byte zero despite the junk.
    const std::string text = fixture::typical().text() + "AAAAAAAA";
    for (const std::size_t len : {0u, 1u, 2u, 3u, 5u, 219u, 221u, 224u, 228u}) {
        SCOPED_TRACE(testing::Message() << len << " characters");
        const decoded d = decode(text.substr(0, len).c_str());
        EXPECT_EQ(d.status, 1);
        EXPECT_EQ(d.err, decode_report("HALVO base64 decode failure"));
        for (std::size_t i = 0; i < hv::HV_LICENSE_SIZE; ++i)
            ASSERT_EQ(d.record[i], 0) << "byte " << i;
    }
}

TEST(Decode, RefusedCharacterKeepsOnlyTheGroupsBeforeIt) {
    const auto full = fixture::typical();
    const std::string good = full.text();
    struct {
        std::size_t length;
        std::size_t position;
    } const cases[] = {{12, 9},  {12, 0},    {12, 3},    {12, 4},
                       {220, 0}, {220, 219}, {220, 216}, {220, 100}};
    // kept = position / 4 * 3, so position 9 keeps 6 bytes, positions 216 and 219 both keep 162,
    // and positions 0 and 3 keep none.
    for (const auto& c : cases) {
        for (const char bad : {'=', '\x80', '\xff', ' '}) {
            SCOPED_TRACE(testing::Message()
                         << c.length << " characters, byte " << int(static_cast<unsigned char>(bad))
                         << " at " << c.position);
            std::string text = good.substr(0, c.length);
            text[c.position] = bad;
            const decoded d = decode(text.c_str());
            EXPECT_EQ(d.status, 1);
            EXPECT_EQ(d.err, decode_report("HALVO base64 decode failure"));
            const std::size_t kept = c.position / 4 * 3;
            for (std::size_t i = 0; i < hv::HV_LICENSE_SIZE; ++i)
                ASSERT_EQ(d.record[i], i < kept ? full.b[i] : 0) << "byte " << i;
        }
    }
}

TEST(Decode, NullArgumentsAreReportedAndTouchNothing) {
    const std::string null_report = decode_report("null license string or licence structure");

    // A null text must leave every byte at JUNK, unlike a refused text, which clears the record.
    const decoded d = decode(nullptr);
    EXPECT_EQ(d.status, 1);
    EXPECT_EQ(d.err, null_report);
    for (std::uint8_t byte : d.record)
        ASSERT_EQ(byte, JUNK);

    stream_capture err(stderr);
    EXPECT_EQ(hv::_hvlic_decode("AAAA", nullptr), 1);
    EXPECT_EQ(err.text(), null_report);
}

TEST(Decode, NothingOfAnEarlierTextSurvivesALaterDecode) {
    hv::hv_license_t license;
    ASSERT_EQ(hv::_hvlic_decode(fixture::typical().text().c_str(), &license), 0);
    // The second, one-group text must leave nothing of the first behind: the whole record is
    // expected to equal a value-initialized one.
    ASSERT_EQ(hv::_hvlic_decode("AAAA", &license), 0);
    const hv::hv_license_t zero{};
    EXPECT_EQ(std::memcmp(&license, &zero, sizeof zero), 0);
}

TEST(Decode, NumbersAreLittleEndianAtTheirOffsets) {
    auto r = fixture::typical();
    r.put_le(fixture::RESOURCE_UNIT, 4, 0xFFFFFFFF)
        .put_le(fixture::AVAILABLE_UNIT, 4, 0x80000000)
        .put_le(fixture::START_TIME, 8, UINT64_MAX)
        .put_le(fixture::END_TIME, 8, 0x0102030405060708);
    hv::hv_license_t license;
    ASSERT_EQ(hv::_hvlic_decode(r.text().c_str(), &license), 0);
    // 0xFFFFFFFF read as a signed 32-bit value is -1 and 0x80000000 is INT32_MIN, which shows the
    // four bytes are taken low byte first.
    EXPECT_EQ(static_cast<std::int32_t>(hv::hv_load_le32(license.resource_unit)), -1);
    EXPECT_EQ(static_cast<std::int32_t>(hv::hv_load_le32(license.available_unit)), INT32_MIN);
    EXPECT_EQ(hv::hv_load_le64(license.start_time), UINT64_MAX);
    EXPECT_EQ(hv::hv_load_le64(license.end_time), 0x0102030405060708u);
    EXPECT_EQ(license.category, 7);
    EXPECT_EQ(license.type, 9);
}

}  // namespace
