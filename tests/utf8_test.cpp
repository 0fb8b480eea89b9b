// The UTF-8 check (RFC 3629) that decides whether a text field is written as
// a JSON string or as hex: every class of lead byte with the first and last
// second byte that it allows and one past each, then the later bytes.
#include <cstddef>
#include <string>

#include <gtest/gtest.h>

#include "hvlic.h"
#include "utf8.h"

namespace {

struct lead_class {
    unsigned char first_lead;
    unsigned char last_lead;
    std::size_t size;
    unsigned char low;  // the second byte's range
    unsigned char high;
};

// Table 3-7 of the Unicode standard.
constexpr lead_class LEADS[] = {
    {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF}, {0xE1, 0xEC, 3, 0x80, 0xBF},
    {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF}, {0xF0, 0xF0, 4, 0x90, 0xBF},
    {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
};

std::string sequence(unsigned char lead, unsigned char second, std::size_t size,
                     unsigned char rest = 0x80) {
    std::string s(1, static_cast<char>(lead));
    s += static_cast<char>(second);
    s.append(size - 2, static_cast<char>(rest));
    return s;
}

// The UTF-8 bytes at the start of before and then s, as the C interface
// measures them.
std::size_t prefix_of(const char* before, const std::string& s) {
    std::string text = before;
    text += s;
    return hvlic_utf8_prefix(text.data(), text.size());
}

std::size_t size_of(const std::string& s) {
    return utf8_sequence_size(reinterpret_cast<const unsigned char*>(s.data()), s.size());
}

TEST(Utf8, EachLeadClassWithItsSecondBytesEdges) {
    for (const auto& c : LEADS) {
        for (const unsigned char lead : {c.first_lead, c.last_lead}) {
            SCOPED_TRACE(testing::Message() << "lead " << std::hex << int{lead});
            for (const unsigned char second : {c.low, c.high}) {
                const std::string valid = sequence(lead, second, c.size);
                EXPECT_EQ(size_of(valid), c.size) << std::hex << int{second};
                EXPECT_TRUE(is_utf8("A" + valid + "A"));
                EXPECT_EQ(prefix_of("A", valid + "A"), c.size + 2);
                // Cut short by one byte, it is none.
                EXPECT_EQ(size_of(valid.substr(0, c.size - 1)), 0u);
                EXPECT_FALSE(is_utf8(valid.substr(0, c.size - 1)));
                EXPECT_EQ(prefix_of("A", valid.substr(0, c.size - 1)), 1u);
            }
            for (const int second : {c.low - 1, c.high + 1}) {
                const std::string past = sequence(lead, static_cast<unsigned char>(second), c.size);
                EXPECT_EQ(size_of(past), 0u) << std::hex << second;
                EXPECT_FALSE(is_utf8(past)) << std::hex << second;
                EXPECT_EQ(prefix_of("AB", past), 2u) << std::hex << second;
            }
            // Every byte after the second is a continuation, 80 to BF.
            for (const int rest : {0x7F, 0xC0}) {
                if (c.size == 2)
                    continue;
                EXPECT_EQ(size_of(sequence(lead, c.low, c.size, static_cast<unsigned char>(rest))),
                          0u)
                    << std::hex << rest;
            }
            EXPECT_EQ(size_of(sequence(lead, c.low, c.size, 0xBF)), c.size);
        }
    }
}

TEST(Utf8, BytesThatNeverLead) {
    // Continuations, the overlong leads C0 and C1, and F5 to FF (past U+10FFFF).
    for (const int lead : {0x80, 0xBF, 0xC0, 0xC1, 0xF5, 0xF7, 0xF8, 0xFE, 0xFF}) {
        const std::string s = sequence(static_cast<unsigned char>(lead), 0x80, 4);
        EXPECT_EQ(size_of(s), 0u) << std::hex << lead;
        EXPECT_FALSE(is_utf8(s)) << std::hex << lead;
    }
    EXPECT_EQ(size_of(std::string(1, '\x7F')), 1u);
    EXPECT_EQ(size_of(std::string(1, '\0')), 1u);
    EXPECT_EQ(size_of(""), 0u);
    EXPECT_TRUE(is_utf8(""));
    EXPECT_EQ(prefix_of("", ""), 0u);
    EXPECT_EQ(hvlic_utf8_prefix(nullptr, 5), 0u);
}

TEST(Utf8, KnownCharactersAtTheEdges) {
    struct known {
        const char* bytes;
        bool valid;
    };
    const known cases[] = {
        {"\xF1\x80\x80\x80", true},   // U+40000, the first of lead F1
        {"\xF3\xBF\xBF\xBF", true},   // U+FFFFF, the last of lead F3
        {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF, the last code point
        {"\xF4\x90\x80\x80", false},  // U+110000
        {"\xED\x9F\xBF", true},       // U+D7FF, before the surrogates
        {"\xED\xA0\x80", false},      // U+D800, a surrogate
        {"\xE0\x9F\xBF", false},      // U+07FF written long
        {"\xF0\x8F\xBF\xBF", false},  // U+FFFF written long
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_utf8(c.bytes), c.valid) << c.bytes;
}

}  // namespace
