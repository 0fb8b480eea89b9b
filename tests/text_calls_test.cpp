// The C interface's calls on one whole text (hvlic.h, since 1.2):
// hvlic_diagnose's words and finding against tests/text_words.tsv and
// tests/verdict_words.tsv, the finding of every blank character against the
// words it gives, hvlic_character_name, and hvlic_line against hvlic-batch
// run as built on the same texts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hvlic.h"
#include "license_text_cases.h"
#include "verdict_words.h"

namespace {

// Fill byte for buffers and structs, so that any byte a call leaves unwritten still reads as 0xA5.
constexpr unsigned char GUARD = 0xA5;

std::string source_file(const char* name) { return std::string(HVLIC_SOURCE_DIR) + "/" + name; }

// What one `hvlic_diagnose` call returns: its verdict, the finding it writes and the reason text.
struct inspected {
    hvlic_verdict verdict;
    hvlic_finding finding;
    std::string reason;
};

// The reason buffer and the finding are filled with GUARD first, so a field the call never writes
// fails the comparisons. The record and position pointers are null. `out.reason` is read as a C
// string, so the call must NUL-terminate the reason.
inspected inspect(const std::string& text, unsigned flags) {
    inspected out{};
    char reason[HVLIC_REASON_MAX];
    std::memset(reason, GUARD, sizeof reason);
    std::memset(&out.finding, GUARD, sizeof out.finding);
    out.verdict = hvlic_diagnose(text.data(), text.size(), flags, nullptr, nullptr, &out.finding,
                                 reason, sizeof reason);
    out.reason = reason;
    return out;
}

// The reason a finding stands for, after the verdict's words; checked
// against the words the library writes.
std::string words_of(const hvlic_finding& finding, bool one_text) {
    // The UTF-16 flag is checked first and gives a fixed sentence without a column. A `code_point`
    // of 0 means there is no finding and so no words.
    if ((finding.flags & HVLIC_FINDING_UTF16) != 0)
        return one_text ? ": the text looks like UTF-16; save it as UTF-8 or ASCII"
                        : ": the line looks like UTF-16; save the file as UTF-8 or ASCII";
    if (finding.code_point == 0)
        return "";
    char code[16];
    std::string words = ": ";
    // A LF finding of size 2 stands for a CR LF pair. For {0x0A, column 221, size 2, decodes
    // without} the words are ": U+000D CARRIAGE RETURN and U+000A LINE FEED at column 221, and
    // without them the text decodes".
    const bool line_end = finding.code_point == 0x0A && finding.size == 2;
    if (line_end)
        words += "U+000D CARRIAGE RETURN and ";
    // `%04X` pads to at least four hex digits, so 0x0A prints as "U+000A " and 0xFEFF as "U+FEFF
    // ".
    std::snprintf(code, sizeof code, "U+%04X ", static_cast<unsigned>(finding.code_point));
    words += code;
    words += hvlic_character_name(finding.code_point);
    words += " at column " + std::to_string(finding.column);
    if ((finding.flags & HVLIC_FINDING_DECODES_WITHOUT) != 0)
        words +=
            line_end ? ", and without them the text decodes" : ", and without it the text decodes";
    return words;
}

// The reason ends in what its finding says, and holds nothing of it when the
// finding is empty.
void expect_finding_in_words(const inspected& got, bool one_text, const std::string& what) {
    // Only the end of the reason is compared, because the verdict's own words come first.
    const std::string tail = words_of(got.finding, one_text);
    // An assertion here stops before `substr` could be given a start past the end of the reason.
    ASSERT_GE(got.reason.size(), tail.size()) << what;
    EXPECT_EQ(got.reason.substr(got.reason.size() - tail.size()), tail) << what;
    // With no finding, the reason must contain no ": " at all, so no character words were
    // attached.
    if (tail.empty()) {
        EXPECT_EQ(got.reason.find(": "), std::string::npos) << what << ": " << got.reason;
    }
}

// ---------------------------------------------------------------------------
// hvlic_diagnose

TEST(Diagnose, OneTextWordsOfTheSharedTable) {
    // The row count guard catches a table that was read short or empty.
    const auto rows = verdict_words::read(source_file("tests/text_words.tsv"));
    ASSERT_GE(rows.size(), 15u);
    for (const auto& row : rows) {
        const unsigned strict = row.strict ? HVLIC_STRICT : 0u;
        const inspected got = inspect(row.text, strict | HVLIC_TEXT_WORDS);
        EXPECT_EQ(got.reason, row.reason) << row.recipe << " strict " << row.strict;
        EXPECT_EQ(got.verdict == HVLIC_OK, row.reason.empty()) << row.recipe;
        expect_finding_in_words(got, true, row.recipe);
        // Without the flag the same finding, in the words of a line.
        const inspected as_line = inspect(row.text, strict);
        EXPECT_EQ(std::memcmp(&as_line.finding, &got.finding, sizeof got.finding), 0) << row.recipe;
        expect_finding_in_words(as_line, false, row.recipe);
        // `hvlic_check` with the same strict flag must match diagnose without the text flag, in
        // both verdict and words.
        char checked[HVLIC_REASON_MAX];
        EXPECT_EQ(hvlic_check(row.text.data(), row.text.size(), strict, nullptr, nullptr, checked,
                              sizeof checked),
                  as_line.verdict);
        EXPECT_EQ(as_line.reason, checked) << row.recipe;
    }
}

TEST(Diagnose, LineWordsOfTheSharedTableWithTheFindingBehindThem) {
    const auto rows = verdict_words::read(source_file("tests/verdict_words.tsv"));
    for (const auto& row : rows) {
        const unsigned strict = row.strict ? HVLIC_STRICT : 0u;
        const inspected got = inspect(row.text, strict);
        EXPECT_EQ(got.reason, row.reason) << row.recipe;
        expect_finding_in_words(got, false, row.recipe);
        // The text flag changes only the words that say "line".
        std::string as_text = row.reason;
        // Only these two phrases differ between a line's words and a text's words. Each is
        // replaced at its first occurrence only.
        for (const auto& [line, text] :
             {std::pair<std::string, std::string>{"empty line", "empty text"},
              {"the line looks like UTF-16; save the file as",
               "the text looks like UTF-16; save it as"}})
            if (const std::size_t at = as_text.find(line); at != std::string::npos)
                as_text.replace(at, line.size(), text);
        EXPECT_EQ(inspect(row.text, strict | HVLIC_TEXT_WORDS).reason, as_text) << row.recipe;
    }
}

// The characters that reasons name, with the name that they give.
struct named_character {
    std::uint32_t code_point;
    const char* name;
};

// The ten characters that a reason names, each paired with the name `hvlic_character_name` must
// give.
constexpr named_character NAMED[] = {
    {0x0009, "CHARACTER TABULATION"},  {0x000A, "LINE FEED"},
    {0x000D, "CARRIAGE RETURN"},       {0x0020, "SPACE"},
    {0x00A0, "NO-BREAK SPACE"},        {0x200B, "ZERO WIDTH SPACE"},
    {0x200C, "ZERO WIDTH NON-JOINER"}, {0x200D, "ZERO WIDTH JOINER"},
    {0x2060, "WORD JOINER"},           {0xFEFF, "BYTE ORDER MARK"},
};

// Encodes one to three bytes, which is enough for NAMED, whose largest code point is U+FEFF. For
// example, 0xA0 gives C2 A0 and 0x200B gives E2 80 8B.
std::string utf8_of(std::uint32_t code_point) {
    std::string out;
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | code_point >> 6);
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | code_point >> 12);
        out += static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
    return out;
}

TEST(Diagnose, FindingOfEveryBlankCharacterIsWhatTheWordsSay) {
    const std::string whole(220, 'A');
    struct placement {
        const char* name;
        std::string before;
        std::string after;
        bool decodes_without;
    };
    // In the first three placements, removing the character leaves a text of 220 or 8 'A's, so the
    // finding carries `DECODES_WITHOUT`. The last two still hold a '!' or are 304 characters long,
    // so the flag stays clear. The column is one-based: `before.size() + 1`, which is 301 for the
    // long line.
    const placement placements[] = {
        {"after a whole text", whole, "", true},
        {"before a whole text", "", whole, true},
        {"inside a short text", "AAAA", "AAAA", true},
        {"after a bad character", "A!A", "A", false},
        {"far into a long line", std::string(300, 'A'), "AAAA", false},
    };
    for (const auto& c : NAMED) {
        // An assertion failure here skips that character's placements, since every word check
        // below depends on the name.
        ASSERT_STREQ(hvlic_character_name(c.code_point), c.name);
        const std::string character = utf8_of(c.code_point);
        for (const auto& p : placements) {
            const std::string text = p.before + character + p.after;
            const std::string what = std::string(c.name) + " " + p.name;
            const inspected got = inspect(text, 0);
            EXPECT_NE(got.verdict, HVLIC_OK) << what;
            EXPECT_EQ(got.finding.code_point, c.code_point) << what;
            EXPECT_EQ(got.finding.column, p.before.size() + 1) << what;
            EXPECT_EQ(got.finding.size, character.size()) << what;
            // The flags are compared as a whole, so no other finding bit, such as the UTF-16 one,
            // may be set.
            EXPECT_EQ(got.finding.flags, p.decodes_without ? HVLIC_FINDING_DECODES_WITHOUT : 0u)
                << what;
            expect_finding_in_words(got, false, what);
        }
    }
    // Every other character with a name is shown by value, never named by a
    // reason; a code point without one has no name.
    std::set<std::uint32_t> named;
    for (const auto& c : NAMED)
        named.insert(c.code_point);
    int others = 0;
    // This walks every code point from 0 to 10FFFF. Any named character outside NAMED must have a
    // name made only of capital letters, spaces and hyphens. When appended to a whole text, such a
    // character must leave only the length reason, with no finding.
    for (std::uint32_t code_point = 0; code_point < 0x110000; ++code_point) {
        const char* name = hvlic_character_name(code_point);
        if (name == nullptr || named.count(code_point) != 0)
            continue;
        ++others;
        EXPECT_EQ(std::string(name).find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ -"),
                  std::string::npos)
            << code_point;
        const inspected got = inspect(whole + utf8_of(code_point), 0);
        EXPECT_EQ(got.finding.code_point, 0u) << name;
        EXPECT_EQ(got.reason, "longer than 220 characters") << name;
    }
    // Guards against `hvlic_character_name` naming too few characters for the walk above to test
    // anything.
    EXPECT_GT(others, 30);
    EXPECT_EQ(hvlic_character_name('A'), nullptr);
    EXPECT_EQ(hvlic_character_name(0x110000), nullptr);
}

TEST(Diagnose, LineEndsAndUtf16AsFindings) {
    struct finding_case {
        const char* name;
        std::string text;
        hvlic_finding finding;
    };
    const std::string whole(220, 'A');
    // A trailing LF or CR LF is reported at the LF, column 221, with a size of 1 or 2. A CR LF
    // inside the text stops at the CR. The UTF-16 cases carry only the flag. In the out-of-step
    // case, the NUL bytes are not the finding; the space at column 5 is.
    const finding_case cases[] = {
        {"a trailing LF", whole + "\n", {0x0A, 221, 1, HVLIC_FINDING_DECODES_WITHOUT}},
        {"a trailing CR LF", whole + "\r\n", {0x0A, 221, 2, HVLIC_FINDING_DECODES_WITHOUT}},
        {"a CR LF inside", "AAAA\r\nAAAA", {0x0D, 5, 1, 0}},
        {"a CR last", "AAAA\r", {0x0D, 5, 1, HVLIC_FINDING_DECODES_WITHOUT}},
        {"UTF-16LE", std::string("A\0A\0A\0A\0\r\0\n\0", 12), {0, 0, 0, HVLIC_FINDING_UTF16}},
        {"UTF-16BE with its mark",
         std::string("\xFE\xFF\0A\0 ", 6),
         {0, 0, 0, HVLIC_FINDING_UTF16}},
        {"NUL bytes out of step", std::string("A\0\0A \0", 6), {0x20, 5, 1, 0}},
        {"a decoded text", whole, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const inspected got = inspect(c.text, HVLIC_TEXT_WORDS);
        EXPECT_EQ(got.finding.code_point, c.finding.code_point) << c.name;
        EXPECT_EQ(got.finding.column, c.finding.column) << c.name;
        EXPECT_EQ(got.finding.size, c.finding.size) << c.name;
        EXPECT_EQ(got.finding.flags, c.finding.flags) << c.name;
        expect_finding_in_words(got, true, c.name);
    }
}

TEST(Diagnose, Arguments) {
    hvlic_finding finding;
    // Everything is guard-filled so that each rejected call below can be shown to have written
    // nothing.
    std::memset(&finding, GUARD, sizeof finding);
    hvlic_record record;
    std::memset(&record, GUARD, sizeof record);
    std::size_t position = 7;
    char reason[HVLIC_REASON_MAX];
    std::memset(reason, GUARD, sizeof reason);
    // A null text with a length, or a flag of the walk's: nothing touched.
    for (const unsigned flags : {HVLIC_WALK_HEADER, HVLIC_WALK_STOP_REFUSED, 16u})
        EXPECT_EQ(
            hvlic_diagnose("AAAA", 4, flags, &record, &position, &finding, reason, sizeof reason),
            HVLIC_INVALID_ARGUMENT);
    // A null text with a nonzero length is invalid, while a null text of length 0 counts as empty
    // further down.
    EXPECT_EQ(hvlic_diagnose(nullptr, 1, 0, &record, &position, &finding, reason, sizeof reason),
              HVLIC_INVALID_ARGUMENT);
    EXPECT_EQ(position, 7u);
    EXPECT_EQ(record.bytes[0], GUARD);
    EXPECT_EQ(static_cast<unsigned char>(reason[0]), GUARD);
    // 0xA5A5A5A5 is GUARD in every byte of the code point, so equality shows the field was not
    // written.
    EXPECT_EQ(finding.code_point, 0xA5A5A5A5u);
    // hvlic_check takes no text flag: its words are a line's, as in 1.1.
    EXPECT_EQ(hvlic_check("", 0, HVLIC_TEXT_WORDS, nullptr, nullptr, reason, sizeof reason),
              HVLIC_INVALID_ARGUMENT);
    // Every out pointer may be null; a null text of length 0 is empty.
    EXPECT_EQ(hvlic_diagnose(nullptr, 0, HVLIC_TEXT_WORDS, nullptr, nullptr, nullptr, nullptr, 0),
              HVLIC_EMPTY);
    // A reason size of 6 is exactly "empty" plus its NUL.
    EXPECT_EQ(hvlic_diagnose(nullptr, 0, HVLIC_TEXT_WORDS, nullptr, nullptr, &finding, reason, 6),
              HVLIC_EMPTY);
    EXPECT_STREQ(reason, "empty");
    EXPECT_EQ(finding.code_point, 0u);
    EXPECT_EQ(finding.flags, 0u);
}

// ---------------------------------------------------------------------------
// hvlic_line

std::string read_file(const std::string& path) {
    // Reads the whole file in binary mode, so CR LF line ends reach the splitter unchanged.
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// hvlic-batch's output lines for texts, one a line, run as built (through the
// emulator of a cross build).
std::vector<std::string> batch_lines(const std::vector<std::string>& texts,
                                     const std::string& options, const char* line_end) {
    // Each text is written followed by "\n", one per input line, to a unique temporary file.
    char path[] = "/tmp/hvlic-text-calls-test-XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    std::string input;
    for (const auto& text : texts)
        input += text + "\n";
    EXPECT_EQ(write(fd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(fd);
    const char* emulator = std::getenv("HVLIC_EMULATOR");
    const std::string out = std::string(path) + ".out";
    // The optional emulator prefixes the command. Stderr is discarded and stdout goes to a ".out"
    // file next to the input.
    const std::string command = std::string(emulator != nullptr ? emulator : "") + " " +
                                HVLIC_BATCH + " " + options + " " + path + " >" + out +
                                " 2>/dev/null";
    // Only a failure to start the shell is checked here; the command's exit status is not. A short
    // output shows up as a line-count mismatch instead.
    EXPECT_NE(std::system(command.c_str()), -1);
    const std::string output = read_file(out);
    std::remove(path);
    std::remove(out.c_str());
    std::vector<std::string> lines;
    const std::string end = line_end;
    // Each piece keeps its line end, because `hvlic_line` returns its line with the end included.
    // Trailing output without a final line end is dropped.
    for (std::size_t at = 0; at < output.size();) {
        const std::size_t next = output.find(end, at);
        if (next == std::string::npos)
            break;
        lines.push_back(output.substr(at, next + end.size() - at));
        at = next + end.size();
    }
    return lines;
}

std::string line_of(const std::string& text, unsigned flags, int format) {
    // There are 16 guard bytes past the size passed to the call, so any write beyond that size is
    // caught.
    std::vector<char> out(HVLIC_WALK_LINE_MAX + 16, static_cast<char>(GUARD));
    const std::size_t length =
        hvlic_line(text.data(), text.size(), flags, format, out.data(), HVLIC_WALK_LINE_MAX);
    EXPECT_LT(length, std::size_t{HVLIC_WALK_LINE_MAX});
    EXPECT_EQ(out[length], '\0');
    // A null buffer of size 0 must still report the same length, which makes it a size query.
    EXPECT_EQ(hvlic_line(text.data(), text.size(), flags, format, nullptr, 0), length);
    for (std::size_t i = HVLIC_WALK_LINE_MAX; i < out.size(); ++i)
        EXPECT_EQ(static_cast<unsigned char>(out[i]), GUARD);
    return std::string(out.data(), length);
}

TEST(Line, IsHvlicBatchsLineForEveryTableAndEdgeText) {
    std::vector<std::string> texts;
    for (const auto& row : verdict_words::read(source_file("tests/verdict_words.tsv")))
        texts.push_back(row.text);
    for (const auto& c : fixture::TEXT_CASES)
        texts.push_back(c.text);
    // A 120-character prefix of the full text adds a short text that is neither in the tables nor
    // at an edge.
    texts.push_back(fixture::FULL.substr(0, 120));
    struct variant {
        const char* options;
        unsigned flags;
        int format;
        const char* line_end;
    };
    // CSV lines end in CR LF and JSONL lines in LF. `--no-header` is used because `hvlic_line`
    // gives only the row.
    const variant variants[] = {
        {"", 0, HVLIC_WALK_JSONL, "\n"},
        {"--strict", HVLIC_STRICT, HVLIC_WALK_JSONL, "\n"},
        {"--format=csv --no-header", 0, HVLIC_WALK_CSV, "\r\n"},
        {"--format=csv --no-header --strict", HVLIC_STRICT, HVLIC_WALK_CSV, "\r\n"},
    };
    for (const auto& v : variants) {
        const auto expected = batch_lines(texts, v.options, v.line_end);
        // One output line per text is required before comparing, since texts and output lines are
        // paired by index.
        ASSERT_EQ(expected.size(), texts.size()) << v.options;
        for (std::size_t i = 0; i < texts.size(); ++i)
            EXPECT_EQ(line_of(texts[i], v.flags, v.format), expected[i])
                << v.options << " text " << i;
    }
}

TEST(Line, TakesTheTextWholeInTheWordsOfOneText) {
    const std::string whole(220, 'A');
    EXPECT_EQ(line_of(whole + "\n", HVLIC_TEXT_WORDS, HVLIC_WALK_JSONL),
              "{\"error\":\"longer than 220 characters: U+000A LINE FEED at column 221, and "
              "without it the text decodes\"}\n");
    // In CSV, the reason follows eight empty fields. Without the text flag, the LF counts as a
    // character outside the alphabet at column 3, and its finding repeats that column.
    EXPECT_EQ(line_of("AA\nA", 0, HVLIC_WALK_CSV),
              ",,,,,,,,character outside the alphabet at column 3: U+000A LINE FEED at column "
              "3\r\n");
    EXPECT_EQ(line_of("", HVLIC_TEXT_WORDS, HVLIC_WALK_CSV), ",,,,,,,,empty text\r\n");
    EXPECT_EQ(line_of("", 0, HVLIC_WALK_JSONL), "{\"error\":\"empty line\"}\n");
    EXPECT_EQ(line_of("AAAA", HVLIC_STRICT | HVLIC_TEXT_WORDS, HVLIC_WALK_JSONL),
              "{\"error\":\"shorter than 220 characters\"}\n");
}

TEST(Line, RoomAndArguments) {
    const std::string text = fixture::FULL;
    // The size query gives the line's length without its NUL.
    const std::size_t length = hvlic_line(text.data(), text.size(), 0, HVLIC_WALK_CSV, nullptr, 0);
    ASSERT_GT(length, 20u);
    std::vector<char> out(length + 8, static_cast<char>(GUARD));
    // No room for the NUL: nothing written, the length still told.
    EXPECT_EQ(hvlic_line(text.data(), text.size(), 0, HVLIC_WALK_CSV, out.data(), length), length);
    EXPECT_EQ(static_cast<unsigned char>(out[0]), GUARD);
    // With room for the NUL, the line is written, the NUL lands at `length`, and the byte after it
    // stays GUARD.
    EXPECT_EQ(hvlic_line(text.data(), text.size(), 0, HVLIC_WALK_CSV, out.data(), length + 1),
              length);
    EXPECT_EQ(out[length], '\0');
    EXPECT_EQ(static_cast<unsigned char>(out[length + 1]), GUARD);
    // Unknown formats (the walk's item formats too) and flags, a null text.
    for (const int format : {-1, HVLIC_WALK_ITEMS, HVLIC_WALK_ENTRIES, 9})
        EXPECT_EQ(hvlic_line("AAAA", 4, 0, format, out.data(), out.size()), 0u) << format;
    EXPECT_EQ(hvlic_line("AAAA", 4, HVLIC_WALK_HEADER, HVLIC_WALK_CSV, out.data(), out.size()), 0u);
    EXPECT_EQ(hvlic_line(nullptr, 1, 0, HVLIC_WALK_JSONL, out.data(), out.size()), 0u);
    // A null text of length 0 is an empty line, and the return value is the length of its whole
    // JSONL line.
    EXPECT_EQ(hvlic_line(nullptr, 0, 0, HVLIC_WALK_JSONL, out.data(), out.size()),
              std::strlen("{\"error\":\"empty line\"}\n"));
}

}  // namespace
