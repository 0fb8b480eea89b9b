// Fuzz target: arbitrary input through hvlic-batch's line reader and both
// writers, without a process.
//
// The first two bytes choose the reader's buffer size and the sizes of the
// pieces its read function hands out, so lines cross block ends anywhere;
// the rest is the input.
//
// Checks: the lines are those of a plain split at LF (a CR before the LF
// dropped, a last line without LF counted), a line is held whole when it is
// short enough to be a license text, and its verdict and record are those of
// a model of the rule and of _hvlic_decode. Every JSON line parses as RFC 8259
// JSON and every CSV row as RFC 4180, and both give back the record's fields,
// byte for byte, or the refusal.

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
#include "json_writer.h"
#include "line_reader.h"
#include "problem_text.h"

namespace {

struct piece_source {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at;
    std::size_t piece;  // the most one read hands out
};

long read_pieces(void* source, char* buffer, std::size_t capacity) {
    auto& s = *static_cast<piece_source*>(source);
    const std::size_t n = std::min({capacity, s.piece, s.size - s.at});
    std::memcpy(buffer, s.data + s.at, n);
    s.at += n;
    // Vary the piece size so that block ends fall at every offset.
    s.piece = s.piece % 251 + 1;
    return static_cast<long>(n);
}

// ---------------------------------------------------------------------------
// What the output must say, from the record and the verdict.

struct expected_values {
    std::vector<std::string> fields;  // the eight fields as text, in order
    std::string error;                // a refusal's problem, or empty
};

std::string text_field(const char* field, std::size_t width) {
    return std::string(field, strnlen(field, width));
}

expected_values expect(const hv::hv_license_t& license, const hv::hv_text_check& check,
                       std::size_t length) {
    expected_values e;
    if (check.verdict != hv::hv_text_verdict::OK) {
        char problem[PROBLEM_TEXT_MAX];
        e.error.assign(problem, write_problem_text(problem, check, length));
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
            const int d = c >= '0' && c <= '9' ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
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
            case '"': case '\\': case '/': out += e; break;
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
            default:
                return std::nullopt;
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

constexpr const char* FIELD_NAMES[] = {"category", "type", "sn", "resource_unit",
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

std::vector<std::string> split_lines(std::string_view in) {
    std::vector<std::string> lines;
    while (!in.empty()) {
        const std::size_t lf = in.find('\n');
        std::string_view line = in.substr(0, lf);
        if (lf != std::string_view::npos && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.emplace_back(line);
        in = lf == std::string_view::npos ? std::string_view{} : in.substr(lf + 1);
    }
    return lines;
}

hv::hv_text_check model_verdict(const std::string& line) {
    using hv::hv_text_verdict;
    if (line.empty())
        return {hv_text_verdict::EMPTY, 0};
    if (line.size() > hv::HV_LICENSE_TEXT_MAX)
        return {hv_text_verdict::TOO_LONG, 0};
    if (line.size() % 4 != 0)
        return {hv_text_verdict::LENGTH_NOT_GROUPS, 0};
    const std::size_t bad = fuzz::first_outside_alphabet(line.data(), line.size());
    if (bad < line.size())
        return {hv_text_verdict::OUTSIDE_ALPHABET, bad};
    return {hv_text_verdict::OK, 0};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::quiet_streams(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    // Small buffers make the reader keep, move and skip lines often.
    const std::size_t capacity = LINE_HELD_MAX + 1 + data[0] * 4u;
    piece_source source{data + 2, size - 2, 0, std::size_t{data[1]} + 1};
    std::vector<char> buffer(capacity);
    line_reader reader = make_line_reader(read_pieces, &source, buffer.data(), capacity);

    const std::string_view input(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::vector<std::string> lines = split_lines(input);

    char json[JSON_LINE_MAX];
    char csv[CSV_LINE_MAX];
    std::size_t n = 0;
    line got{};
    int error = 0;
    for (;;) {
        const line_status status = next_line(reader, got, &error);
        FUZZ_CHECK(status != line_status::READ_ERROR);
        if (status == line_status::END)
            break;
        FUZZ_CHECK(n < lines.size());
        const std::string& want = lines[n++];
        FUZZ_CHECK(got.length == want.size());
        if (got.whole)
            FUZZ_CHECK(std::string_view(got.text, got.length) == want);
        else
            FUZZ_CHECK(got.length > hv::HV_LICENSE_TEXT_MAX);

        // As the tool decides, against the model and against _hvlic_decode.
        hv::hv_license_t license;
        std::memset(&license, 0xA5, sizeof license);
        const hv::hv_text_check check =
            got.whole ? hv::_hvlic_decode_text(got.text, got.length, license)
                      : hv::hv_text_check{hv::_hvlic_text_length_verdict(got.length), 0};
        if (!got.whole)
            std::memset(&license, 0, sizeof license);
        const hv::hv_text_check model = model_verdict(want);
        FUZZ_CHECK(check.verdict == model.verdict && check.position == model.position);
        if (want.find('\0') == std::string::npos) {
            hv::hv_license_t reference;
            const std::uint8_t decoded = hv::_hvlic_decode(want.c_str(), &reference);
            FUZZ_CHECK(decoded == (check.verdict == hv::hv_text_verdict::OK ? 0 : 1));
            FUZZ_CHECK(std::memcmp(&reference, &license, sizeof license) == 0);
        }

        const expected_values e = expect(license, check, got.length);
        const bool ok = check.verdict == hv::hv_text_verdict::OK;
        const char* json_end = ok ? write_json_record(json, license)
                                  : write_json_refusal(json, check, got.length);
        FUZZ_CHECK(json_end <= json + sizeof json);
        check_json(std::string_view(json, static_cast<std::size_t>(json_end - json)), e);
        const char* csv_end = ok ? write_csv_record(csv, license)
                                 : write_csv_refusal(csv, check, got.length);
        FUZZ_CHECK(csv_end <= csv + sizeof csv);
        check_csv(std::string_view(csv, static_cast<std::size_t>(csv_end - csv)), e);

        // A record with every byte from the input, so that the writers also
        // meet text fields the alphabet cannot make as often.
        if (want.size() >= hv::HV_LICENSE_SIZE && n == 1) {
            hv::hv_license_t raw;
            std::memcpy(&raw, want.data(), sizeof raw);
            const hv::hv_text_check accepted{hv::hv_text_verdict::OK, 0};
            const expected_values r = expect(raw, accepted, 0);
            const char* end = write_json_record(json, raw);
            check_json(std::string_view(json, static_cast<std::size_t>(end - json)), r);
            end = write_csv_record(csv, raw);
            check_csv(std::string_view(csv, static_cast<std::size_t>(end - csv)), r);
        }
    }
    FUZZ_CHECK(n == lines.size());
    return 0;
}
