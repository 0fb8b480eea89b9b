// Exhaustive checks of the text codec: every 3-byte group, every 4-character
// text over the alphabet, each alone and at every place of a run of four
// groups, and every byte outside the alphabet at every position of a
// five-group text and at both ends of the longest license text. The
// expected values are computed from the bit layout (6 bits per character,
// most significant first), not taken from the codec.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "hv_license_utils.h"
#include "stream_capture.h"

namespace {

using hv::HV_BASE64_ALPHABET;

// Fills the bytes past what a call may write: a write there shows (unless
// it stores this very value), and AddressSanitizer catches one past the array.
constexpr std::uint8_t GUARD = 0xA5;
constexpr std::size_t GUARD_SIZE = 16;

// True when buffer[from, size) still holds GUARD in every byte.
bool guard_intact(const void* buffer, std::size_t from, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    for (std::size_t i = from; i < size; ++i)
        if (bytes[i] != GUARD)
            return false;
    return true;
}

bool in_alphabet(unsigned char c) {
    return c != '\0' && std::memchr(HV_BASE64_ALPHABET, c, 64) != nullptr;
}

// The text of value v (24 bits): four characters, 6 bits each, high bits first.
std::array<char, 4> group_text(std::uint32_t v) {
    return {HV_BASE64_ALPHABET[v >> 18 & 63], HV_BASE64_ALPHABET[v >> 12 & 63],
            HV_BASE64_ALPHABET[v >> 6 & 63], HV_BASE64_ALPHABET[v & 63]};
}

std::array<std::uint8_t, 3> group_bytes(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v)};
}

TEST(CodecExhaustive, AlphabetIsSixtyFourDistinctVisibleCharacters) {
    for (int i = 0; i < 64; ++i) {
        const auto c = static_cast<unsigned char>(HV_BASE64_ALPHABET[i]);
        EXPECT_TRUE(c > ' ' && c < 0x7F) << "index " << i;
        EXPECT_EQ(std::memchr(HV_BASE64_ALPHABET, c, 64), &HV_BASE64_ALPHABET[i]) << "index " << i;
    }
}

// The codec may take several groups per step, so each value is also checked
// at every place of a run of four groups: place k holds v ^ MASKS[k], and as
// v runs through all 2^24 values, so does every place.
constexpr std::array<std::uint32_t, 4> MASKS = {0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF};
constexpr std::size_t RUN = MASKS.size();

TEST(CodecExhaustive, EveryThreeByteGroupEncodesToItsFourCharactersAndBack) {
    for (std::uint32_t v = 0; v < 1u << 24; ++v) {
        std::uint8_t in[3 * RUN];
        char expected[4 * RUN];
        for (std::size_t k = 0; k < RUN; ++k) {
            std::memcpy(in + 3 * k, group_bytes(v ^ MASKS[k]).data(), 3);
            std::memcpy(expected + 4 * k, group_text(v ^ MASKS[k]).data(), 4);
        }
        // One group alone, then the run of four.
        for (const std::size_t groups : {std::size_t{1}, RUN}) {
            char text[4 * RUN + GUARD_SIZE];
            std::memset(text, GUARD, sizeof text);
            ASSERT_EQ(hv::hv_base64_encode(in, 3 * groups, text, 4 * groups),
                      static_cast<std::int32_t>(4 * groups))
                << "value " << v;
            ASSERT_EQ(std::memcmp(text, expected, 4 * groups), 0) << "value " << v;
            ASSERT_TRUE(guard_intact(text, 4 * groups, sizeof text)) << "value " << v;

            std::uint8_t back[3 * RUN + GUARD_SIZE];
            std::memset(back, GUARD, sizeof back);
            ASSERT_EQ(hv::hv_base64_decode(text, 4 * groups, back, 3 * groups),
                      static_cast<std::int32_t>(3 * groups))
                << "value " << v;
            ASSERT_EQ(std::memcmp(back, in, 3 * groups), 0) << "value " << v;
            ASSERT_TRUE(guard_intact(back, 3 * groups, sizeof back)) << "value " << v;
        }
    }
}

// 64^4 texts: the value v spells one text per 24-bit number.
TEST(CodecExhaustive, EveryFourCharacterTextDecodesAndEncodesBackToItself) {
    for (std::uint32_t v = 0; v < 1u << 24; ++v) {
        char text[4 * RUN];
        std::uint8_t expected[3 * RUN];
        for (std::size_t k = 0; k < RUN; ++k) {
            std::memcpy(text + 4 * k, group_text(v ^ MASKS[k]).data(), 4);
            std::memcpy(expected + 3 * k, group_bytes(v ^ MASKS[k]).data(), 3);
        }
        for (const std::size_t groups : {std::size_t{1}, RUN}) {
            std::uint8_t bytes[3 * RUN + GUARD_SIZE];
            std::memset(bytes, GUARD, sizeof bytes);
            ASSERT_EQ(hv::hv_base64_decode(text, 4 * groups, bytes, sizeof bytes),
                      static_cast<std::int32_t>(3 * groups))
                << "value " << v;
            ASSERT_EQ(std::memcmp(bytes, expected, 3 * groups), 0) << "value " << v;
            ASSERT_TRUE(guard_intact(bytes, 3 * groups, sizeof bytes)) << "value " << v;

            char again[4 * RUN];
            ASSERT_EQ(hv::hv_base64_encode(bytes, 3 * groups, again, sizeof again),
                      static_cast<std::int32_t>(4 * groups))
                << "value " << v;
            ASSERT_EQ(std::memcmp(again, text, 4 * groups), 0) << "value " << v;
        }
    }
}

// A text of five groups (a run of four and one more): a bad character at
// position p leaves exactly the complete groups before it, 3 * (p / 4) bytes,
// and nothing after them.
TEST(CodecExhaustive, EveryByteOutsideTheAlphabetIsRefusedAtEachPositionOfAGroup) {
    constexpr std::size_t len = 4 * (RUN + 1);
    std::uint8_t record[3 * (RUN + 1)];
    for (std::size_t i = 0; i < sizeof record; ++i)
        record[i] = static_cast<std::uint8_t>(i * 37 + 11);
    char valid[len];
    ASSERT_EQ(hv::hv_base64_encode(record, sizeof record, valid, len),
              static_cast<std::int32_t>(len));

    for (int c = 0; c < 256; ++c) {
        if (in_alphabet(static_cast<unsigned char>(c)))
            continue;
        for (std::size_t pos = 0; pos < len; ++pos) {
            char text[len];
            std::memcpy(text, valid, len);
            text[pos] = static_cast<char>(c);
            std::uint8_t out[sizeof record + GUARD_SIZE];
            std::memset(out, GUARD, sizeof out);
            ASSERT_EQ(hv::hv_base64_decode(text, len, out, sizeof record), -1)
                << "byte " << c << " at " << pos;
            const std::size_t written = pos / 4 * 3;
            EXPECT_EQ(std::memcmp(out, record, written), 0) << "byte " << c << " at " << pos;
            ASSERT_TRUE(guard_intact(out, written, sizeof out)) << "byte " << c << " at " << pos;
        }
    }
}

class LongestText : public ::testing::Test {
protected:
    void SetUp() override {
        for (std::size_t i = 0; i < record_.size(); ++i)
            record_[i] = static_cast<std::uint8_t>(i * 7 + 1);
        ASSERT_EQ(hv::hv_base64_encode(record_.data(), record_.size(), text_.data(), 220), 220);
    }

    std::array<std::uint8_t, hv::HV_LICENSE_SIZE> record_{};
    std::array<char, hv::HV_LICENSE_TEXT_MAX + 1> text_{};  // NUL-terminated
};

TEST_F(LongestText, EveryByteOutsideTheAlphabetIsRefusedAtTheFirstAndLastPosition) {
    stream_capture quiet(stderr);  // the decode report of every refusal
    for (int c = 0; c < 256; ++c) {
        if (in_alphabet(static_cast<unsigned char>(c)))
            continue;
        for (const std::size_t pos : {std::size_t{0}, hv::HV_LICENSE_TEXT_MAX - 1}) {
            auto text = text_;
            text[pos] = static_cast<char>(c);
            const std::size_t written = pos / 4 * 3;

            std::uint8_t out[hv::HV_LICENSE_SIZE + GUARD_SIZE];
            std::memset(out, GUARD, sizeof out);
            ASSERT_EQ(hv::hv_base64_decode(text.data(), hv::HV_LICENSE_TEXT_MAX, out,
                                           hv::HV_LICENSE_SIZE),
                      -1)
                << "byte " << c << " at " << pos;
            EXPECT_EQ(std::memcmp(out, record_.data(), written), 0)
                << "byte " << c << " at " << pos;
            ASSERT_TRUE(guard_intact(out, written, sizeof out)) << "byte " << c << " at " << pos;

            // A NUL ends the C string early, so the record-level routine sees
            // a shorter text; every other byte reaches the decoder.
            if (c == 0)
                continue;
            hv::hv_license_t license;
            std::memset(&license, GUARD, sizeof license);
            ASSERT_EQ(hv::_hvlic_decode(text.data(), &license), 1) << "byte " << c << " at " << pos;
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(&license);
            EXPECT_EQ(std::memcmp(bytes, record_.data(), written), 0)
                << "byte " << c << " at " << pos;
            for (std::size_t i = written; i < hv::HV_LICENSE_SIZE; ++i)
                ASSERT_EQ(bytes[i], 0) << "byte " << c << " at " << pos << ", record byte " << i;
        }
    }
}

// Every length that is not a whole number of groups is refused before any
// byte is read or written.
TEST(CodecExhaustive, EveryPartialGroupLengthIsRefusedUntouched) {
    std::uint8_t in[hv::HV_LICENSE_TEXT_MAX + 4];
    std::memset(in, 'A', sizeof in);
    stream_capture quiet(stderr);  // the encoder names each refused length
    for (std::size_t len = 0; len <= sizeof in; ++len) {
        std::uint8_t out[sizeof in + GUARD_SIZE];
        std::memset(out, GUARD, sizeof out);
        const std::int32_t encoded =
            hv::hv_base64_encode(in, len, reinterpret_cast<char*>(out), sizeof out);
        const std::int32_t decoded =
            hv::hv_base64_decode(reinterpret_cast<const char*>(in), len, out, sizeof out);
        if (len % 3 != 0) {
            EXPECT_EQ(encoded, -1) << "length " << len;
        }
        if (len % 4 != 0) {
            EXPECT_EQ(decoded, -1) << "length " << len;
        }
        if (len % 3 != 0 && len % 4 != 0) {
            ASSERT_TRUE(guard_intact(out, 0, sizeof out)) << "length " << len;
        }
    }
}

// Counts that do not fit the 32-bit result are refused from the length alone:
// the one-byte buffers show, under AddressSanitizer, that nothing is read.
TEST(CodecExhaustive, CountsBeyondThe32BitResultAreRefusedWithoutReading) {
    stream_capture quiet(stderr);  // the encoder names the refused length
    std::uint8_t byte = 0;
    char character = 'A';
    constexpr std::size_t groups_max_encode = INT32_MAX / 4;
    constexpr std::size_t groups_max_decode = INT32_MAX / 3;
    EXPECT_EQ(hv::hv_base64_encode(&byte, (groups_max_encode + 1) * 3, &character, 1), -1);
    EXPECT_EQ(hv::hv_base64_decode(&character, (groups_max_decode + 1) * 4, &byte, 1), -1);
    // The largest counts that fit are refused by the capacity instead.
    EXPECT_EQ(hv::hv_base64_encode(&byte, groups_max_encode * 3, &character, 1), -1);
    EXPECT_EQ(hv::hv_base64_decode(&character, groups_max_decode * 4, &byte, 1), -1);
    EXPECT_EQ(byte, 0);
    EXPECT_EQ(character, 'A');
}

}  // namespace
