// The C interface against the C++ routines it stands on: the same verdicts,
// records and forms, on the same edge texts. Output buffers sit between guard
// bytes, so a write past a capacity shows.
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hv_license_utils.h"
#include "hvlic.h"
#include "license_fixture.h"
#include "license_text_cases.h"
#include "stream_capture.h"

namespace {

using fixture::record_bytes;

// The fill for guard stretches and for buffers that must stay untouched; any write that changes a
// byte shows against it.
constexpr unsigned char GUARD = 0xA5;
constexpr std::size_t GUARD_SIZE = 16;

// A buffer of `size` bytes between two guard stretches, all pre-filled.
class guarded {
public:
    // The guard stretch sits on both sides, and data() points past the first one.
    explicit guarded(std::size_t size) : bytes_(size + 2 * GUARD_SIZE, GUARD) {}
    char* data() { return reinterpret_cast<char*>(bytes_.data() + GUARD_SIZE); }
    std::size_t size() const { return bytes_.size() - 2 * GUARD_SIZE; }
    // True when no byte from `from` on (guards included) has changed.
    bool untouched_from(std::size_t from) const {
        // Checks from `from` through the trailing guard, then the leading guard; bytes of the
        // buffer before `from` are not checked.
        for (std::size_t i = GUARD_SIZE + from; i < bytes_.size(); ++i)
            if (bytes_[i] != GUARD)
                return false;
        for (std::size_t i = 0; i < GUARD_SIZE; ++i)
            if (bytes_[i] != GUARD)
                return false;
        return true;
    }

private:
    std::vector<unsigned char> bytes_;
};

hvlic_verdict c_verdict(hv::hv_text_verdict verdict) {
    // Maps by integer value, so the test relies on the C and C++ verdict enums sharing their
    // numbering.
    return static_cast<hvlic_verdict>(static_cast<int>(verdict));
}

// hvlic_decode and _hvlic_decode_text agree on the verdict, the position and
// every byte of the record.
void expect_decode_agrees(const std::string& text) {
    hv::hv_license_t expected;
    // Both records start with the same 0x5A fill, so bytes that neither routine writes still
    // compare equal in the whole-record memcmp.
    std::memset(&expected, 0x5A, sizeof expected);
    const hv::hv_text_check check = hv::_hvlic_decode_text(text.data(), text.size(), expected);

    hvlic_record record;
    std::memset(&record, 0x5A, sizeof record);
    // A value no routine would return, so an unwritten position shows.
    std::size_t position = 12345;
    EXPECT_EQ(hvlic_decode(text.data(), text.size(), &record, &position), c_verdict(check.verdict));
    EXPECT_EQ(position, check.position);
    EXPECT_EQ(std::memcmp(record.bytes, &expected, HVLIC_RECORD_SIZE), 0);
    // A null position changes nothing else.
    hvlic_record again;
    EXPECT_EQ(hvlic_decode(text.data(), text.size(), &again, nullptr), c_verdict(check.verdict));
    EXPECT_EQ(std::memcmp(again.bytes, record.bytes, HVLIC_RECORD_SIZE), 0);
}

TEST(CDecode, EdgeTextsAgreeWithTheCppRoutine) {
    for (const auto& c : fixture::TEXT_CASES) {
        SCOPED_TRACE(c.name);
        expect_decode_agrees(c.text);
        hvlic_record record;
        std::size_t position = 99;
        EXPECT_EQ(hvlic_decode(c.text.data(), c.text.size(), &record, &position),
                  c_verdict(c.verdict));
        EXPECT_EQ(position, c.position);
    }
}

TEST(CDecode, EveryLengthAndEveryRefusedPositionAgree) {
    // Two full texts joined, so the lengths run past a single text's size and take in both short
    // and overlong inputs.
    const std::string long_text = fixture::FULL + fixture::FULL;
    for (std::size_t len = 0; len <= 232; ++len) {
        SCOPED_TRACE(testing::Message() << len << " characters");
        expect_decode_agrees(long_text.substr(0, len));
    }
    for (std::size_t p = 0; p < fixture::FULL.size(); ++p) {
        SCOPED_TRACE(testing::Message() << "refused at " << p);
        std::string text = fixture::FULL;
        // A byte outside the alphabet at each position in turn, so every refusal position is
        // compared.
        text[p] = '\x80';
        expect_decode_agrees(text);
    }
}

TEST(CDecode, NullArgumentsTouchNothing) {
    hvlic_record record;
    // The record is guarded, so each refused call below must leave every byte of it and the
    // position unchanged.
    std::memset(&record, GUARD, sizeof record);
    const hvlic_record before = record;
    std::size_t position = 7;
    const std::string text = fixture::FULL;
    struct {
        const char* name;
        const char* text;
        std::size_t length;
        hvlic_record* record;
    } const cases[] = {
        {"null record", text.data(), text.size(), nullptr},
        {"null text with a length", nullptr, 4, &record},
        {"both null", nullptr, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hvlic_decode(c.text, c.length, c.record, &position), HVLIC_INVALID_ARGUMENT);
        EXPECT_EQ(position, 7u);
        EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
    }
    // A null text of length 0 is the empty text: refused, record cleared.
    EXPECT_EQ(hvlic_decode(nullptr, 0, &record, &position), HVLIC_EMPTY);
    // The empty text is refused at position 0, and its record's first byte is zero.
    EXPECT_EQ(position, 0u);
    EXPECT_EQ(record.bytes[0], 0);
}

// The C++ routine prints a form to stdout; the captured text is what hvlic_format must produce.
std::string shown(const hv::hv_license_t& license, std::int32_t form) {
    stream_capture out(stdout);
    (void)hv::_hvlic_show(license, form);
    return out.text();
}

// Records whose forms differ in every way the forms can: numbers at their
// widest, text fields full, empty or holding raw bytes.
std::vector<record_bytes> form_records() {
    // The typical record and an all-zero record, which has empty text fields and zero numbers.
    std::vector<record_bytes> records{fixture::typical(), record_bytes{}};
    record_bytes widest;
    // Each field holds its largest value: 255 in the one-byte fields, 0x80000000 in the four-byte
    // ones (read back as INT32_MIN), UINT64_MAX in the times, and text fields filled to their full
    // width without a NUL.
    widest.put_le(fixture::CATEGORY, 1, 255)
        .put_le(fixture::TYPE, 1, 255)
        .put_text(fixture::SN, std::string(32, 'S'))
        .put_le(fixture::RESOURCE_UNIT, 4, 0x80000000)
        .put_le(fixture::AVAILABLE_UNIT, 4, 0x80000000)
        .put_le(fixture::START_TIME, 8, UINT64_MAX)
        .put_le(fixture::END_TIME, 8, UINT64_MAX)
        .put_text(fixture::PACKAGE_KEY, std::string(43, 'K'));
    records.push_back(widest);
    record_bytes raw;
    // Quotes, a backslash, markup characters, a control byte, a tab, a non-UTF-8 byte and a
    // terminal escape sequence: bytes that a form may have to escape.
    raw.put_text(fixture::SN, "a \"q\" \\ <&> \x01\t\xff")
        .put_text(fixture::PACKAGE_KEY, "\x1b[31m");
    records.push_back(raw);
    return records;
}

// Values outside the three named forms, including the int extremes, are also checked against what
// the C++ routine prints for them.
constexpr int FORMS[] = {INT_MIN,         -1, HVLIC_FORM_PLAIN, HVLIC_FORM_XML,
                         HVLIC_FORM_JSON, 3,  INT_MAX};

TEST(CFormat, EveryFormIsWhatHvlicPrints) {
    for (const record_bytes& r : form_records()) {
        hvlic_record record;
        std::memcpy(record.bytes, r.b, HVLIC_RECORD_SIZE);
        for (int form : FORMS) {
            SCOPED_TRACE(testing::Message() << "form " << form);
            const std::string expected = shown(r.as_license(), form);
            // The formatted text plus its NUL must fit in HVLIC_FORM_MAX.
            ASSERT_LT(expected.size(), std::size_t{HVLIC_FORM_MAX});
            // With no buffer, the call only reports the length the text needs.
            EXPECT_EQ(hvlic_format(&record, form, nullptr, 0), expected.size());

            // Exactly room for the text and its NUL; the guards after them must stay unchanged.
            guarded fits(expected.size() + 1);
            EXPECT_EQ(hvlic_format(&record, form, fits.data(), fits.size()), expected.size());
            EXPECT_EQ(std::string(fits.data(), expected.size()), expected);
            EXPECT_EQ(fits.data()[expected.size()], '\0');
            EXPECT_TRUE(fits.untouched_from(expected.size() + 1));

            // One byte short of the NUL: nothing at all is written.
            guarded short_by_one(expected.size());
            EXPECT_EQ(hvlic_format(&record, form, short_by_one.data(), short_by_one.size()),
                      expected.size());
            EXPECT_TRUE(short_by_one.untouched_from(0));
        }
    }
}

TEST(CFormat, NullRecordGivesNothing) {
    guarded out(HVLIC_FORM_MAX);
    // A null record gives length 0 and writes nothing, not even a NUL.
    EXPECT_EQ(hvlic_format(nullptr, HVLIC_FORM_JSON, out.data(), out.size()), 0u);
    EXPECT_TRUE(out.untouched_from(0));
}

hvlic_fields read(const record_bytes& r) {
    hvlic_record record;
    std::memcpy(record.bytes, r.b, HVLIC_RECORD_SIZE);
    hvlic_fields fields;
    // Filled with guard bytes, so any field that hvlic_read_fields leaves unset would show as a
    // mismatch.
    std::memset(&fields, GUARD, sizeof fields);
    EXPECT_EQ(hvlic_read_fields(&record, &fields), 0);
    return fields;
}

TEST(CReadFields, NumbersAndTexts) {
    const hvlic_fields typical = read(fixture::typical());
    EXPECT_EQ(typical.category, 7);
    EXPECT_EQ(typical.type, 9);
    EXPECT_STREQ(typical.sn, "SN-0042");
    EXPECT_EQ(typical.resource_unit, 100);
    EXPECT_EQ(typical.available_unit, 42);
    EXPECT_EQ(typical.start_time, 1700000000u);
    EXPECT_EQ(typical.end_time, 1800000000u);
    EXPECT_STREQ(typical.package_key, "KEY-ALPHA");

    // Index 2 of form_records is the widest record.
    const hvlic_fields widest = read(form_records()[2]);
    EXPECT_EQ(widest.category, 255);
    EXPECT_EQ(widest.resource_unit, INT32_MIN);
    EXPECT_EQ(widest.start_time, UINT64_MAX);
    EXPECT_EQ(std::string(widest.sn), std::string(32, 'S'));
    EXPECT_EQ(std::string(widest.package_key), std::string(43, 'K'));
}

// A text field's text ends at its first NUL; what follows is not carried, and
// the rest of the array is zero, not left over.
TEST(CReadFields, TextEndsAtFirstNul) {
    // k runs to 32 so that, for sn, the case with no NUL in its 32 bytes is covered as well.
    for (std::size_t k = 0; k <= 32; ++k) {
        SCOPED_TRACE(testing::Message() << "first NUL at " << k);
        record_bytes r;
        r.put_text(fixture::SN, std::string(32, 's'));
        if (k < 32)
            r.b[fixture::SN + k] = '\0';
        r.put_text(fixture::PACKAGE_KEY, std::string(43, 'k'));
        r.b[fixture::PACKAGE_KEY + k] = '\0';
        const hvlic_fields f = read(r);
        // Expected for sn: k characters, then zeros to the end of its 33-byte array. For example,
        // k = 5 gives "sssss" and 28 NULs.
        EXPECT_EQ(std::string(f.sn, sizeof f.sn), std::string(k, 's') + std::string(33 - k, '\0'));
        EXPECT_EQ(std::string(f.package_key, sizeof f.package_key),
                  std::string(k, 'k') + std::string(44 - k, '\0'));
    }
}

TEST(CReadFields, NullPointers) {
    hvlic_record record{};
    hvlic_fields fields;
    std::memset(&fields, GUARD, sizeof fields);
    EXPECT_EQ(hvlic_read_fields(nullptr, &fields), -1);
    EXPECT_EQ(hvlic_read_fields(&record, nullptr), -1);
    // The guard in the first byte shows that the refused call wrote nothing into the fields.
    EXPECT_EQ(reinterpret_cast<unsigned char*>(&fields)[0], GUARD);
}

TEST(CMake, RoundTripGivesBackFieldsAndOpaqueBlock) {
    for (const record_bytes& r : form_records()) {
        const hvlic_fields fields = read(r);
        guarded text(HVLIC_TEXT_MAX + 1);
        // The result is the text's length without its NUL, which follows it at HVLIC_TEXT_MAX.
        ASSERT_EQ(hvlic_make(&fields, r.b, text.data(), text.size()), HVLIC_TEXT_MAX);
        EXPECT_EQ(text.data()[HVLIC_TEXT_MAX], '\0');
        EXPECT_TRUE(text.untouched_from(HVLIC_TEXT_MAX + 1));

        hvlic_record back;
        ASSERT_EQ(hvlic_decode(text.data(), HVLIC_TEXT_MAX, &back, nullptr), HVLIC_OK);
        // The first 64 bytes come back as r.b's, so the opaque block passed in is carried through
        // the text unchanged.
        EXPECT_EQ(std::memcmp(back.bytes, r.b, 64), 0);
        // read_fields zeroes the padding too, so the structs compare whole.
        hvlic_fields back_fields;
        ASSERT_EQ(hvlic_read_fields(&back, &back_fields), 0);
        EXPECT_EQ(std::memcmp(&back_fields, &fields, sizeof fields), 0);
    }
}

TEST(CMake, MakesWhatTheEncoderMakesOfTheRecord) {
    const record_bytes r = fixture::typical();
    const hvlic_fields fields = read(r);
    char text[HVLIC_TEXT_MAX + 1];
    ASSERT_EQ(hvlic_make(&fields, r.b, text, sizeof text), HVLIC_TEXT_MAX);
    // hvlic_make's text equals the one the fixture encodes from the same record.
    EXPECT_EQ(std::string(text), r.text());
    // No opaque block: 64 zero bytes.
    ASSERT_EQ(hvlic_make(&fields, nullptr, text, sizeof text), HVLIC_TEXT_MAX);
    hvlic_record back;
    ASSERT_EQ(hvlic_decode(text, HVLIC_TEXT_MAX, &back, nullptr), HVLIC_OK);
    EXPECT_EQ(std::memcmp(back.bytes, record_bytes{}.b, 64), 0);
}

TEST(CMake, RefusalsWriteNothing) {
    const hvlic_fields good = read(fixture::typical());
    hvlic_fields sn_full = good;
    // An sn that fills its whole array with no NUL must be refused, not cut.
    std::memset(sn_full.sn, 'S', sizeof sn_full.sn);
    hvlic_fields key_full = good;
    std::memset(key_full.package_key, 'K', sizeof key_full.package_key);
    struct {
        const char* name;
        const hvlic_fields* fields;
        bool text;
        std::size_t capacity;
    } const cases[] = {
        {"null fields", nullptr, true, HVLIC_TEXT_MAX + 1},
        {"null text", &good, false, HVLIC_TEXT_MAX + 1},
        {"no room for the NUL", &good, true, HVLIC_TEXT_MAX},
        {"capacity 0", &good, true, 0},
        {"sn without a NUL", &sn_full, true, HVLIC_TEXT_MAX + 1},
        {"package_key without a NUL", &key_full, true, HVLIC_TEXT_MAX + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        guarded text(HVLIC_TEXT_MAX + 1);
        // Each case must return -1 and leave the whole guarded buffer, including its first byte,
        // unchanged.
        EXPECT_EQ(hvlic_make(c.fields, nullptr, c.text ? text.data() : nullptr, c.capacity), -1);
        EXPECT_TRUE(text.untouched_from(0));
    }
}

TEST(CTexts, EveryVerdictHasATextAndTheVersionIsTheProjects) {
    for (int v : {INT_MIN, -1, 0, 1, 2, 3, 4, 5, 6, INT_MAX}) {
        hvlic_verdict verdict;
        // memcpy puts values, including ones that no enumerator names, straight into the enum
        // object; each must still get a non-empty text.
        std::memcpy(&verdict, &v, sizeof v);
        const char* text = hvlic_verdict_text(verdict);
        ASSERT_NE(text, nullptr) << v;
        EXPECT_GT(std::strlen(text), 0u) << v;
    }
    // Two different verdicts give different texts, so the text does not ignore the verdict it is
    // given.
    EXPECT_STRNE(hvlic_verdict_text(HVLIC_OK), hvlic_verdict_text(HVLIC_OUTSIDE_ALPHABET));
    EXPECT_STREQ(hvlic_version(), HVLIC_PROJECT_VERSION);
}

}  // namespace
