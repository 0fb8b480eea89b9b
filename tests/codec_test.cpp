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

// A caller's buffers: the output's capacity is exactly the count, with guard
// bytes after it; the input's storage goes on past the given length with
// more bytes or more alphabet characters. A step that reads or writes too far
// then changes a guard byte or the result, with or without a sanitizer.
constexpr std::size_t GUARD_SIZE = 16;
constexpr std::string_view MORE_TEXT = "QUJDREVGR0hJSktM";  // 16 alphabet characters

TEST(Codec, KnownPairsEncodeAndDecode) {
    for (const auto& pair : KNOWN_PAIRS) {
        SCOPED_TRACE(std::string(pair.text));
        auto in = bytes_of(pair.bytes);
        in.resize(in.size() + 12, 0x5C);  // storage past the given length

        std::string text(pair.text.size() + GUARD_SIZE, JUNK);
        ASSERT_EQ(hv_base64_encode(in.data(), pair.bytes.size(), text.data(), pair.text.size()),
                  static_cast<std::int32_t>(pair.text.size()));
        EXPECT_EQ(text.substr(0, pair.text.size()), pair.text);
        EXPECT_EQ(text.substr(pair.text.size()), std::string(GUARD_SIZE, JUNK));

        const std::string stored = std::string(pair.text) + std::string(MORE_TEXT);
        std::vector<std::uint8_t> out(pair.bytes.size() + GUARD_SIZE, JUNK);
        ASSERT_EQ(hv_base64_decode(stored.data(), pair.text.size(), out.data(), pair.bytes.size()),
                  static_cast<std::int32_t>(pair.bytes.size()));
        EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(out.data()), pair.bytes.size()),
                  pair.bytes);
        EXPECT_EQ(std::vector(out.end() - GUARD_SIZE, out.end()),
                  std::vector<std::uint8_t>(GUARD_SIZE, JUNK));
    }
}

// The text of in[0, len) from the bit layout: 6 bits per character, high first.
std::string layout_text(const std::uint8_t* in, std::size_t len) {
    std::string text;
    for (std::size_t i = 0; i + 3 <= len; i += 3) {
        const std::uint32_t v =
            std::uint32_t{in[i]} << 16 | std::uint32_t{in[i + 1]} << 8 | in[i + 2];
        for (const int shift : {18, 12, 6, 0})
            text += hv::HV_BASE64_ALPHABET[v >> shift & 63];
    }
    return text;
}

// Every way a length splits into steps of four groups and single groups, up
// to a whole record, through the guarded buffers above.
TEST(Codec, ExactCapacityAndLongerStorageAtEveryGroupCount) {
    for (const std::size_t groups : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 12u, 55u}) {
        SCOPED_TRACE(testing::Message() << groups << " groups");
        const std::size_t n_bytes = 3 * groups, n_text = 4 * groups;
        std::vector<std::uint8_t> in(n_bytes + 12);
        for (std::size_t i = 0; i < in.size(); ++i)
            in[i] = static_cast<std::uint8_t>(i * 37 + 5);
        const std::string expected = layout_text(in.data(), n_bytes);

        std::string text(n_text + GUARD_SIZE, JUNK);
        ASSERT_EQ(hv_base64_encode(in.data(), n_bytes, text.data(), n_text),
                  static_cast<std::int32_t>(n_text));
        EXPECT_EQ(text, expected + std::string(GUARD_SIZE, JUNK));

        const std::string stored = expected + std::string(MORE_TEXT);
        std::vector<std::uint8_t> out(n_bytes + GUARD_SIZE, JUNK);
        ASSERT_EQ(hv_base64_decode(stored.data(), n_text, out.data(), n_bytes),
                  static_cast<std::int32_t>(n_bytes));
        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], i < n_bytes ? in[i] : static_cast<std::uint8_t>(JUNK))
                << "byte " << i;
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

    EXPECT_EQ(hv_base64_decode(&text, (std::size_t{INT32_MAX} / 3 + 1) * 4, &out_byte, SIZE_MAX),
              -1);
    EXPECT_EQ(hv_base64_decode(&text, SIZE_MAX / 4 * 4, &out_byte, SIZE_MAX), -1);
    EXPECT_EQ(out_text, JUNK);
    EXPECT_EQ(out_byte, JUNK);
}

// The decoder's count limit, seen from a caller that passes a length far past
// its text: 32 alphabet characters, then characters outside the alphabet.
// With the largest length whose count fits, decoding starts and stops at the
// first outside character, having written the 24 bytes before it; one group
// more and the length alone is refused, nothing written.
TEST(Codec, DecoderRefusesCountsBeyondTheResultRangeBeforeWriting) {
    char text[48] = {};
    std::memcpy(text, hv::HV_BASE64_ALPHABET, 32);
    // The last known pair is the whole alphabet and its bytes.
    const std::string_view decoded = std::end(KNOWN_PAIRS)[-1].bytes.substr(0, 24);
    constexpr std::size_t GROUPS_MAX = std::size_t{INT32_MAX} / 3;
    struct {
        std::size_t length;
        std::size_t written;
    } const cases[] = {
        {GROUPS_MAX * 4, 24},
        {(GROUPS_MAX + 1) * 4, 0},
        {SIZE_MAX / 4 * 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "length " << c.length);
        std::uint8_t out[24 + GUARD_SIZE];
        std::memset(out, JUNK, sizeof out);
        EXPECT_EQ(hv_base64_decode(text, c.length, out, SIZE_MAX), -1);
        for (std::size_t i = 0; i < sizeof out; ++i)
            ASSERT_EQ(out[i], i < c.written ? static_cast<std::uint8_t>(decoded[i])
                                            : static_cast<std::uint8_t>(JUNK))
                << "byte " << i;
    }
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
            const std::string expected =
                std::string("foobarbaz").substr(0, written) + std::string(9 - written, JUNK);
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
