// Fuzz target: the whole C interface on arbitrary bytes.
//
// Input: one byte that picks the form number, two bytes of output capacity
// (little-endian, up to a little past the longest form), then the license
// text. The text is copied into a buffer of exactly its length, so a read
// past it is an AddressSanitizer report; every output buffer sits between
// guard bytes, so a write past a capacity is a failed check.
//
// Checks: hvlic_decode's verdict, position and record against the reference
// model; hvlic_format writes nothing past its capacity, exactly the form or
// nothing, and the same length every way it is asked; hvlic_make of the
// fields and opaque block read back gives a text that decodes to the same
// fields and opaque block (the bytes after a NUL inside a text field are not
// a field's text and are not carried). hvlic_check gives hvlic_decode's
// verdict, position and record (HVLIC_SHORT, under HVLIC_STRICT, for a text
// that decodes short of 220 characters), a reason exactly when it refuses,
// printable ASCII without a quote or backslash, the same cut to any room
// and nothing past it. hvlic_diagnose under every flag gives hvlic_check's
// verdict and, without HVLIC_TEXT_WORDS, its reason; its finding names a
// character that the text holds at its column (or says UTF-16), the words
// say the same, and the text without it decodes exactly when the finding
// says so. hvlic_line writes nothing past its room and, for a text that is
// one line, what the walk writes for it; the walk's entry of that line
// holds hvlic_diagnose's finding.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "hvlic.h"

namespace {

constexpr unsigned char GUARD = 0xA5;
constexpr std::size_t GUARD_SIZE = 32;

constexpr int FORMS[] = {HVLIC_FORM_PLAIN, HVLIC_FORM_XML, HVLIC_FORM_JSON, 3, -1,
                         INT_MIN,          INT_MAX};

bool guards_intact(const std::vector<unsigned char>& buffer, std::size_t written) {
    for (std::size_t i = 0; i < GUARD_SIZE; ++i)
        if (buffer[i] != GUARD)
            return false;
    for (std::size_t i = GUARD_SIZE + written; i < buffer.size(); ++i)
        if (buffer[i] != GUARD)
            return false;
    return true;
}

void check_decode(const char* text, std::size_t length, const hvlic_record& record,
                  hvlic_verdict verdict, std::size_t position) {
    const std::size_t bad = fuzz::first_outside_alphabet(text, length);
    hvlic_verdict expected = HVLIC_OK;
    if (length == 0)
        expected = HVLIC_EMPTY;
    else if (length > HVLIC_TEXT_MAX)
        expected = HVLIC_TOO_LONG;
    else if (length % 4 != 0)
        expected = HVLIC_NOT_GROUPS;
    else if (bad < length)
        expected = HVLIC_OUTSIDE_ALPHABET;
    FUZZ_CHECK(verdict == expected);
    FUZZ_CHECK(position == (expected == HVLIC_OUTSIDE_ALPHABET ? bad : 0));

    const std::size_t filled = expected == HVLIC_OK                 ? length / 4 * 3
                               : expected == HVLIC_OUTSIDE_ALPHABET ? bad / 4 * 3
                                                                    : 0;
    const auto reference = fuzz::reference_decode(text, length);
    FUZZ_CHECK(reference.size() >= filled);
    FUZZ_CHECK(std::memcmp(record.bytes, reference.data(), filled) == 0);
    for (std::size_t i = filled; i < HVLIC_RECORD_SIZE; ++i)
        FUZZ_CHECK(record.bytes[i] == 0);
}

void check_format(const hvlic_record& record, int form, std::size_t capacity) {
    const std::size_t length = hvlic_format(&record, form, nullptr, 0);
    FUZZ_CHECK(length < HVLIC_FORM_MAX);
    char whole[HVLIC_FORM_MAX];
    FUZZ_CHECK(hvlic_format(&record, form, whole, sizeof whole) == length);
    FUZZ_CHECK(whole[length] == '\0');

    std::vector<unsigned char> buffer(GUARD_SIZE + capacity + GUARD_SIZE, GUARD);
    char* out = reinterpret_cast<char*>(buffer.data() + GUARD_SIZE);
    FUZZ_CHECK(hvlic_format(&record, form, out, capacity) == length);
    const bool fits = length < capacity;
    FUZZ_CHECK(guards_intact(buffer, fits ? length + 1 : 0));
    if (fits)
        FUZZ_CHECK(std::memcmp(out, whole, length + 1) == 0);
}

void check_make_round_trip(const hvlic_record& record) {
    hvlic_fields fields;
    FUZZ_CHECK(hvlic_read_fields(&record, &fields) == 0);

    std::vector<unsigned char> buffer(GUARD_SIZE + HVLIC_TEXT_MAX + 1 + GUARD_SIZE, GUARD);
    char* text = reinterpret_cast<char*>(buffer.data() + GUARD_SIZE);
    FUZZ_CHECK(hvlic_make(&fields, record.bytes, text, HVLIC_TEXT_MAX) == -1);
    FUZZ_CHECK(guards_intact(buffer, 0));
    FUZZ_CHECK(hvlic_make(&fields, record.bytes, text, HVLIC_TEXT_MAX + 1) == HVLIC_TEXT_MAX);
    FUZZ_CHECK(guards_intact(buffer, HVLIC_TEXT_MAX + 1));
    FUZZ_CHECK(text[HVLIC_TEXT_MAX] == '\0');

    hvlic_record again;
    FUZZ_CHECK(hvlic_decode(text, HVLIC_TEXT_MAX, &again, nullptr) == HVLIC_OK);
    FUZZ_CHECK(std::memcmp(again.bytes, record.bytes, 64) == 0);
    hvlic_fields fields_again;
    FUZZ_CHECK(hvlic_read_fields(&again, &fields_again) == 0);
    FUZZ_CHECK(std::memcmp(&fields_again, &fields, sizeof fields) == 0);
}

void check_check(const std::vector<char>& text, const hvlic_record& decoded,
                 hvlic_verdict decoded_verdict, std::size_t decoded_position, std::size_t room) {
    for (const unsigned flags : {0u, HVLIC_STRICT}) {
        hvlic_record record;
        std::memset(&record, GUARD, sizeof record);
        std::size_t position = 777;
        char reason[HVLIC_REASON_MAX];
        std::memset(reason, GUARD, sizeof reason);
        const hvlic_verdict verdict =
            hvlic_check(text.data(), text.size(), flags, &record, &position, reason, sizeof reason);
        const bool short_text = decoded_verdict == HVLIC_OK && text.size() < HVLIC_TEXT_MAX;
        FUZZ_CHECK(verdict == (flags != 0 && short_text ? HVLIC_SHORT : decoded_verdict));
        FUZZ_CHECK(position == decoded_position);
        FUZZ_CHECK(std::memcmp(&record, &decoded, sizeof record) == 0);
        const std::size_t length = strnlen(reason, sizeof reason);
        FUZZ_CHECK(length < sizeof reason);
        FUZZ_CHECK((length == 0) == (verdict == HVLIC_OK));
        for (std::size_t i = 0; i < length; ++i)
            FUZZ_CHECK(reason[i] >= 0x20 && reason[i] < 0x7F && reason[i] != '"' &&
                       reason[i] != '\\');

        std::vector<unsigned char> buffer(GUARD_SIZE + room + GUARD_SIZE, GUARD);
        char* out = reinterpret_cast<char*>(buffer.data() + GUARD_SIZE);
        FUZZ_CHECK(hvlic_check(text.data(), text.size(), flags, nullptr, nullptr, out, room) ==
                   verdict);
        const std::size_t kept = room == 0 ? 0 : std::min(length, room - 1);
        FUZZ_CHECK(guards_intact(buffer, room == 0 ? 0 : kept + 1));
        FUZZ_CHECK(std::memcmp(out, reason, kept) == 0);
        FUZZ_CHECK(room == 0 || out[kept] == '\0');
    }
}

// The finding against the text and the words.
void check_finding(const std::vector<char>& text, unsigned flags, hvlic_verdict verdict,
                   const hvlic_finding& finding, const char* reason) {
    const std::string words(reason);
    if (verdict == HVLIC_OK || (finding.code_point == 0 && finding.flags == 0)) {
        FUZZ_CHECK(finding.code_point == 0 && finding.column == 0 && finding.size == 0 &&
                   finding.flags == 0);
        FUZZ_CHECK(words.find(": ") == std::string::npos);
        return;
    }
    if (finding.flags == HVLIC_FINDING_UTF16) {
        FUZZ_CHECK(finding.code_point == 0 && finding.column == 0 && finding.size == 0);
        FUZZ_CHECK(words.find("looks like UTF-16") != std::string::npos);
        return;
    }
    FUZZ_CHECK((finding.flags & ~HVLIC_FINDING_DECODES_WITHOUT) == 0);
    const char* name = hvlic_character_name(finding.code_point);
    FUZZ_CHECK(name != nullptr && words.find(name) != std::string::npos);
    FUZZ_CHECK(words.find(" at column " + std::to_string(finding.column)) != std::string::npos);
    FUZZ_CHECK(finding.column >= 1 && finding.size >= 1 &&
               finding.column - 1 + finding.size <= text.size());
    const std::size_t at = finding.column - 1;
    if (finding.size == 2 && finding.code_point == 0x0A) {
        FUZZ_CHECK(text[at] == '\r' && text[at + 1] == '\n' && at + 2 == text.size());
    } else {
        FUZZ_CHECK(fuzz::utf8_code_point(text.data() + at, finding.size) == finding.code_point);
    }
    std::vector<char> without(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at));
    without.insert(without.end(), text.begin() + static_cast<std::ptrdiff_t>(at + finding.size),
                   text.end());
    const bool decodes = hvlic_check(without.data(), without.size(), flags & HVLIC_STRICT, nullptr,
                                     nullptr, nullptr, 0) == HVLIC_OK;
    FUZZ_CHECK(decodes == ((finding.flags & HVLIC_FINDING_DECODES_WITHOUT) != 0));
}

// The walk's entry for text as one line, and its JSON line.
struct walked_line {
    hvlic_walk_entry entry;
    std::string jsonl;
};

walked_line walk_one_line(const std::vector<char>& text, unsigned flags) {
    std::vector<std::uint64_t> memory(hvlic_walk_size() / sizeof(std::uint64_t) + 1);
    std::vector<char> out(2 * HVLIC_WALK_LINE_MAX);
    walked_line walked{};
    for (const int format : {HVLIC_WALK_ENTRIES, HVLIC_WALK_JSONL}) {
        hvlic_walk* walk =
            hvlic_walk_start(memory.data(), memory.size() * sizeof memory[0], format, flags);
        FUZZ_CHECK(walk != nullptr);
        std::size_t written = 0;
        FUZZ_CHECK(hvlic_walk_feed(walk, text.data(), text.size(), out.data(), out.size(),
                                   &written) == text.size());
        FUZZ_CHECK(written == 0);
        FUZZ_CHECK(hvlic_walk_feed(walk, "\n", 1, out.data(), out.size(), &written) == 1);
        if (format == HVLIC_WALK_ENTRIES) {
            FUZZ_CHECK(written == sizeof walked.entry);
            std::memcpy(&walked.entry, out.data(), sizeof walked.entry);
        } else {
            walked.jsonl.assign(out.data(), written);
        }
    }
    return walked;
}

void check_inspect_and_line(const std::vector<char>& text, hvlic_verdict decoded_verdict,
                            std::size_t room) {
    const bool one_line = std::find(text.begin(), text.end(), '\n') == text.end() &&
                          (text.empty() || text.back() != '\r');
    for (const unsigned flags :
         {0u, HVLIC_STRICT, HVLIC_TEXT_WORDS, HVLIC_STRICT | HVLIC_TEXT_WORDS}) {
        const unsigned strict = flags & HVLIC_STRICT;
        char checked[HVLIC_REASON_MAX];
        const hvlic_verdict verdict = hvlic_check(text.data(), text.size(), strict, nullptr,
                                                  nullptr, checked, sizeof checked);
        hvlic_finding finding;
        std::memset(&finding, GUARD, sizeof finding);
        char reason[HVLIC_REASON_MAX];
        std::size_t position = 777;
        FUZZ_CHECK(hvlic_diagnose(text.data(), text.size(), flags, nullptr, &position, &finding,
                                  reason, sizeof reason) == verdict);
        FUZZ_CHECK(verdict == decoded_verdict || verdict == HVLIC_SHORT);
        if ((flags & HVLIC_TEXT_WORDS) == 0)
            FUZZ_CHECK(std::strcmp(reason, checked) == 0);
        check_finding(text, strict, verdict, finding, reason);

        for (const int format : {HVLIC_WALK_JSONL, HVLIC_WALK_CSV}) {
            const std::size_t length =
                hvlic_line(text.data(), text.size(), flags, format, nullptr, 0);
            FUZZ_CHECK(length > 0 && length < HVLIC_WALK_LINE_MAX);
            std::vector<unsigned char> buffer(GUARD_SIZE + room + GUARD_SIZE, GUARD);
            char* out = reinterpret_cast<char*>(buffer.data() + GUARD_SIZE);
            FUZZ_CHECK(hvlic_line(text.data(), text.size(), flags, format, out, room) == length);
            FUZZ_CHECK(guards_intact(buffer, length < room ? length + 1 : 0));
        }
        if (one_line && (flags & HVLIC_TEXT_WORDS) == 0) {
            const walked_line walked = walk_one_line(text, strict);
            FUZZ_CHECK(std::memcmp(&walked.entry.finding, &finding, sizeof finding) == 0);
            FUZZ_CHECK(std::strcmp(walked.entry.item.reason, reason) == 0);
            char line[HVLIC_WALK_LINE_MAX];
            const std::size_t length =
                hvlic_line(text.data(), text.size(), flags, HVLIC_WALK_JSONL, line, sizeof line);
            FUZZ_CHECK(walked.jsonl == std::string(line, length));
        }
    }
    // Any code point: a name in capitals, or none.
    std::uint32_t code_point = 0;
    if (!text.empty())
        std::memcpy(&code_point, text.data(), std::min(text.size(), sizeof code_point));
    for (const std::uint32_t c : {code_point, code_point & 0xFFFF, code_point & 0xFF}) {
        const char* name = hvlic_character_name(c);
        FUZZ_CHECK(name == nullptr || (name[0] >= 'A' && name[0] <= 'Z'));
    }
}

}  // namespace

// The C interface prints nothing, so there is nothing to quiet.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3)
        return 0;
    const int form = FORMS[data[0] % (sizeof FORMS / sizeof FORMS[0])];
    const std::size_t capacity = (data[1] | std::size_t{data[2]} << 8) % (HVLIC_FORM_MAX + 64);
    const std::vector<char> text(data + 3, data + size);

    hvlic_record record;
    std::memset(&record, GUARD, sizeof record);
    std::size_t position = 12345;
    const hvlic_verdict verdict = hvlic_decode(text.data(), text.size(), &record, &position);
    check_decode(text.data(), text.size(), record, verdict, position);
    FUZZ_CHECK(hvlic_verdict_text(verdict) != nullptr);

    check_format(record, form, capacity);
    check_check(text, record, verdict, position, capacity % HVLIC_REASON_MAX);
    check_inspect_and_line(text, verdict, capacity);
    check_make_round_trip(record);
    return 0;
}
