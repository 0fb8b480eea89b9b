// The C interface's text call and walk (hvlic.h, since 1.1): hvlic_check's
// reasons against tests/verdict_words.tsv; the walk's output for a table of
// inputs, fed whole and cut in two at every byte; random chunkings of a mixed
// file against hvlic-batch run on the same file; the item and entry formats,
// stopping at refused lines, and output room down to one line.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "hvlic.h"
#include "verdict_words.h"

namespace {

// Fill byte for output and reason buffers. Checks that bytes just past the room given still hold
// it show any write beyond that room.
constexpr unsigned char GUARD = 0xA5;

// Walk state memory, aligned as malloc aligns.
struct walk_memory {
    // The Arguments test checks that hvlic_walk_size() fits in these 4096 bytes, and that
    // hvlic_walk_start refuses memory.bytes + 1, so both the size and the 16-byte alignment
    // matter.
    alignas(16) unsigned char bytes[4096];
};

std::string a_letters(std::size_t n) { return std::string(n, 'A'); }

// A whole text with fields that show in every format.
std::string example_text() {
    // Zero-initialised so that unset bytes, such as the tail of sn, are zero in the text
    // hvlic_make builds.
    hvlic_fields fields{};
    fields.category = 3;
    fields.type = 1;
    std::strcpy(fields.sn, "HV-1");
    fields.resource_unit = 64;
    // A negative value, so the sign must come through every format (RECORD shows -48).
    fields.available_unit = -48;
    fields.start_time = 1767225600;
    // The largest 64-bit unsigned value, so the full unsigned range must survive JSON and CSV
    // output.
    fields.end_time = 18446744073709551615u;
    // A comma and quotes make the formats escape: JSON writes \"7\" and CSV quotes the field and
    // doubles each quote, as in "PKG,""7""".
    std::strcpy(fields.package_key, "PKG,\"7\"");
    // One byte past HVLIC_TEXT_MAX holds the NUL, and the return builds the string up to that NUL.
    // The item test expects T at length 220, so T must fill HVLIC_TEXT_MAX exactly.
    char text[HVLIC_TEXT_MAX + 1];
    EXPECT_EQ(hvlic_make(&fields, nullptr, text, sizeof text), HVLIC_TEXT_MAX);
    return text;
}

// Built once at static initialisation. Every table below derives its good texts from it.
const std::string T = example_text();
// The JSONL line for T: one object per line, fields in the struct's order, ended by LF.
const std::string RECORD =
    R"({"category":3,"type":1,"sn":"HV-1","resource_unit":64,"available_unit":-48,)"
    R"("start_time":1767225600,"end_time":18446744073709551615,"package_key":"PKG,\"7\""})"
    "\n";
// What a four-letter line such as "AAAA" yields when accepted without the strict flag: every field
// zero or empty.
const std::string ZEROS = R"({"category":0,"type":0,"sn":"","resource_unit":0,"available_unit":0,)"
                          R"("start_time":0,"end_time":0,"package_key":""})"
                          "\n";
// CSV lines end in CR LF, and the error column comes last.
const std::string CSV_HEADER =
    "category,type,sn,resource_unit,available_unit,start_time,end_time,package_key,error\r\n";

// The reason is pasted in raw, so it only works for reasons with no quote or backslash to escape,
// as in every table here.
std::string error(const std::string& reason) { return "{\"error\":\"" + reason + "\"}\n"; }

// ASCII text as UTF-16, little- or big-endian.
std::string utf16(const std::string& ascii, bool big_endian) {
    std::string out;
    for (const char c : ascii) {
        // Each ASCII byte becomes two, the other one NUL. Big-endian puts the NUL first,
        // little-endian puts it second.
        out += big_endian ? '\0' : c;
        out += big_endian ? c : '\0';
    }
    return out;
}

// Suffix the walk appends to a reason when the line's bytes look like UTF-16.
const std::string LOOKS_UTF16 = ": the line looks like UTF-16; save the file as UTF-8 or ASCII";

// Feeds input cut at `cuts` (ascending offsets), each piece until it is all
// taken, with `room` bytes of output a call, then ends the walk; the whole
// output. Output past the room given must stay untouched. Each piece is fed
// from a copy that is overwritten once fed, as a caller reuses its buffer:
// the walk must keep what it needs of an unfinished line.
std::string walk(std::string_view input, int format, unsigned flags,
                 const std::vector<std::size_t>& cuts = {}, std::size_t room = 1 << 16) {
    walk_memory memory;
    // The walk state lives in the caller's memory. Start returns null for bad memory, format or
    // flags, and the EXPECT reports that.
    hvlic_walk* w = hvlic_walk_start(memory.bytes, sizeof memory.bytes, format, flags);
    EXPECT_NE(w, nullptr);
    // Sixteen guard bytes follow the room. The loop at the end checks them after every call has
    // had its chance to overrun.
    std::vector<char> out(room + 16, static_cast<char>(GUARD));
    std::string all;
    // Reused for every call. Feed and end set it each time, so it is read only right after a call.
    std::size_t written = 0;
    std::size_t from = 0;
    // Cuts must be ascending and no larger than the input. A cut at 0 or at the end makes an empty
    // piece, which the inner loop skips because from equals to.
    std::vector<std::size_t> ends = cuts;
    ends.push_back(input.size());
    std::vector<char> piece;
    for (const std::size_t to : ends) {
        while (from < to) {
            // Re-copied from the input at `from` on every pass, so bytes the last call did not
            // take are fed again from the input, not from the overwritten buffer.
            piece.assign(input.begin() + static_cast<std::ptrdiff_t>(from),
                         input.begin() + static_cast<std::ptrdiff_t>(to));
            const std::size_t taken =
                hvlic_walk_feed(w, piece.data(), piece.size(), out.data(), room, &written);
            // If the walk kept pointers into the caller's buffer instead of copying an unfinished
            // line, it would now see only LFs and its output would differ.
            std::fill(piece.begin(), piece.end(), '\n');
            // A call that takes nothing and writes nothing would loop forever, so the walk stops
            // here with what it has.
            EXPECT_TRUE(taken > 0 || written > 0) << "no progress at " << from;
            if (taken == 0 && written == 0)
                return all;
            all.append(out.data(), written);
            // Only the bytes taken are passed. The rest of the piece is fed again on the next
            // pass, with fresh output room.
            from += taken;
        }
    }
    // End writes the held last line of an input with no final LF (the "no final LF" case) and
    // returns 0. Other tests see -1 for too little room or a null argument.
    EXPECT_EQ(hvlic_walk_end(w, out.data(), room, &written), 0);
    all.append(out.data(), written);
    for (std::size_t i = room; i < out.size(); ++i)
        EXPECT_EQ(static_cast<unsigned char>(out[i]), GUARD) << "written past the room at " << i;
    return all;
}

// ---------------------------------------------------------------------------
// hvlic_check

std::string source_file(const char* name) { return std::string(HVLIC_SOURCE_DIR) + "/" + name; }

TEST(Check, GivesTheReasonOfEveryRowOfTheSharedTable) {
    // At least 20 rows, so a missing or cut-short table cannot pass with nothing checked.
    const auto rows = verdict_words::read(source_file("tests/verdict_words.tsv"));
    ASSERT_GE(rows.size(), 20u);
    for (const auto& row : rows) {
        char reason[HVLIC_REASON_MAX];
        // Comparing the char array with a std::string reads up to a NUL, so hvlic_check must write
        // a terminated reason even for a text that decodes: "" then.
        std::memset(reason, GUARD, sizeof reason);
        hvlic_record record;
        const hvlic_verdict verdict =
            hvlic_check(row.text.data(), row.text.size(), row.strict ? HVLIC_STRICT : 0u, &record,
                        nullptr, reason, sizeof reason);
        EXPECT_EQ(reason, row.reason) << row.recipe << " strict " << row.strict;
        // The verdict is HVLIC_OK exactly when the table gives no reason.
        EXPECT_EQ(verdict == HVLIC_OK, row.reason.empty()) << row.recipe;
        // The walk words the same line the same way, however it is cut.
        const std::string line = row.text + "\n";
        const std::string expected = row.reason.empty() ? "" : error(row.reason);
        // Cuts run from 0 to line.size() inclusive, so an empty first or last piece is tried too.
        for (std::size_t cut = 0; cut <= line.size(); ++cut) {
            std::string got = walk(line, HVLIC_WALK_JSONL, row.strict ? HVLIC_STRICT : 0u, {cut});
            // The table holds no record for a text that decodes. Any output that is not an error
            // object becomes "" to match the empty expectation, while an unexpected error line
            // still fails.
            if (row.reason.empty())
                got = got.rfind("{\"error\"", 0) == 0 ? got : "";
            ASSERT_EQ(got, expected) << row.recipe << " cut at " << cut;
        }
    }
}

TEST(Check, VerdictsPositionsAndRecords) {
    struct check_case {
        std::string text;
        unsigned flags;
        hvlic_verdict verdict;
        std::size_t position;
    };
    // Half of T decodes without the flag, but strict wants the full length. Position is
    // zero-based: in "AA A" the space is at index 2, while the walk's reasons count columns from 1
    // ("column 3" for "AA!A").
    const check_case cases[] = {
        {T, 0, HVLIC_OK, 0},
        {T, HVLIC_STRICT, HVLIC_OK, 0},
        {T.substr(0, 120), 0, HVLIC_OK, 0},
        {T.substr(0, 120), HVLIC_STRICT, HVLIC_SHORT, 0},
        {"", HVLIC_STRICT, HVLIC_EMPTY, 0},
        {T + "A", 0, HVLIC_TOO_LONG, 0},
        {"AAAAA", 0, HVLIC_NOT_GROUPS, 0},
        {"AA A", 0, HVLIC_OUTSIDE_ALPHABET, 2},
    };
    for (const auto& c : cases) {
        hvlic_record record;
        // Guard-filled, so the memcmp against hvlic_decode's record proves hvlic_check writes
        // every byte of the record, refused verdicts included.
        std::memset(&record, GUARD, sizeof record);
        hvlic_record decoded;
        // Sentinels that differ from every expected position. The OK rows expect 0, so the
        // position is written even when the text decodes.
        std::size_t position = 99;
        std::size_t decode_position = 98;
        EXPECT_EQ(
            hvlic_check(c.text.data(), c.text.size(), c.flags, &record, &position, nullptr, 0),
            c.verdict)
            << c.text;
        EXPECT_EQ(position, c.position);
        // The record is hvlic_decode's, a cut text's under the strict flag too.
        (void)hvlic_decode(c.text.data(), c.text.size(), &decoded, &decode_position);
        EXPECT_EQ(std::memcmp(&record, &decoded, sizeof record), 0) << c.text;
    }
}

TEST(Check, ArgumentsAndRoom) {
    char reason[HVLIC_REASON_MAX];
    std::memset(reason, GUARD, sizeof reason);
    // Cut to the room given, NUL included; nothing past it.
    EXPECT_EQ(hvlic_check("AAAAA", 5, 0, nullptr, nullptr, reason, 7), HVLIC_NOT_GROUPS);
    EXPECT_STREQ(reason, "length");
    EXPECT_EQ(static_cast<unsigned char>(reason[7]), GUARD);
    // Room 1 is only enough for the NUL.
    EXPECT_EQ(hvlic_check("AAAAA", 5, 0, nullptr, nullptr, reason, 1), HVLIC_NOT_GROUPS);
    EXPECT_STREQ(reason, "");
    std::memset(reason, GUARD, sizeof reason);
    // Room 0 writes nothing, not even a NUL.
    EXPECT_EQ(hvlic_check("AAAAA", 5, 0, nullptr, nullptr, reason, 0), HVLIC_NOT_GROUPS);
    EXPECT_EQ(static_cast<unsigned char>(reason[0]), GUARD);
    EXPECT_EQ(hvlic_check(T.data(), T.size(), 0, nullptr, nullptr, reason, sizeof reason),
              HVLIC_OK);
    EXPECT_STREQ(reason, "");
    // A null text with length 0 counts as an empty line, not as a bad argument.
    EXPECT_EQ(hvlic_check(nullptr, 0, 0, nullptr, nullptr, reason, sizeof reason), HVLIC_EMPTY);
    EXPECT_STREQ(reason, "empty line");

    std::memset(reason, GUARD, sizeof reason);
    hvlic_record record;
    std::memset(&record, GUARD, sizeof record);
    std::size_t position = 7;
    // A null text with a nonzero length, and an unknown flag bit (2u), are both refused as bad
    // arguments. Neither writes anything: the position keeps 7, and the reason and record keep
    // their guard bytes.
    EXPECT_EQ(hvlic_check(nullptr, 1, 0, &record, &position, reason, sizeof reason),
              HVLIC_INVALID_ARGUMENT);
    EXPECT_EQ(hvlic_check("AAAA", 4, 2u, &record, &position, reason, sizeof reason),
              HVLIC_INVALID_ARGUMENT);
    EXPECT_EQ(position, 7u);
    EXPECT_EQ(static_cast<unsigned char>(reason[0]), GUARD);
    EXPECT_EQ(record.bytes[0], GUARD);
    // hvlic_verdict_text gives the fixed words of a verdict, here the same words as the walk's
    // reason for a short text.
    EXPECT_STREQ(hvlic_verdict_text(HVLIC_SHORT), "shorter than 220 characters");
}

// ---------------------------------------------------------------------------
// The walk's output

struct walk_case {
    const char* name;
    std::string input;
    unsigned flags;
    // Expected JSONL output. No CSV is tabled: the test takes the CSV of a whole-fed run as the
    // expectation for every cut.
    std::string jsonl;
};

std::vector<walk_case> walk_cases() {
    // Over-long lines get these words alone, or followed by ": U+... at column N" when a
    // blank-like character is found, even one thousands of bytes into the line.
    const std::string too_long = "longer than 220 characters";
    // Added only when the line with the found character removed decodes. For example, a byte-order
    // mark before T gets it, while 221 letters plus a word joiner is too long for the walk to hold
    // and does not.
    const std::string decodes = ", and without it the text decodes";
    // Trace of the UTF-16LE case: splitting at each LF byte leaves FF FE plus T's 440 bytes,
    // ending in CR and NUL (too long). Next come a NUL, 16 bytes of eight letters, then CR and
    // NUL, giving 19 bytes. Last comes the NUL after the final LF, giving length 1. Because the
    // CRs are followed by NULs, none is dropped.
    return {
        {"no input", "", 0, ""},
        {"one text", T + "\n", 0, RECORD},
        {"CR LF", T + "\r\n" + "AAAA\r\n", 0, RECORD + ZEROS},
        {"no final LF", "AAAA\n" + T, 0, ZEROS + RECORD},
        {"a CR last without LF is kept", "AAAA\r", 0,
         error("length 5 is not a multiple of 4: U+000D CARRIAGE RETURN at column 5" + decodes)},
        {"only the CR before the LF is dropped", "AAAA\r\r\n", 0,
         error("length 5 is not a multiple of 4: U+000D CARRIAGE RETURN at column 5" + decodes)},
        {"empty lines", "\n\r\n", 0, error("empty line") + error("empty line")},
        {"every verdict", a_letters(221) + "\nAAAAA\nAA!A\n\n" + T + "\nAAAA\n", 0,
         error(too_long) + error("length 5 is not a multiple of 4") +
             error("character outside the alphabet at column 3") + error("empty line") + RECORD +
             ZEROS},
        {"every verdict, strict", a_letters(221) + "\nAAAAA\nAA!A\n\n" + T + "\nAAAA\n",
         HVLIC_STRICT,
         error(too_long) + error("length 5 is not a multiple of 4") +
             error("character outside the alphabet at column 3") + error("empty line") + RECORD +
             error("shorter than 220 characters")},
        {"a long line, then a text", a_letters(5000) + "\n" + T, 0, error(too_long) + RECORD},
        {"a long line with a space far in", a_letters(3000) + " " + a_letters(10) + "\n", 0,
         error(too_long + ": U+0020 SPACE at column 3001")},
        {"a long line ending in CR LF", a_letters(3000) + "\r\n", 0, error(too_long)},
        {"a long line with a CR inside", a_letters(3000) + "\rA\n", 0,
         error(too_long + ": U+000D CARRIAGE RETURN at column 3001")},
        {"a long line ending in CR without LF", a_letters(3000) + "\r", 0,
         error(too_long + ": U+000D CARRIAGE RETURN at column 3001")},
        {"a long line's first blank counts", a_letters(300) + "\xE2\x80\x8D\t\n", 0,
         error(too_long + ": U+200D ZERO WIDTH JOINER at column 301")},
        {"invalid UTF-8", "\xFF\xFE\xFD\xFC\n\xC0\xAF\n", 0,
         error("character outside the alphabet at column 1") +
             error("length 2 is not a multiple of 4")},
        {"a byte-order mark before a text", "\xEF\xBB\xBF" + T + "\n", 0,
         error(too_long + ": U+FEFF BYTE ORDER MARK at column 1" + decodes)},
        {"a byte-order mark before a long line", "\xEF\xBB\xBF" + a_letters(300), 0,
         error(too_long + ": U+FEFF BYTE ORDER MARK at column 1")},
        {"a blank-like sequence cut short is none",
         "\xE2\x80"
         "AA\n",
         0, error("character outside the alphabet at column 1")},
        {"the longest line held: 220 letters, a 3-byte blank, CR LF",
         a_letters(220) + "\xE2\x81\xA0\r\n", 0,
         error(too_long + ": U+2060 WORD JOINER at column 221" + decodes)},
        {"one byte more is counted", a_letters(221) + "\xE2\x81\xA0\r\n", 0,
         error(too_long + ": U+2060 WORD JOINER at column 222")},
        {"a no-break space in a cut text, strict",
         T.substr(0, 60) + "\xC2\xA0" + T.substr(60, 60) + "\n", HVLIC_STRICT,
         error("length 122 is not a multiple of 4: U+00A0 NO-BREAK SPACE at column 61")},
        {"a NUL", std::string("AAA\0\n", 5), 0,
         error("character outside the alphabet at column 4")},
        {"a UTF-16LE file with its mark and CR LF ends",
         "\xFF\xFE" + utf16(T + "\r\n" + T.substr(0, 8) + "\r\n", false), 0,
         error(too_long + LOOKS_UTF16) + error("length 19 is not a multiple of 4" + LOOKS_UTF16) +
             error("length 1 is not a multiple of 4" + LOOKS_UTF16)},
        {"a UTF-16BE file", utf16(T + "\n", true), 0, error(too_long + LOOKS_UTF16)},
        {"NUL bytes in step until late in a long line", utf16(a_letters(200), false) + "AA\n", 0,
         error(too_long)},
    };
}

TEST(Walk, TableFedWholeAndCutInTwoAtEveryByte) {
    for (const auto& c : walk_cases()) {
        ASSERT_EQ(walk(c.input, HVLIC_WALK_JSONL, c.flags), c.jsonl) << c.name;
        // The CSV runs carry the header flag, so every CSV output, even for no input, must begin
        // with the header.
        const std::string csv = walk(c.input, HVLIC_WALK_CSV, c.flags | HVLIC_WALK_HEADER);
        // rfind at position 0 is a prefix test: the header must open the output.
        ASSERT_EQ(csv.rfind(CSV_HEADER, 0), 0u) << c.name;
        for (std::size_t cut = 0; cut <= c.input.size(); ++cut) {
            ASSERT_EQ(walk(c.input, HVLIC_WALK_JSONL, c.flags, {cut}), c.jsonl)
                << c.name << " cut at " << cut;
            ASSERT_EQ(walk(c.input, HVLIC_WALK_CSV, c.flags | HVLIC_WALK_HEADER, {cut}), csv)
                << c.name << " cut at " << cut;
        }
    }
}

TEST(Walk, CsvRows) {
    const std::string input = T + "\n\n" + a_letters(220) + " \n";
    // A decoded line leaves the error column empty. A refused line leaves the eight field columns
    // empty. A reason with a comma is quoted. The space at column 221 comes after exactly 220
    // letters, so its removal leaves a text that decodes.
    EXPECT_EQ(walk(input, HVLIC_WALK_CSV, HVLIC_WALK_HEADER),
              CSV_HEADER +
                  "3,1,HV-1,64,-48,1767225600,18446744073709551615,\"PKG,\"\"7\"\"\",\r\n" +
                  ",,,,,,,,empty line\r\n"
                  ",,,,,,,,\"longer than 220 characters: U+0020 SPACE at column 221, and without "
                  "it the text decodes\"\r\n");
    // With no input, only the header is written.
    EXPECT_EQ(walk("", HVLIC_WALK_CSV, HVLIC_WALK_HEADER), CSV_HEADER);
    // Without the header flag nothing precedes the rows. "AAAA" without an LF is still given its
    // row when the walk ends.
    EXPECT_EQ(walk("AAAA", HVLIC_WALK_CSV, 0), "0,0,,0,0,0,0,,\r\n");
    // The header flag means nothing to the other formats.
    EXPECT_EQ(walk("AAAA", HVLIC_WALK_JSONL, HVLIC_WALK_HEADER), ZEROS);
}

// ---------------------------------------------------------------------------
// Against hvlic-batch

std::string read_file(const std::string& path) {
    // Binary mode keeps CR LF as written. A file that cannot be opened reads as an empty string.
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// hvlic-batch's standard output for the file, run as built (through the
// emulator of a cross build).
std::string batch_output(const std::string& path, const std::string& options) {
    // With HVLIC_EMULATOR unset, the command only gains a leading space. Standard error is
    // discarded, and the output goes to path plus ".out".
    const char* emulator = std::getenv("HVLIC_EMULATOR");
    const std::string out = path + ".out";
    const std::string command = std::string(emulator != nullptr ? emulator : "") + " " +
                                HVLIC_BATCH + " " + options + " " + path + " >" + out +
                                " 2>/dev/null";
    // Only a shell that failed to run (-1) is caught here. A failing hvlic-batch shows up as short
    // output, which the ASSERT_GT in the caller catches.
    const int status = std::system(command.c_str());
    EXPECT_NE(status, -1);
    return read_file(out);
}

// Texts of every kind, good and bad, in a random order.
std::string mixed_file(std::mt19937& random) {
    std::vector<std::string> lines;
    // Table inputs go in whole. Those without a final LF join whichever line follows them after
    // the shuffle, which makes still more mixed lines.
    for (const auto& c : walk_cases())
        lines.push_back(c.input);
    // Blank-like insertions: space, tab, CR, and the UTF-8 sequences the walk_cases reasons name
    // for their own code points.
    const std::string blanks[] = {" ", "\t", "\r", "\xC2\xA0", "\xE2\x80\x8B", "\xEF\xBB\xBF"};
    for (int i = 0; i < 400; ++i) {
        // A prefix of T whose length is a multiple of 4, from 0 up to 55 × 4 = 220, the whole
        // text.
        std::string line =
            T.substr(0, std::uniform_int_distribution<std::size_t>(0, 55)(random) * 4);
        if (i % 3 == 0)
            line.insert(std::uniform_int_distribution<std::size_t>(0, line.size())(random),
                        blanks[static_cast<std::size_t>(i) % std::size(blanks)]);
        // Added letters can take a line past 220 bytes, into the too-long verdict and past what
        // the walk holds.
        if (i % 7 == 0)
            line += a_letters(std::uniform_int_distribution<std::size_t>(1, 600)(random));
        if (i % 11 == 0)
            line[line.size() / 2] = static_cast<char>(random());
        // Every fifth line ends in CR LF, so dropping the CR before an LF is exercised across
        // chunk ends.
        line += i % 5 == 0 ? "\r\n" : "\n";
        lines.push_back(line);
    }
    // The same generator shuffles, so a fixed seed fixes the whole file.
    std::shuffle(lines.begin(), lines.end(), random);
    std::string file;
    for (const auto& line : lines)
        file += line;
    return file;
}

TEST(Walk, RandomChunkingsOfAMixedFileGiveHvlicBatchsOutput) {
    // A fixed seed makes the file and every chunking the same on each run, so a failure repeats.
    std::mt19937 random(20261216);
    const std::string input = mixed_file(random);
    // mkstemp replaces the six X's in place, so path then names the created file for hvlic-batch
    // and for removal.
    char path[] = "/tmp/hvlic-walk-test-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(fd);
    struct variant {
        const char* options;
        int format;
        unsigned flags;
    };
    // Each row pairs hvlic-batch options with the walk's format and flags. CSV takes the header
    // flag unless --no-header is given.
    const variant variants[] = {
        {"", HVLIC_WALK_JSONL, 0},
        {"--strict", HVLIC_WALK_JSONL, HVLIC_STRICT},
        {"--format=csv", HVLIC_WALK_CSV, HVLIC_WALK_HEADER},
        {"--format=csv --no-header --strict", HVLIC_WALK_CSV, HVLIC_STRICT},
    };
    for (const auto& v : variants) {
        const std::string expected = batch_output(path, v.options);
        // hvlic-batch ran and wrote a line for each input line.
        ASSERT_GT(expected.size(), std::size_t{400} * 20) << v.options;
        for (int round = 0; round < 30; ++round) {
            std::vector<std::size_t> cuts;
            std::size_t at = 0;
            while (true) {
                // Mostly small pieces, now and then a large one.
                const std::size_t most = round % 3 == 0 ? 7 : round % 3 == 1 ? 300 : 70000;
                at += std::uniform_int_distribution<std::size_t>(1, most)(random);
                if (at >= input.size())
                    break;
                cuts.push_back(at);
            }
            // Room is at least one output line, plus up to 3000 bytes, so many calls stop for lack
            // of output room rather than input.
            const std::size_t room =
                HVLIC_WALK_LINE_MAX + std::uniform_int_distribution<std::size_t>(0, 3000)(random);
            ASSERT_EQ(walk(input, v.format, v.flags, cuts, room), expected)
                << v.options << " round " << round;
        }
    }
    // The same .out file served every variant, each run overwriting it.
    std::remove(path);
    std::remove((std::string(path) + ".out").c_str());
}

// ---------------------------------------------------------------------------
// Items, stopping, room, arguments

std::vector<hvlic_walk_item> items_of(const std::string& bytes) {
    // The bytes are copied rather than cast, because std::string data need not be aligned for
    // hvlic_walk_item.
    std::vector<hvlic_walk_item> items(bytes.size() / sizeof(hvlic_walk_item));
    EXPECT_EQ(bytes.size() % sizeof(hvlic_walk_item), 0u);
    std::memcpy(items.data(), bytes.data(), items.size() * sizeof(hvlic_walk_item));
    return items;
}

TEST(Walk, ItemsGiveEachLinesPlaceVerdictRecordAndReason) {
    // Expected offsets traced: "AAAA" at 0, length 4, with its CR not counted. The empty line is
    // at 6. T is at 7, length 220. "AA!A" is at 228. 500 letters and a space are at 233, length
    // 501. The last 8 letters are at 735, with no LF.
    const std::string input =
        "AAAA\r\n\n" + T + "\nAA!A\n" + a_letters(500) + " \n" + T.substr(0, 8);
    hvlic_record example;
    ASSERT_EQ(hvlic_decode(T.data(), T.size(), &example, nullptr), HVLIC_OK);
    // Refused lines, and short ones under the strict flag, carry an all-zero record in an item.
    hvlic_record zeros{};
    struct expected_item {
        std::uint64_t offset;
        std::uint64_t length;
        hvlic_verdict verdict;
        std::uint32_t position;
        const hvlic_record* record;
        const char* reason;
    };
    const expected_item expected[] = {
        {0, 4, HVLIC_SHORT, 0, &zeros, "shorter than 220 characters"},
        {6, 0, HVLIC_EMPTY, 0, &zeros, "empty line"},
        {7, 220, HVLIC_OK, 0, &example, ""},
        {228, 4, HVLIC_OUTSIDE_ALPHABET, 2, &zeros, "character outside the alphabet at column 3"},
        {233, 501, HVLIC_TOO_LONG, 0, &zeros,
         "longer than 220 characters: U+0020 SPACE at column 501"},
        {735, 8, HVLIC_SHORT, 0, &zeros, "shorter than 220 characters"},
    };
    // Cuts every 7 bytes include cut 0, so each item must come out the same however the input is
    // split.
    for (std::size_t cut = 0; cut <= input.size(); cut += 7) {
        const auto items = items_of(walk(input, HVLIC_WALK_ITEMS, HVLIC_STRICT, {cut}));
        ASSERT_EQ(items.size(), std::size(expected));
        for (std::size_t i = 0; i < items.size(); ++i) {
            const auto& got = items[i];
            const auto& want = expected[i];
            // number counts lines from 1.
            EXPECT_EQ(got.number, i + 1);
            EXPECT_EQ(got.offset, want.offset) << i;
            EXPECT_EQ(got.length, want.length) << i;
            EXPECT_EQ(got.verdict, want.verdict) << i;
            EXPECT_EQ(got.position, want.position) << i;
            EXPECT_EQ(std::memcmp(&got.record, want.record, sizeof got.record), 0) << i;
            // The item holds its reason as a NUL-terminated string.
            EXPECT_STREQ(got.reason, want.reason) << i;
        }
    }
}

TEST(Walk, EntriesAreItemsWithTheFindingBehindEachReason) {
    // Each line ends in a different finding: a space, a tab, a no-break space, a CR inside and at
    // the end, an empty line, UTF-16, a byte-order mark, punctuation, and T with a CR that the LF
    // makes droppable.
    const std::vector<std::string> lines = {T,
                                            "AAAA ",
                                            a_letters(300) + "\t" + a_letters(300),
                                            T + "\xC2\xA0",
                                            "AA\rAA\r",
                                            "",
                                            utf16(T, false),
                                            "AA\xEF\xBB\xBF",
                                            "!!!!",
                                            T + "\r"};
    std::string input;
    for (const auto& line : lines)
        input += line + "\n";
    for (const unsigned flags : {0u, HVLIC_STRICT}) {
        for (std::size_t cut = 0; cut <= input.size(); cut += 5) {
            const std::string entries = walk(input, HVLIC_WALK_ENTRIES, flags, {cut});
            const std::string items = walk(input, HVLIC_WALK_ITEMS, flags, {cut});
            // One entry and one item for each line, the empty line included.
            ASSERT_EQ(entries.size(), lines.size() * sizeof(hvlic_walk_entry));
            ASSERT_EQ(items.size(), lines.size() * sizeof(hvlic_walk_item));
            for (std::size_t i = 0; i < lines.size(); ++i) {
                hvlic_walk_entry entry;
                std::memcpy(&entry, entries.data() + i * sizeof entry, sizeof entry);
                // An entry starts with the same bytes the items format writes for that line.
                EXPECT_EQ(std::memcmp(&entry.item, items.data() + i * sizeof entry.item,
                                      sizeof entry.item),
                          0)
                    << i;
                // The finding of the line as one text (its CR before the LF
                // dropped), as the words of both say.
                std::string text = lines[i];
                // The walk drops one CR before an LF, so "AA\rAA\r" is diagnosed as "AA\rAA",
                // keeping its inner CR.
                if (!text.empty() && text.back() == '\r')
                    text.pop_back();
                hvlic_finding finding;
                char reason[HVLIC_REASON_MAX];
                (void)hvlic_diagnose(text.data(), text.size(), flags, nullptr, nullptr, &finding,
                                     reason, sizeof reason);
                EXPECT_STREQ(entry.item.reason, reason) << i;
                // The finding must match hvlic_diagnose byte for byte, under both flag settings
                // and at every cut.
                EXPECT_EQ(std::memcmp(&entry.finding, &finding, sizeof finding), 0)
                    << i << " cut at " << cut << ": " << reason;
            }
        }
    }
    // The finding of a decoded line, and of one too long to hold, and that a
    // line looks like UTF-16.
    const std::string some =
        walk(T + "\n" + a_letters(300) + " A\n" + utf16(T, true) + "\n", HVLIC_WALK_ENTRIES, 0);
    ASSERT_EQ(some.size(), 3 * sizeof(hvlic_walk_entry));
    hvlic_walk_entry entry[3];
    std::memcpy(entry, some.data(), sizeof entry);
    // A decoded line reports no code point and no flags.
    EXPECT_EQ(entry[0].finding.code_point, 0u);
    EXPECT_EQ(entry[0].finding.flags, 0u);
    EXPECT_EQ(entry[1].finding.code_point, 0x20u);
    // The space after 300 letters is at column 301 and takes 1 byte, even though the line is far
    // longer than a text.
    EXPECT_EQ(entry[1].finding.column, 301u);
    EXPECT_EQ(entry[1].finding.size, 1u);
    EXPECT_EQ(entry[1].finding.flags, 0u);
    EXPECT_EQ(entry[2].finding.code_point, 0u);
    // UTF-16 is reported as a flag, with no code point.
    EXPECT_EQ(entry[2].finding.flags, HVLIC_FINDING_UTF16);
}

TEST(Walk, StopRefusedReturnsAfterEachRefusedLine) {
    // The lines are "AAAA", "A", "AAAA", "B!", and "AAAA" with no LF. "B!" is refused for its
    // length before its alphabet.
    const std::string input = "AAAA\nA\nAAAA\nB!\nAAAA";
    walk_memory memory;
    hvlic_walk* w = hvlic_walk_start(memory.bytes, sizeof memory.bytes, HVLIC_WALK_JSONL,
                                     HVLIC_WALK_STOP_REFUSED);
    ASSERT_NE(w, nullptr);
    // Before any line is refused, the walk's reason is empty.
    EXPECT_STREQ(hvlic_walk_reason(w), "");
    char out[4096];
    std::size_t written = 0;
    hvlic_walk_totals counts;
    struct stop {
        std::size_t consumed;
        std::uint64_t lines;
        std::uint64_t refused;
        const char* reason;
    };
    const stop stops[] = {
        {7, 2, 1, "length 1 is not a multiple of 4"},
        {8, 4, 2, "length 2 is not a multiple of 4"},
        {4, 4, 2, "length 2 is not a multiple of 4"},  // the last line waits for the end
    };
    std::size_t at = 0;
    for (const auto& s : stops) {
        const std::size_t taken =
            hvlic_walk_feed(w, input.data() + at, input.size() - at, out, sizeof out, &written);
        EXPECT_EQ(taken, s.consumed);
        at += taken;
        hvlic_walk_counts(w, &counts);
        EXPECT_EQ(counts.lines, s.lines);
        EXPECT_EQ(counts.refused, s.refused);
        EXPECT_STREQ(hvlic_walk_reason(w), s.reason);
    }
    EXPECT_EQ(hvlic_walk_end(w, out, sizeof out, &written), 0);
    EXPECT_EQ(std::string(out, written), ZEROS);
    hvlic_walk_counts(w, &counts);
    EXPECT_EQ(counts.lines, 5u);
    // An ended walk takes and writes nothing more.
    EXPECT_EQ(hvlic_walk_feed(w, "AAAA\n", 5, out, sizeof out, &written), 0u);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(hvlic_walk_end(w, out, sizeof out, &written), 0);
    EXPECT_EQ(written, 0u);
}

TEST(Walk, OutputRoomDownToOneLine) {
    std::string input;
    for (int i = 0; i < 20; ++i)
        input += T + "\n";
    walk_memory memory;
    hvlic_walk* w =
        hvlic_walk_start(memory.bytes, sizeof memory.bytes, HVLIC_WALK_CSV, HVLIC_WALK_HEADER);
    // Eight guard bytes follow exactly one line's room.
    std::vector<char> out(HVLIC_WALK_LINE_MAX + 8, static_cast<char>(GUARD));
    std::size_t written = 99;
    // Less than a line's room: nothing taken, nothing written.
    EXPECT_EQ(hvlic_walk_feed(w, input.data(), input.size(), out.data(), HVLIC_WALK_LINE_MAX - 1,
                              &written),
              0u);
    EXPECT_EQ(written, 0u);
    // End fails with -1 for too little room but leaves the walk usable: the feeds below still go
    // on from the start.
    EXPECT_EQ(hvlic_walk_end(w, out.data(), HVLIC_WALK_LINE_MAX - 1, &written), -1);
    EXPECT_EQ(static_cast<unsigned char>(out[0]), GUARD);
    // A line's room: the header alone first, then one line a call.
    std::size_t at =
        hvlic_walk_feed(w, input.data(), input.size(), out.data(), HVLIC_WALK_LINE_MAX, &written);
    EXPECT_EQ(at, 0u);
    EXPECT_EQ(std::string(out.data(), written), CSV_HEADER);
    for (int line = 0; line < 20; ++line) {
        const std::size_t taken = hvlic_walk_feed(w, input.data() + at, input.size() - at,
                                                  out.data(), HVLIC_WALK_LINE_MAX, &written);
        // From then on each call takes exactly one text and its LF, 221 bytes, and writes its one
        // row.
        EXPECT_EQ(taken, T.size() + 1);
        EXPECT_EQ(std::string(out.data(), written),
                  "3,1,HV-1,64,-48,1767225600,18446744073709551615,\"PKG,\"\"7\"\"\",\r\n");
        at += taken;
    }
    for (std::size_t i = HVLIC_WALK_LINE_MAX; i < out.size(); ++i)
        EXPECT_EQ(static_cast<unsigned char>(out[i]), GUARD);
}

TEST(Walk, Arguments) {
    walk_memory memory;
    EXPECT_GT(hvlic_walk_size(), 0u);
    EXPECT_LE(hvlic_walk_size(), sizeof memory.bytes);
    // Each of these is refused: null memory, one byte less than hvlic_walk_size, memory off the
    // 16-byte alignment, format 4 or -1, and the unknown flag 8u.
    EXPECT_EQ(hvlic_walk_start(nullptr, sizeof memory.bytes, HVLIC_WALK_JSONL, 0), nullptr);
    EXPECT_EQ(hvlic_walk_start(memory.bytes, hvlic_walk_size() - 1, HVLIC_WALK_JSONL, 0), nullptr);
    EXPECT_EQ(hvlic_walk_start(memory.bytes + 1, sizeof memory.bytes - 1, HVLIC_WALK_JSONL, 0),
              nullptr);
    EXPECT_EQ(hvlic_walk_start(memory.bytes, sizeof memory.bytes, 4, 0), nullptr);
    EXPECT_EQ(hvlic_walk_start(memory.bytes, sizeof memory.bytes, -1, 0), nullptr);
    EXPECT_EQ(hvlic_walk_start(memory.bytes, sizeof memory.bytes, HVLIC_WALK_JSONL, 8u), nullptr);
    // Exactly hvlic_walk_size bytes suffice with all three flags, and the handle is the start of
    // the given memory.
    hvlic_walk* w = hvlic_walk_start(memory.bytes, hvlic_walk_size(), HVLIC_WALK_JSONL,
                                     HVLIC_STRICT | HVLIC_WALK_HEADER | HVLIC_WALK_STOP_REFUSED);
    ASSERT_EQ(static_cast<void*>(w), static_cast<void*>(memory.bytes));
    char out[2 * HVLIC_WALK_LINE_MAX];
    std::size_t written = 5;
    // A null walk takes nothing and sets written to 0.
    EXPECT_EQ(hvlic_walk_feed(nullptr, "A\n", 2, out, sizeof out, &written), 0u);
    EXPECT_EQ(written, 0u);
    // A null input, a null output, or a null written each take nothing. So does a null input of
    // length 0.
    EXPECT_EQ(hvlic_walk_feed(w, nullptr, 2, out, sizeof out, &written), 0u);
    EXPECT_EQ(hvlic_walk_feed(w, "A\n", 2, nullptr, sizeof out, &written), 0u);
    EXPECT_EQ(hvlic_walk_feed(w, "A\n", 2, out, sizeof out, nullptr), 0u);
    EXPECT_EQ(hvlic_walk_feed(w, nullptr, 0, out, sizeof out, &written), 0u);
    EXPECT_EQ(hvlic_walk_end(nullptr, out, sizeof out, &written), -1);
    EXPECT_EQ(hvlic_walk_end(w, out, sizeof out, nullptr), -1);
    // A null walk gives zero counts. A null destination is ignored, and a null walk's reason is
    // "".
    hvlic_walk_totals counts{1, 1};
    hvlic_walk_counts(nullptr, &counts);
    EXPECT_EQ(counts.lines, 0u);
    hvlic_walk_counts(w, nullptr);
    EXPECT_STREQ(hvlic_walk_reason(nullptr), "");
    // The state holds no pointer: a copy goes on where the original was.
    w = hvlic_walk_start(memory.bytes, hvlic_walk_size(), HVLIC_WALK_JSONL, 0);
    // All 7 bytes are taken: "AAAA" is written at once, and "AA" is held inside the state.
    EXPECT_EQ(hvlic_walk_feed(w, "AAAA\nAA", 7, out, sizeof out, &written), 7u);
    walk_memory copy = memory;
    auto* moved = reinterpret_cast<hvlic_walk*>(copy.bytes);
    // The copy finishes "AA" + "AA" as "AAAA", so the held bytes live in the state memory itself
    // and not behind a pointer to it.
    EXPECT_EQ(hvlic_walk_feed(moved, "AA\n", 3, out, sizeof out, &written), 3u);
    EXPECT_EQ(std::string(out, written), ZEROS);
}

}  // namespace
