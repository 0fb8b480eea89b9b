// Fuzz target: arbitrary input through the library's walk (hvlic.h), the
// line reader and writers of hvlic-batch, without a process.
//
// The first two bytes choose the flags, the sizes of the chunks that the
// input is fed in and the room given for output, so lines, CR LF pairs and
// UTF-8 sequences are cut at every place; the rest is the input.
//
// Checks: the output is the same whatever the chunks and the room; the lines
// are those of a plain split at LF (a CR before the LF dropped, a last line
// without LF counted), each line's verdict, record and reason are those of a
// model of the rule, of _hvlic_decode and of hvlic_check on the whole line,
// and every JSON line parses as RFC 8259 JSON and every CSV row as RFC 4180,
// and both give back the record's fields, byte for byte, or the refusal.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "csv_writer.h"
#include "fuzz_support.h"
#include "hv_license_utils.h"
#include "hvlic.h"
#include "json_writer.h"

namespace {

// ---------------------------------------------------------------------------
// What the output must say, from the record and the verdict.

struct expected_values {
    std::vector<std::string> fields;  // the eight fields as text, in order
    std::string error;                // a refusal's problem, or empty
};

std::string text_field(const char* field, std::size_t width) {
    return std::string(field, strnlen(field, width));
}

expected_values expect(const hv::hv_license_t& license, const std::string& reason) {
    expected_values e;
    if (!reason.empty()) {
        e.error = reason;
        return e;
    }
    e.fields = {std::to_string(license.category),
                std::to_string(license.type),
                text_field(license.sn, sizeof license.sn),
                std::to_string(static_cast<std::int32_t>(hv::hv_load_le32(license.resource_unit))),
                std::to_string(static_cast<std::int32_t>(hv::hv_load_le32(license.available_unit))),
                std::to_string(hv::hv_load_le64(license.start_time)),
                std::to_string(hv::hv_load_le64(license.end_time)),
                text_field(license.package_key, sizeof license.package_key)};
    return e;
}

// ---------------------------------------------------------------------------
// A strict reader of the JSON that a line may hold: one object of members
// whose values are integers, strings or objects of strings.

struct json_reader {
    std::string_view in;
    std::size_t at = 0;

    bool eat(char c) {
        if (at < in.size() && in[at] == c) {
            ++at;
            return true;
        }
        return false;
    }

    std::optional<unsigned> hex4() {
        if (in.size() - at < 4)
            return std::nullopt;
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = in[at++];
            const int d = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
            if (d < 0)
                return std::nullopt;
            v = v << 4 | static_cast<unsigned>(d);
        }
        return v;
    }

    static void put_utf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | cp >> 6);
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | cp >> 12);
            out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | cp >> 18);
            out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // A string's value as UTF-8 bytes; raw text must be UTF-8 without controls.
    std::optional<std::string> string() {
        if (!eat('"'))
            return std::nullopt;
        std::string out;
        const std::size_t start = at;
        while (at < in.size() && in[at] != '"') {
            const auto c = static_cast<unsigned char>(in[at]);
            if (c < 0x20)
                return std::nullopt;
            if (c != '\\') {
                out += in[at++];
                continue;
            }
            ++at;
            if (at == in.size())
                return std::nullopt;
            const char e = in[at++];
            switch (e) {
            case '"':
            case '\\':
            case '/': out += e; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                auto cp = hex4();
                if (!cp || (*cp >= 0xDC00 && *cp <= 0xDFFF))
                    return std::nullopt;
                if (*cp >= 0xD800 && *cp <= 0xDBFF) {
                    if (!eat('\\') || !eat('u'))
                        return std::nullopt;
                    const auto low = hex4();
                    if (!low || *low < 0xDC00 || *low > 0xDFFF)
                        return std::nullopt;
                    cp = 0x10000 + ((*cp - 0xD800) << 10) + (*low - 0xDC00);
                }
                put_utf8(out, *cp);
                break;
            }
            default: return std::nullopt;
            }
        }
        if (!eat('"') || !fuzz_is_utf8(in.substr(start, at - 1 - start)))
            return std::nullopt;
        return out;
    }

    static bool fuzz_is_utf8(std::string_view s) {
        // Decoded the slow way, independently of the writer's check.
        std::size_t i = 0;
        while (i < s.size()) {
            const auto c = static_cast<unsigned char>(s[i]);
            const int n = c < 0x80 ? 1 : c >> 5 == 6 ? 2 : c >> 4 == 14 ? 3 : c >> 3 == 30 ? 4 : 0;
            if (n == 0 || s.size() - i < static_cast<std::size_t>(n))
                return false;
            unsigned cp = n == 1 ? c : c & (0x7F >> n);
            for (int k = 1; k < n; ++k) {
                const auto t = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
                if (t >> 6 != 2)
                    return false;
                cp = cp << 6 | (t & 0x3F);
            }
            const unsigned least[] = {0, 0, 0x80, 0x800, 0x10000};
            if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
                return false;
            i += static_cast<std::size_t>(n);
        }
        return true;
    }

    // An integer in JSON's grammar (no leading zeros, no fraction), as text.
    std::optional<std::string> integer() {
        const std::size_t start = at;
        eat('-');
        if (eat('0')) {
            // nothing may follow a leading zero
        } else {
            if (at == in.size() || in[at] < '1' || in[at] > '9')
                return std::nullopt;
            while (at < in.size() && in[at] >= '0' && in[at] <= '9')
                ++at;
        }
        return std::string(in.substr(start, at - start));
    }

    // A text field: a string, or {"hex":"..."} with an even count of lower-case digits.
    std::optional<std::string> text_value() {
        if (at < in.size() && in[at] == '"')
            return string();
        if (!eat('{'))
            return std::nullopt;
        const auto name = string();
        if (!name || *name != "hex" || !eat(':'))
            return std::nullopt;
        const auto digits = string();
        if (!digits || !eat('}') || digits->size() % 2 != 0)
            return std::nullopt;
        std::string bytes;
        for (std::size_t i = 0; i < digits->size(); i += 2) {
            int v = 0;
            for (std::size_t k = 0; k < 2; ++k) {
                const char c = (*digits)[i + k];
                if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
                    return std::nullopt;
                v = v << 4 | (c <= '9' ? c - '0' : c - 'a' + 10);
            }
            bytes += static_cast<char>(v);
        }
        // The hex form is only for text that is not UTF-8.
        if (fuzz_is_utf8(bytes))
            return std::nullopt;
        return bytes;
    }
};

constexpr const char* FIELD_NAMES[] = {"category",       "type",       "sn",       "resource_unit",
                                       "available_unit", "start_time", "end_time", "package_key"};

// The line must be the expected object exactly, and end with its LF.
void check_json(std::string_view line, const expected_values& e) {
    FUZZ_CHECK(!line.empty() && line.back() == '\n');
    FUZZ_CHECK(line.find('\n') == line.size() - 1);
    json_reader r{line.substr(0, line.size() - 1)};
    FUZZ_CHECK(r.eat('{'));
    if (!e.error.empty()) {
        const auto name = r.string();
        FUZZ_CHECK(name && *name == "error" && r.eat(':'));
        const auto problem = r.string();
        FUZZ_CHECK(problem && *problem == e.error);
    } else {
        for (std::size_t i = 0; i < 8; ++i) {
            FUZZ_CHECK(i == 0 || r.eat(','));
            const auto name = r.string();
            FUZZ_CHECK(name && *name == FIELD_NAMES[i] && r.eat(':'));
            const bool text = i == 2 || i == 7;
            const auto value = text ? r.text_value() : r.integer();
            FUZZ_CHECK(value && *value == e.fields[i]);
        }
    }
    FUZZ_CHECK(r.eat('}') && r.at == r.in.size());
}

// An RFC 4180 row ending in CRLF: its fields, or nothing when malformed.
std::optional<std::vector<std::string>> csv_row(std::string_view row) {
    if (row.size() < 2 || row.substr(row.size() - 2) != "\r\n")
        return std::nullopt;
    row.remove_suffix(2);
    std::vector<std::string> fields(1);
    std::size_t i = 0;
    while (i < row.size()) {
        if (row[i] == '"' && fields.back().empty()) {
            ++i;
            for (;;) {
                if (i == row.size())
                    return std::nullopt;
                if (row[i] == '"') {
                    if (i + 1 < row.size() && row[i + 1] == '"') {
                        fields.back() += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                fields.back() += row[i++];
            }
            if (i < row.size() && row[i] != ',')
                return std::nullopt;
        } else if (row[i] == ',') {
            fields.emplace_back();
            ++i;
        } else {
            if (row[i] == '"' || row[i] == '\r' || row[i] == '\n')
                return std::nullopt;
            fields.back() += row[i++];
        }
    }
    return fields;
}

void check_csv(std::string_view row, const expected_values& e) {
    const auto fields = csv_row(row);
    FUZZ_CHECK(fields && fields->size() == 9);
    if (!e.error.empty()) {
        for (std::size_t i = 0; i < 8; ++i)
            FUZZ_CHECK((*fields)[i].empty());
        FUZZ_CHECK((*fields)[8] == e.error);
    } else {
        for (std::size_t i = 0; i < 8; ++i)
            FUZZ_CHECK((*fields)[i] == e.fields[i]);
        FUZZ_CHECK((*fields)[8].empty());
    }
}

// ---------------------------------------------------------------------------
// The line rule, modelled from its definition.

struct model_line {
    std::string text;
    std::uint64_t offset;
};

std::vector<model_line> split_lines(std::string_view in) {
    std::vector<model_line> lines;
    std::uint64_t offset = 0;
    while (!in.empty()) {
        const std::size_t lf = in.find('\n');
        std::string_view line = in.substr(0, lf);
        const std::size_t taken = lf == std::string_view::npos ? in.size() : lf + 1;
        if (lf != std::string_view::npos && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back({std::string(line), offset});
        offset += taken;
        in.remove_prefix(taken);
    }
    return lines;
}

hvlic_verdict model_verdict(const std::string& line, bool strict, std::size_t& position) {
    position = 0;
    if (line.empty())
        return HVLIC_EMPTY;
    if (line.size() > hv::HV_LICENSE_TEXT_MAX)
        return HVLIC_TOO_LONG;
    if (line.size() % 4 != 0)
        return HVLIC_NOT_GROUPS;
    position = fuzz::first_outside_alphabet(line.data(), line.size());
    if (position < line.size())
        return HVLIC_OUTSIDE_ALPHABET;
    position = 0;
    return strict && line.size() < hv::HV_LICENSE_TEXT_MAX ? HVLIC_SHORT : HVLIC_OK;
}

// The first blank character's words as a refusal ends with them, found by
// searching for each one's bytes: "" when the line has none.
// Whether a line looks like UTF-16 read as bytes: it holds a NUL, and NUL
// and other bytes take turns from its first byte, or from its third after a
// byte order mark (FF FE or FE FF).
bool model_looks_utf16(const std::string& line) {
    if (line.find('\0') == std::string::npos)
        return false;
    const bool mark = line.size() >= 4 &&
                      (line.compare(0, 2, "\xFF\xFE") == 0 || line.compare(0, 2, "\xFE\xFF") == 0);
    for (std::size_t i = mark ? 3 : 1; i < line.size(); ++i)
        if ((line[i] == '\0') == (line[i - 1] == '\0'))
            return false;
    return true;
}

std::string model_blank_words(const std::string& line) {
    if (model_looks_utf16(line))
        return ": the line looks like UTF-16; save the file as UTF-8 or ASCII";
    static const std::pair<std::string_view, std::string_view> blanks[] = {
        {" ", "U+0020 SPACE"},
        {"\t", "U+0009 CHARACTER TABULATION"},
        {"\r", "U+000D CARRIAGE RETURN"},
        {"\xC2\xA0", "U+00A0 NO-BREAK SPACE"},
        {"\xE2\x80\x8B", "U+200B ZERO WIDTH SPACE"},
        {"\xE2\x80\x8C", "U+200C ZERO WIDTH NON-JOINER"},
        {"\xE2\x80\x8D", "U+200D ZERO WIDTH JOINER"},
        {"\xE2\x81\xA0", "U+2060 WORD JOINER"},
        {"\xEF\xBB\xBF", "U+FEFF BYTE ORDER MARK"}};
    std::size_t first = std::string::npos;
    std::string_view name;
    for (const auto& [bytes, words] : blanks) {
        const std::size_t at = line.find(bytes);
        if (at < first) {
            first = at;
            name = words;
        }
    }
    if (first == std::string::npos)
        return "";
    return ": " + std::string(name) + " at column " + std::to_string(first + 1);
}

// The whole output of a walk over input, fed in chunks of the sizes that
// `piece` starts, with `room` bytes of output at a time.
std::string walk_output(std::string_view input, int format, unsigned flags, std::size_t piece,
                        std::size_t room) {
    alignas(8) char memory[2048];
    FUZZ_CHECK(hvlic_walk_size() <= sizeof memory);
    hvlic_walk* walk = hvlic_walk_start(memory, sizeof memory, format, flags);
    FUZZ_CHECK(walk != nullptr);
    std::vector<char> out(room);
    std::string all;
    std::size_t written = 0;
    std::size_t at = 0;
    while (at < input.size()) {
        const std::size_t n = std::min(piece, input.size() - at);
        std::size_t used = 0;
        // Each call takes at least one line while there is room for one.
        while (used < n) {
            const std::size_t taken = hvlic_walk_feed(walk, input.data() + at + used, n - used,
                                                      out.data(), out.size(), &written);
            FUZZ_CHECK(written <= out.size());
            FUZZ_CHECK(taken > 0 || written > 0);
            all.append(out.data(), written);
            used += taken;
        }
        at += n;
        piece = piece % 251 + 1;
    }
    FUZZ_CHECK(hvlic_walk_end(walk, out.data(), out.size(), &written) == 0);
    all.append(out.data(), written);
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::quiet_streams(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const bool strict = (data[0] & 1) != 0;
    const unsigned flags = strict ? HVLIC_STRICT : 0u;
    const std::size_t piece = std::size_t{data[0]} / 2 + 1;
    const std::size_t room = HVLIC_WALK_LINE_MAX + std::size_t{data[1]} * 8;
    const std::string_view input(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::vector<model_line> lines = split_lines(input);

    // The same bytes, whatever the chunks and the room.
    const std::size_t whole = input.size() + 1;
    const std::size_t most = HVLIC_WALK_LINE_MAX * (lines.size() + 2);
    const std::string jsonl = walk_output(input, HVLIC_WALK_JSONL, flags, piece, room);
    FUZZ_CHECK(jsonl == walk_output(input, HVLIC_WALK_JSONL, flags, whole, most));
    const std::string csv =
        walk_output(input, HVLIC_WALK_CSV, flags | HVLIC_WALK_HEADER, piece, room);
    FUZZ_CHECK(csv == walk_output(input, HVLIC_WALK_CSV, flags | HVLIC_WALK_HEADER, whole, most));
    const std::string items = walk_output(input, HVLIC_WALK_ITEMS, flags, piece, room);
    FUZZ_CHECK(items.size() == lines.size() * sizeof(hvlic_walk_item));

    constexpr std::string_view HEADER =
        "category,type,sn,resource_unit,available_unit,start_time,end_time,package_key,error\r\n";
    FUZZ_CHECK(csv.compare(0, HEADER.size(), HEADER) == 0);
    std::size_t json_at = 0;
    std::size_t csv_at = HEADER.size();
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string& want = lines[n].text;
        hvlic_walk_item item;
        std::memcpy(&item, items.data() + n * sizeof item, sizeof item);
        FUZZ_CHECK(item.number == n + 1 && item.offset == lines[n].offset &&
                   item.length == want.size());

        // As the walk decides, against the model, _hvlic_decode and hvlic_check.
        std::size_t position = 0;
        const hvlic_verdict model = model_verdict(want, strict, position);
        FUZZ_CHECK(item.verdict == model && item.position == position);
        hvlic_record record;
        std::memset(&record, 0xA5, sizeof record);
        char reason[HVLIC_REASON_MAX];
        std::memset(reason, 0xA5, sizeof reason);
        FUZZ_CHECK(hvlic_check(want.data(), want.size(), flags, &record, &position, reason,
                               sizeof reason) == model);
        FUZZ_CHECK(std::strcmp(reason, item.reason) == 0);
        if (model != HVLIC_OK)
            std::memset(&record, 0, sizeof record);
        FUZZ_CHECK(std::memcmp(&record, &item.record, sizeof record) == 0);
        if (want.find('\0') == std::string::npos && model != HVLIC_SHORT) {
            hv::hv_license_t reference;
            const std::uint8_t decoded = hv::_hvlic_decode(want.c_str(), &reference);
            FUZZ_CHECK(decoded == (model == HVLIC_OK ? 0 : 1));
            if (model == HVLIC_OK)
                FUZZ_CHECK(std::memcmp(&reference, &record, sizeof record) == 0);
        }
        // The blank character's words, when there is one, end the reason,
        // whether or not the text decodes without it.
        const std::string reason_text = reason;
        const std::string words = model == HVLIC_OK ? "" : model_blank_words(want);
        const std::string without = ", and without it the text decodes";
        const std::string core = reason_text.size() >= without.size() &&
                                         reason_text.compare(reason_text.size() - without.size(),
                                                             without.size(), without) == 0
                                     ? reason_text.substr(0, reason_text.size() - without.size())
                                     : reason_text;
        FUZZ_CHECK(core.size() >= words.size() &&
                   core.compare(core.size() - words.size(), words.size(), words) == 0);
        FUZZ_CHECK(words.empty() ? core == reason_text : true);

        hv::hv_license_t license;
        std::memcpy(&license, record.bytes, sizeof license);
        const expected_values e = expect(license, reason_text);
        const std::size_t json_end = jsonl.find('\n', json_at);
        FUZZ_CHECK(json_end != std::string::npos);
        check_json(std::string_view(jsonl).substr(json_at, json_end + 1 - json_at), e);
        json_at = json_end + 1;
        // A row ends at the first CRLF outside quotes; text fields may hold CR LF.
        std::size_t csv_end = csv_at;
        for (bool quoted = false; csv_end < csv.size(); ++csv_end) {
            if (csv[csv_end] == '"')
                quoted = !quoted;
            else if (!quoted && csv[csv_end] == '\n')
                break;
        }
        FUZZ_CHECK(csv_end < csv.size());
        check_csv(std::string_view(csv).substr(csv_at, csv_end + 1 - csv_at), e);
        csv_at = csv_end + 1;

        // A record with every byte from the input, so that the writers also
        // meet text fields the alphabet cannot make as often.
        if (want.size() >= hv::HV_LICENSE_SIZE && n == 0) {
            hv::hv_license_t raw;
            std::memcpy(&raw, want.data(), sizeof raw);
            const expected_values r = expect(raw, "");
            char json_line[JSON_LINE_MAX];
            char csv_line[CSV_LINE_MAX];
            const char* end = write_json_record(json_line, raw);
            check_json(std::string_view(json_line, static_cast<std::size_t>(end - json_line)), r);
            end = write_csv_record(csv_line, raw);
            check_csv(std::string_view(csv_line, static_cast<std::size_t>(end - csv_line)), r);
        }
    }
    FUZZ_CHECK(json_at == jsonl.size() && csv_at == csv.size());
    return 0;
}
