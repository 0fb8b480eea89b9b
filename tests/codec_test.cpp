#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "hv_license_utils.h"
#include "stream_capture.h"

namespace {

using hv::hv_base64_decode;
using hv::hv_base64_encode;
using namespace std::string_view_literals;

constexpr char JUNK = '\x5A';

std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

// Plain base64 without padding: the pairs come from RFC 4648 section 10 (the
// lengths that need no padding) and from `base64` of GNU coreutils.
struct known_pair {
    std::string_view bytes;
    std::string_view text;
};
const known_pair KNOWN_PAIRS[] = {
    {""sv, ""},
    {"foo"sv, "Zm9v"},
    {"foobar"sv, "Zm9vYmFy"},
    {"\0\0\0"sv, "AAAA"},
    {"\xff\xff\xff"sv, "////"},
    {"\xfb\xef\xbe"sv, "++++"},
    {"\x00\x10\x83\x10\x51\x87\x20\x92\x8b\x30\xd3\x8f\x41\x14\x93\x51\x55\x97"
     "\x61\x96\x9b\x71\xd7\x9f\x82\x18\xa3\x92\x59\xa7\xa2\x9a\xab\xb2\xdb\xaf"
     "\xc3\x1c\xb3\xd3\x5d\xb7\xe3\x9e\xbb\xf3\xdf\xbf"sv,
     "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"},
};

TEST(Codec, AlphabetIsSixtyFourDistinctVisibleCharacters) {
    const std::string_view alphabet(hv::HV_BASE64_ALPHABET, 64);
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        const auto c = static_cast<unsigned char>(alphabet[i]);
        EXPECT_TRUE(c > ' ' && c < 0x7F) << "index " << i;
        EXPECT_EQ(alphabet.find(alphabet[i]), i) << "duplicate at index " << i;
    }
}

TEST(Codec, KnownPairsEncodeAndDecode) {
    for (const auto& pair : KNOWN_PAIRS) {
        SCOPED_TRACE(std::string(pair.text));
        const auto in = bytes_of(pair.bytes);

        std::string text(pair.text.size() + 4, JUNK);
        ASSERT_EQ(hv_base64_encode(in.data(), in.size(), text.data(), text.size()),
                  static_cast<std::int32_t>(pair.text.size()));
        EXPECT_EQ(text.substr(0, pair.text.size()), pair.text);
        EXPECT_EQ(text.substr(pair.text.size()), std::string(4, JUNK));

        std::vector<std::uint8_t> out(in.size() + 3, JUNK);
        ASSERT_EQ(hv_base64_decode(pair.text.data(), pair.text.size(), out.data(), out.size()),
                  static_cast<std::int32_t>(in.size()));
        EXPECT_EQ(std::vector(out.begin(), out.begin() + static_cast<long>(in.size())), in);
        EXPECT_EQ(std::vector(out.end() - 3, out.end()), std::vector<std::uint8_t>(3, JUNK));
    }
}

TEST(Codec, EmptyInputWritesNothingEvenWithNoCapacity) {
    stream_capture err(stderr);
    char text = JUNK;
    std::uint8_t byte = JUNK;
    EXPECT_EQ(hv_base64_encode(nullptr, 0, &text, 0), 0);
    EXPECT_EQ(hv_base64_decode(nullptr, 0, &byte, 0), 0);
    EXPECT_EQ(text, JUNK);
    EXPECT_EQ(byte, JUNK);
    EXPECT_EQ(err.text(), "");
}

// A refusal leaves the whole output buffer as it was and says why on stderr.
struct encode_refusal {
    std::size_t in_len;
    std::size_t capacity;
    std::string_view message;
};

TEST(Codec, EncoderRefusesWithMessageAndUntouchedOutput) {
    const std::uint8_t in[165] = {1, 2, 3};
    const encode_refusal cases[] = {
        {1, 300, "Padding isn't supported! (input data: 1)\n"},
        {2, 300, "Padding isn't supported! (input data: 2)\n"},
        {4, 300, "Padding isn't supported! (input data: 4)\n"},
        {5, 300, "Padding isn't supported! (input data: 5)\n"},
        {164, 300, "Padding isn't supported! (input data: 164)\n"},
        // The length rule is tested before the capacity.
        {4, 0, "Padding isn't supported! (input data: 4)\n"},
        {3, 3, "Output buffer is too small!\n"},
        {165, 219, "Output buffer is too small!\n"},
        {165, 0, "Output buffer is too small!\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in_len << " bytes, capacity " << c.capacity);
        std::string out(300, JUNK);
        stream_capture err(stderr);
        EXPECT_EQ(hv_base64_encode(in, c.in_len, out.data(), c.capacity), -1);
        EXPECT_EQ(err.text(), c.message);
        EXPECT_EQ(out, std::string(300, JUNK));
    }
}

TEST(Codec, EncoderFillsExactCapacityWithoutTerminator) {
    std::uint8_t in[165];
    for (std::size_t i = 0; i < sizeof in; ++i)
        in[i] = static_cast<std::uint8_t>(i * 7);
    std::string out(221, JUNK);
    stream_capture err(stderr);
    ASSERT_EQ(hv_base64_encode(in, sizeof in, out.data(), 220), 220);
    EXPECT_EQ(err.text(), "");
    EXPECT_EQ(out[220], JUNK);
    EXPECT_EQ(out.substr(0, 220).find_first_not_of(std::string_view(hv::HV_BASE64_ALPHABET, 64)),
              std::string::npos);
}

// Counts that do not fit the signed 32-bit result are refused before any
// input is read: the input pointer here covers a single byte.
TEST(Codec, CountsBeyondTheResultRangeAreRefusedUnread) {
    const std::uint8_t byte = 0;
    const char text = 'A';
    char out_text = JUNK;
    std::uint8_t out_byte = JUNK;

    const std::size_t encode_len = (std::size_t{INT32_MAX} / 4 + 1) * 3;
    stream_capture err(stderr);
    EXPECT_EQ(hv_base64_encode(&byte, encode_len, &out_text, SIZE_MAX), -1);
    EXPECT_EQ(hv_base64_encode(&byte, SIZE_MAX / 3 * 3, &out_text, SIZE_MAX), -1);
    EXPECT_EQ(err.text(), "Input data is too long! (input data: " + std::to_string(encode_len) +
                              ")\nInput data is too long! (input data: " +
                              std::to_string(SIZE_MAX / 3 * 3) + ")\n");

    EXPECT_EQ(hv_base64_decode(&text, (std::size_t{INT32_MAX} / 3 + 1) * 4, &out_byte, SIZE_MAX), -1);
    EXPECT_EQ(hv_base64_decode(&text, SIZE_MAX / 4 * 4, &out_byte, SIZE_MAX), -1);
    EXPECT_EQ(out_text, JUNK);
    EXPECT_EQ(out_byte, JUNK);
}

TEST(Codec, LargestCountsThatFitAreAccepted) {
    // The capacity check still runs after the range check: with capacity 0 the
    // refusal is the buffer message, proving the length itself was accepted.
    const std::uint8_t byte = 0;
    char out = JUNK;
    stream_capture err(stderr);
    EXPECT_EQ(hv_base64_encode(&byte, std::size_t{INT32_MAX} / 4 * 3, &out, 0), -1);
    EXPECT_EQ(err.text(), "Output buffer is too small!\n");
}

std::string full_record_text() {
    std::uint8_t record[165];
    for (std::size_t i = 0; i < sizeof record; ++i)
        record[i] = static_cast<std::uint8_t>(255 - i);
    std::string text(220, '\0');
    hv_base64_encode(record, sizeof record, text.data(), text.size());
    return text;
}

TEST(Codec, DecoderCapacityIsCheckedBeforeWriting) {
    const std::string text = full_record_text();
    struct {
        std::size_t capacity;
        std::int32_t result;
    } const cases[] = {{165, 165}, {166, 165}, {200, 165}, {164, -1}, {0, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "capacity " << c.capacity);
        std::vector<std::uint8_t> out(200, JUNK);
        ASSERT_EQ(hv_base64_decode(text.data(), text.size(), out.data(), c.capacity), c.result);
        const std::size_t written = c.result < 0 ? 0 : 165;
        for (std::size_t i = 0; i < out.size(); ++i) {
            const std::uint8_t expected =
                i < written ? static_cast<std::uint8_t>(255 - i) : static_cast<std::uint8_t>(JUNK);
            ASSERT_EQ(out[i], expected) << "byte " << i;
        }
    }
}

TEST(Codec, DecoderRefusesLengthsThatAreNotWholeGroups) {
    const std::string text = full_record_text();
    for (const std::size_t len : {1u, 2u, 3u, 5u, 6u, 7u, 217u, 218u, 219u}) {
        std::vector<std::uint8_t> out(165, JUNK);
        EXPECT_EQ(hv_base64_decode(text.data(), len, out.data(), out.size()), -1) << len;
        EXPECT_EQ(out, std::vector<std::uint8_t>(165, JUNK)) << len;
    }
}

// A character outside the alphabet at position p stops decoding: the groups
// before it are written, its own group and everything after are not.
TEST(Codec, DecoderStopsAtCharacterOutsideAlphabet) {
    const char outside[] = {'\0', '=', '-', '_', ' ', '\n', '.', '\x7f', '\x80', '\xc3', '\xff'};
    const std::string good = "Zm9vYmFyYmF6";  // "foobarbaz"
    for (const char bad : outside) {
        for (std::size_t p = 0; p < good.size(); ++p) {
            SCOPED_TRACE(testing::Message() << "byte " << int(static_cast<unsigned char>(bad))
                                            << " at position " << p);
            std::string text = good;
            text[p] = bad;
            std::vector<std::uint8_t> out(9, JUNK);
            ASSERT_EQ(hv_base64_decode(text.data(), text.size(), out.data(), out.size()), -1);
            const std::size_t written = p / 4 * 3;
            const std::string expected = std::string("foobarbaz").substr(0, written) +
                                         std::string(9 - written, JUNK);
            EXPECT_EQ(std::string(out.begin(), out.end()), expected);
        }
    }
}

TEST(Codec, RoundTripsEveryByteValue) {
    std::uint8_t bytes[768];
    for (std::size_t i = 0; i < sizeof bytes; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 37 + i / 256);
    char text[1024];
    std::uint8_t back[768];
    ASSERT_EQ(hv_base64_encode(bytes, sizeof bytes, text, sizeof text), 1024);
    ASSERT_EQ(hv_base64_decode(text, sizeof text, back, sizeof back), 768);
    EXPECT_EQ(std::memcmp(bytes, back, sizeof bytes), 0);
}

}  // namespace
