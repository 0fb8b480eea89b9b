/*
 * Checks what _hvlic_show writes for a record in the plain, XML and JSON forms, with standard
 * output and standard error captured around each call. Records come from the fixture's byte
 * builder and are copied into hv_license_t, so the tests pin the stored layout rather than the
 * struct's. The cases cover number extremes, text fields that end at a NUL or fill their width,
 * unescaped text, unknown form numbers, and a write failure on standard output redirected to
 * /dev/full.
 */
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "hv_license_utils.h"
#include "license_fixture.h"
#include "stream_capture.h"

namespace {

using fixture::record_bytes;

// Result of one show call: its status and everything it wrote to standard output and standard
// error.
struct shown {
    std::uint8_t status;
    std::string out;
    std::string err;
};

// Both captures are live during the call, and their text is read before they go out of scope at
// return.
shown show(const hv::hv_license_t& license, std::int32_t format) {
    stream_capture out(stdout);
    stream_capture err(stderr);
    const std::uint8_t status = hv::_hvlic_show(license, format);
    return {status, out.text(), err.text()};
}

shown show(const record_bytes& r, std::int32_t format) { return show(r.as_license(), format); }

TEST(Show, TypicalRecordInEachForm) {
    const auto r = fixture::typical();
    struct {
        std::int32_t format;
        std::string expected;
    } const cases[] = {
        {hv::HVLIC_FORMAT_PLAIN, "7 9 SN-0042 100 42 1700000000 1800000000 KEY-ALPHA\n"},
        {hv::HVLIC_FORMAT_XML, "<hv_license>\n"
                               "<category>7</category>\n"
                               "<type>9</type>\n"
                               "<sn>SN-0042</sn>\n"
                               "<resource_unit>100</resource_unit>\n"
                               "<available_unit>42</available_unit>\n"
                               "<start_time>1700000000</start_time>\n"
                               "<end_time>1800000000</end_time>\n"
                               "<package_key>KEY-ALPHA</package_key>\n"
                               "</hv_license>\n"},
        {hv::HVLIC_FORMAT_JSON, "{\n"
                                "    \"category\": 7,\n"
                                "    \"type\": 9,\n"
                                "    \"sn\": \"SN-0042\",\n"
                                "    \"resource_unit\": 100,\n"
                                "    \"available_unit\": 42,\n"
                                "    \"start_time\": 1700000000,\n"
                                "    \"end_time\": 1800000000,\n"
                                "    \"package_key\": \"KEY-ALPHA\"\n"
                                "}\n"},
    };
    for (const auto& c : cases) {
        const shown s = show(r, c.format);
        EXPECT_EQ(s.status, 0);
        EXPECT_EQ(s.out, c.expected);
        EXPECT_EQ(s.err, "");
    }
}

// Form numbers other than the three named ones, both int32 extremes included, are expected to
// succeed silently: status 0 and nothing on either stream.
TEST(Show, FormNumbersOutsideTheThreeWriteNothing) {
    for (std::int32_t format : {3, 4, -1, INT32_MIN, INT32_MAX}) {
        const shown s = show(fixture::typical(), format);
        EXPECT_EQ(s.status, 0) << format;
        EXPECT_EQ(s.out, "") << format;
        EXPECT_EQ(s.err, "") << format;
    }
}

TEST(Show, ExtremeNumbers) {
    record_bytes r;
    r.put_le(fixture::CATEGORY, 1, 255)
        .put_le(fixture::TYPE, 1, 128)
        .put_le(fixture::RESOURCE_UNIT, 4, 0xFFFFFFFF)
        .put_le(fixture::AVAILABLE_UNIT, 4, 0x80000000)
        .put_le(fixture::START_TIME, 8, UINT64_MAX)
        .put_le(fixture::END_TIME, 8, 0x8000000000000000);
    // The empty sn gives the double space after 128, and the empty package_key gives the trailing
    // space. resource_unit and available_unit print as signed 32-bit values, while both times
    // print unsigned, so 2^63 shows as 9223372036854775808.
    EXPECT_EQ(show(r, hv::HVLIC_FORMAT_PLAIN).out,
              "255 128  -1 -2147483648 18446744073709551615 9223372036854775808 \n");
}

// An empty record shows the empty text fields: adjacent spaces and a trailing
// space in the plain line, empty elements and empty strings elsewhere.
TEST(Show, EmptyTextFields) {
    const record_bytes r;
    EXPECT_EQ(show(r, hv::HVLIC_FORMAT_PLAIN).out, "0 0  0 0 0 0 \n");
    const std::string xml = show(r, hv::HVLIC_FORMAT_XML).out;
    EXPECT_NE(xml.find("\n<sn></sn>\n"), std::string::npos);
    EXPECT_NE(xml.find("\n<package_key></package_key>\n"), std::string::npos);
    const std::string json = show(r, hv::HVLIC_FORMAT_JSON).out;
    EXPECT_NE(json.find("\n    \"sn\": \"\",\n"), std::string::npos);
    EXPECT_NE(json.find("\n    \"package_key\": \"\"\n}"), std::string::npos);
}

// A text field ends at its first NUL; bytes after it are never shown.
TEST(Show, TextFieldEndsAtFirstNul) {
    // k is where the first NUL goes. At k == 32, sn holds no NUL and shows all 32 bytes, while
    // package_key, 43 bytes wide, always has a NUL at k, so both fields show exactly k characters.
    for (std::size_t k = 0; k <= 32; ++k) {
        record_bytes r;
        r.put_text(fixture::SN, std::string(32, 's'));
        if (k < 32)
            r.b[fixture::SN + k] = '\0';
        r.put_text(fixture::PACKAGE_KEY, std::string(43, 'k'));
        r.b[fixture::PACKAGE_KEY + k] = '\0';
        const std::string expected =
            "0 0 " + std::string(k, 's') + " 0 0 0 0 " + std::string(k, 'k') + "\n";
        ASSERT_EQ(show(r, hv::HVLIC_FORMAT_PLAIN).out, expected) << "first NUL at " << k;
    }
}

// Full text fields have no NUL at all. The record sits in front of non-NUL
// bytes here, so a read past package_key would show them.
TEST(Show, FullTextFieldsShowTheirWholeWidthAndNothingMore) {
    struct {
        hv::hv_license_t license;
        char after[16];
    } guarded;
    // Holds only if there is no padding between the record and the guard, so the '!' bytes sit
    // right after package_key.
    static_assert(sizeof guarded == hv::HV_LICENSE_SIZE + 16);
    std::memset(guarded.after, '!', sizeof guarded.after);

    record_bytes r;
    r.put_text(fixture::SN, std::string(32, 'S'));
    // 0x41414141 prints as 1094795585; its bytes are the letter A, so a read of sn past its 32
    // bytes would put AAAA into the shown text.
    r.put_le(fixture::RESOURCE_UNIT, 4, 0x41414141);  // "AAAA" right after sn
    r.put_text(fixture::PACKAGE_KEY, std::string(43, 'K'));
    guarded.license = r.as_license();

    const std::string sn(32, 'S'), key(43, 'K');
    EXPECT_EQ(show(guarded.license, hv::HVLIC_FORMAT_PLAIN).out,
              "0 0 " + sn + " 1094795585 0 0 0 " + key + "\n");
    const std::string xml = show(guarded.license, hv::HVLIC_FORMAT_XML).out;
    EXPECT_NE(xml.find("\n<sn>" + sn + "</sn>\n"), std::string::npos);
    EXPECT_NE(xml.find("\n<package_key>" + key + "</package_key>\n"), std::string::npos);
    const std::string json = show(guarded.license, hv::HVLIC_FORMAT_JSON).out;
    EXPECT_NE(json.find("\n    \"sn\": \"" + sn + "\",\n"), std::string::npos);
    EXPECT_NE(json.find("\n    \"package_key\": \"" + key + "\"\n}\n"), std::string::npos);
}

TEST(Show, TextValuesAreWrittenByteForByte) {
    // Quotes, backslash, angle brackets, ampersand, a control byte, a tab and 0xff are expected
    // verbatim in every form, with no escaping.
    const std::string raw = "a \"q\" \\ <&> \x01\t\xff";
    record_bytes r;
    r.put_text(fixture::SN, raw).put_text(fixture::PACKAGE_KEY, raw);
    EXPECT_EQ(show(r, hv::HVLIC_FORMAT_PLAIN).out, "0 0 " + raw + " 0 0 0 0 " + raw + "\n");
    EXPECT_NE(show(r, hv::HVLIC_FORMAT_XML).out.find("<sn>" + raw + "</sn>"), std::string::npos);
    EXPECT_NE(show(r, hv::HVLIC_FORMAT_JSON).out.find("\"package_key\": \"" + raw + "\""),
              std::string::npos);
}

TEST(Show, RecordIsReadNotChangedAndOutputRepeats) {
    const hv::hv_license_t license = fixture::typical().as_license();
    hv::hv_license_t copy = license;
    // Two JSON calls on the same record must print the same text and leave its bytes unchanged.
    const std::string first = show(license, hv::HVLIC_FORMAT_JSON).out;
    EXPECT_EQ(show(license, hv::HVLIC_FORMAT_JSON).out, first);
    EXPECT_EQ(std::memcmp(&copy, &license, sizeof copy), 0);
}

// A write error on standard output (a full disk) is a failure, reported once.
TEST(Show, WriteFailureOnStandardOutputIsReported) {
    // Every write to /dev/full fails with ENOSPC, which is how the test produces a full-disk
    // error.
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    const hv::hv_license_t license = fixture::typical().as_license();

    for (std::int32_t format :
         {hv::HVLIC_FORMAT_PLAIN, hv::HVLIC_FORMAT_XML, hv::HVLIC_FORMAT_JSON, 3}) {
        // Flushed before the redirect so that output buffered earlier reaches the real standard
        // output instead of /dev/full.
        std::fflush(stdout);
        const int saved = dup(STDOUT_FILENO);
        dup2(full, STDOUT_FILENO);
        stream_capture err(stderr);
        const std::uint8_t status = hv::_hvlic_show(license, format);
        const std::string report = err.text();
        // The failed writes set stdout's error flag; clearing it before the descriptor is restored
        // keeps later tests from finding a stream that already reports an error.
        std::clearerr(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);

        // Form 3 writes nothing, so it must succeed even on the full device; the named forms must
        // return 1 and report the failure.
        if (format == 3) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(report, "");
        } else {
            EXPECT_EQ(status, 1) << format;
            // The line number after "](" is expected to start with 0, as a zero-padded field does.
            EXPECT_NE(report.find("](0"), std::string::npos);
            EXPECT_NE(report.find(") - _hvlic_show]\n  error: standard output write failure\n\n"),
                      std::string::npos)
                << report;
        }
    }
    close(full);
}

}  // namespace
