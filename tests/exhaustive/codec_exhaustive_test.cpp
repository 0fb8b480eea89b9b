// Exhaustive checks of the text codec: every 3-byte group, every 4-character
// text over the alphabet, and every byte outside the alphabet at every
// position of a group and at both ends of the longest license text. The
// expected values are computed from the bit layout (6 bits per character,
// most significant first), not taken from the codec.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "hv_license_utils.h"

namespace {

using hv::HV_BASE64_ALPHABET;

// Filled past what a call may write, with a value no call writes there.
constexpr std::uint8_t GUARD = 0xA5;
constexpr std::size_t GUARD_SIZE = 16;

bool in_alphabet(unsigned char c) {
    return c != '\0' && std::memchr(HV_BASE64_ALPHABET, c, 64) != nullptr;
}

// Sends standard error to /dev/null while it lives: _hvlic_decode reports
// every refusal there, and this file refuses thousands of texts.
class silent_stderr {
public:
    silent_stderr() : saved_(dup(STDERR_FILENO)) {
        const int null_fd = open("/dev/null", O_WRONLY);
        dup2(null_fd, STDERR_FILENO);
        close(null_fd);
    }
    silent_stderr(const silent_stderr&) = delete;
    silent_stderr& operator=(const silent_stderr&) = delete;
    ~silent_stderr() {
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }

private:
    int saved_;
};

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

TEST(CodecExhaustive, EveryThreeByteGroupEncodesToItsFourCharactersAndBack) {
    for (std::uint32_t v = 0; v < 1u << 24; ++v) {
        const auto in = group_bytes(v);
        char text[4 + GUARD_SIZE];
        std::memset(text, GUARD, sizeof text);
        ASSERT_EQ(hv::hv_base64_encode(in.data(), 3, text, 4), 4) << "value " << v;
        ASSERT_EQ(std::memcmp(text, group_text(v).data(), 4), 0) << "value " << v;
        for (std::size_t i = 4; i < sizeof text; ++i)
            ASSERT_EQ(static_cast<std::uint8_t>(text[i]), GUARD) << "value " << v;

        std::uint8_t back[3 + GUARD_SIZE];
        std::memset(back, GUARD, sizeof back);
        ASSERT_EQ(hv::hv_base64_decode(text, 4, back, 3), 3) << "value " << v;
        ASSERT_EQ(std::memcmp(back, in.data(), 3), 0) << "value " << v;
        for (std::size_t i = 3; i < sizeof back; ++i)
            ASSERT_EQ(back[i], GUARD) << "value " << v;
    }
}

// 64^4 texts: the value v spells one text per 24-bit number.
TEST(CodecExhaustive, EveryFourCharacterTextDecodesAndEncodesBackToItself) {
    for (std::uint32_t v = 0; v < 1u << 24; ++v) {
        const auto text = group_text(v);
        std::uint8_t bytes[3 + GUARD_SIZE];
        std::memset(bytes, GUARD, sizeof bytes);
        ASSERT_EQ(hv::hv_base64_decode(text.data(), 4, bytes, sizeof bytes), 3) << "value " << v;
        ASSERT_EQ(std::memcmp(bytes, group_bytes(v).data(), 3), 0) << "value " << v;
        for (std::size_t i = 3; i < sizeof bytes; ++i)
            ASSERT_EQ(bytes[i], GUARD) << "value " << v;

        char again[4];
        ASSERT_EQ(hv::hv_base64_encode(bytes, 3, again, sizeof again), 4) << "value " << v;
        ASSERT_EQ(std::memcmp(again, text.data(), 4), 0) << "value " << v;
    }
}

// In a two-group text, a bad character in the first group leaves the output
// untouched; one in the second leaves exactly the first group's 3 bytes.
TEST(CodecExhaustive, EveryByteOutsideTheAlphabetIsRefusedAtEachPositionOfAGroup) {
    const char valid[] = "TWFuIGlz";  // 'M' 'a' 'n' ' ' 'i' 's'
    for (int c = 0; c < 256; ++c) {
        if (in_alphabet(static_cast<unsigned char>(c)))
            continue;
        for (std::size_t pos = 0; pos < 8; ++pos) {
            char text[8];
            std::memcpy(text, valid, sizeof text);
            text[pos] = static_cast<char>(c);
            std::uint8_t out[6 + GUARD_SIZE];
            std::memset(out, GUARD, sizeof out);
            ASSERT_EQ(hv::hv_base64_decode(text, sizeof text, out, 6), -1)
                << "byte " << c << " at " << pos;
            const std::size_t written = pos / 4 * 3;
            EXPECT_EQ(std::memcmp(out, "Man", written), 0) << "byte " << c << " at " << pos;
            for (std::size_t i = written; i < sizeof out; ++i)
                ASSERT_EQ(out[i], GUARD) << "byte " << c << " at " << pos << ", output byte " << i;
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
    const silent_stderr quiet;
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
            EXPECT_EQ(std::memcmp(out, record_.data(), written), 0) << "byte " << c << " at " << pos;
            for (std::size_t i = written; i < sizeof out; ++i)
                ASSERT_EQ(out[i], GUARD) << "byte " << c << " at " << pos << ", output byte " << i;

            // A NUL ends the C string early, so the record-level routine sees
            // a shorter text; every other byte reaches the decoder.
            if (c == 0)
                continue;
            hv::hv_license_t license;
            std::memset(&license, GUARD, sizeof license);
            ASSERT_EQ(hv::_hvlic_decode(text.data(), &license), 1) << "byte " << c << " at " << pos;
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(&license);
            EXPECT_EQ(std::memcmp(bytes, record_.data(), written), 0) << "byte " << c << " at " << pos;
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
    const silent_stderr quiet;  // the encoder names each refused length
    for (std::size_t len = 0; len <= sizeof in; ++len) {
        std::uint8_t out[sizeof in + GUARD_SIZE];
        std::memset(out, GUARD, sizeof out);
        const std::int32_t encoded =
            hv::hv_base64_encode(in, len, reinterpret_cast<char*>(out), sizeof out);
        const std::int32_t decoded =
            hv::hv_base64_decode(reinterpret_cast<const char*>(in), len, out, sizeof out);
        if (len % 3 != 0)
            EXPECT_EQ(encoded, -1) << "length " << len;
        if (len % 4 != 0)
            EXPECT_EQ(decoded, -1) << "length " << len;
        if (len % 3 != 0 && len % 4 != 0)
            for (const std::uint8_t b : out)
                ASSERT_EQ(b, GUARD) << "length " << len;
    }
}

// Counts that do not fit the 32-bit result are refused from the length alone:
// the one-byte buffers show, under AddressSanitizer, that nothing is read.
TEST(CodecExhaustive, CountsBeyondThe32BitResultAreRefusedWithoutReading) {
    const silent_stderr quiet;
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
