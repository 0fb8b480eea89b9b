// The page's WebAssembly module: hvlic-batch's line reader and writers over
// an input that the page has placed in memory, and one line's decoding for
// the table, through the library's C interface.
//
// Nothing here allocates: the page lays out every buffer in the module's
// memory above __heap_base and passes their addresses in.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "csv_writer.h"
#include "hv_license_utils.h"
#include "hvlic.h"
#include "json_writer.h"
#include "line_reader.h"
#include "problem_text.h"
#include "record_values.h"
#include "utf8.h"

// An export of the module; a host build (for analysers) exports nothing.
#if defined(__wasm__)
#define PAGE_EXPORT(name) [[clang::export_name(#name)]]
#else
#define PAGE_EXPORT(name)
#endif

namespace {

// Large enough that a refill costs little per line, as in hvlic-batch.
constexpr std::size_t READ_BUFFER_SIZE = std::size_t{64} * 1024;

struct memory_input {
    const char* data;
    std::size_t size;
    std::size_t taken;
};

long read_memory(void* source, char* buffer, std::size_t capacity) {
    auto& input = *static_cast<memory_input*>(source);
    const std::size_t left = input.size - input.taken;
    const std::size_t count = left < capacity ? left : capacity;
    std::memcpy(buffer, input.data + input.taken, count);
    input.taken += count;
    return static_cast<long>(count);
}

struct line_verdict {
    hvlic_verdict verdict;
    std::size_t position;
};

// The library's verdict on one line. A line too long to hold is refused on
// its length alone, as hvlic-batch refuses it, without its text.
line_verdict decode_line(const char* text, std::size_t length, hvlic_record& record) {
    if (length > HVLIC_TEXT_MAX) {
        record = {};
        return {HVLIC_TOO_LONG, 0};
    }
    line_verdict found{HVLIC_OK, 0};
    found.verdict = hvlic_decode(text, length, &record, &found.position);
    return found;
}

// The same verdict in the words of hvlic-batch's writers.
hv::hv_text_check text_check(line_verdict found) {
    switch (found.verdict) {
    case HVLIC_OK:
        return {hv::hv_text_verdict::OK, 0};
    case HVLIC_EMPTY:
        return {hv::hv_text_verdict::EMPTY, 0};
    case HVLIC_TOO_LONG:
        return {hv::hv_text_verdict::TOO_LONG, 0};
    case HVLIC_NOT_GROUPS:
        return {hv::hv_text_verdict::LENGTH_NOT_GROUPS, 0};
    case HVLIC_OUTSIDE_ALPHABET:
    case HVLIC_INVALID_ARGUMENT:
        break;
    }
    return {hv::hv_text_verdict::OUTSIDE_ALPHABET, found.position};
}

hv::hv_license_t as_license(const hvlic_record& record) {
    static_assert(sizeof(hv::hv_license_t) == sizeof record.bytes);
    hv::hv_license_t license;  // NOLINT(cppcoreguidelines-pro-type-member-init): filled whole
    std::memcpy(&license, record.bytes, sizeof license);
    return license;
}

}  // namespace

// A walk over one input: the reader's state and its buffer.
struct page_run {
    memory_input input;
    line_reader reader;
    std::size_t next_start;  // offset in the input of the line after the last one read
    char buffer[READ_BUFFER_SIZE];
};

// What page_run_step produced.
struct page_step {
    std::uint32_t lines;
    std::uint32_t refused;
    std::uint32_t jsonl_length;
    std::uint32_t csv_length;
};

// Of one line, for the table: the verdict, the problem text of a refused
// line, the fields of a decoded one as text, and its record for
// hvlic_format. The page reads it at these fixed offsets.
struct page_line {
    std::uint32_t verdict;   // hvlic_verdict
    std::uint32_t position;  // HVLIC_OUTSIDE_ALPHABET: index of the character
    std::uint32_t problem_length;
    std::uint32_t sn_length;
    std::uint32_t package_key_length;
    char problem[PROBLEM_TEXT_MAX];
    char sn[sizeof hvlic_fields{}.sn];
    char package_key[sizeof hvlic_fields{}.package_key];
    // category, type, resource_unit, available_unit, start_time and end_time
    // in decimal, each ended by a NUL.
    char numbers[6 * (NUMBER_TEXT_MAX + 2)];
    hvlic_record record;
};
static_assert(offsetof(page_line, problem) == 20 && offsetof(page_line, sn) == 84 &&
              offsetof(page_line, package_key) == 117 && offsetof(page_line, numbers) == 161 &&
              offsetof(page_line, record) == 293);

extern "C" {

PAGE_EXPORT(page_run_size) std::size_t page_run_size() { return sizeof(page_run); }
PAGE_EXPORT(page_step_size) std::size_t page_step_size() { return sizeof(page_step); }
PAGE_EXPORT(page_line_size) std::size_t page_line_size() { return sizeof(page_line); }

// The longest JSON line and CSV row that one input line gives.
PAGE_EXPORT(page_jsonl_line_max) std::size_t page_jsonl_line_max() { return JSON_LINE_MAX; }
PAGE_EXPORT(page_csv_line_max) std::size_t page_csv_line_max() { return CSV_LINE_MAX; }

// Writes hvlic-batch's CSV header row to out (room for CSV_LINE_MAX) and
// returns its length.
PAGE_EXPORT(page_csv_header) std::size_t page_csv_header(char* out) {
    return static_cast<std::size_t>(write_csv_header(out) - out);
}

// Starts a walk over data[0, size), which stays in place until the walk ends.
PAGE_EXPORT(page_run_start) void page_run_start(page_run* run, const char* data, std::size_t size) {
    run->input = {data, size, 0};
    run->reader = make_line_reader(read_memory, &run->input, run->buffer, sizeof run->buffer);
    run->next_start = 0;
}

// Reads up to `most` lines: appends their JSON lines to jsonl (room for most
// * JSON_LINE_MAX bytes), their CSV rows to csv (room for most *
// CSV_LINE_MAX), and for each line its offset in the input and its length
// (without LF and dropped CR) to index, two numbers a line. Fewer lines than
// `most` are read only at the end of the input.
PAGE_EXPORT(page_run_step)
void page_run_step(page_run* run, std::uint32_t most, char* jsonl, char* csv, std::uint32_t* index,
                   page_step* step) {
    *step = {};
    char* jsonl_end = jsonl;
    char* csv_end = csv;
    line current{};
    int error = 0;
    while (step->lines < most && next_line(run->reader, current, &error) == line_status::LINE) {
        const std::size_t start = run->next_start;
        run->next_start = run->input.taken - run->reader.end + run->reader.begin;
        hvlic_record record;
        const hv::hv_text_check check =
            text_check(decode_line(current.text, current.length, record));
        if (check.verdict == hv::hv_text_verdict::OK) {
            const hv::hv_license_t license = as_license(record);
            jsonl_end = write_json_record(jsonl_end, license);
            csv_end = write_csv_record(csv_end, license);
        } else {
            jsonl_end = write_json_refusal(jsonl_end, check, current.length);
            csv_end = write_csv_refusal(csv_end, check, current.length);
            ++step->refused;
        }
        index[2 * step->lines] = static_cast<std::uint32_t>(start);
        index[2 * step->lines + 1] = static_cast<std::uint32_t>(current.length);
        ++step->lines;
    }
    step->jsonl_length = static_cast<std::uint32_t>(jsonl_end - jsonl);
    step->csv_length = static_cast<std::uint32_t>(csv_end - csv);
}

// The length of the well-formed UTF-8 sequence that begins text[0, n), 0 when
// none does: hvlic-batch's rule for what counts as text, for the page's
// display of bytes.
PAGE_EXPORT(page_utf8_sequence_size)
std::size_t page_utf8_sequence_size(const unsigned char* text, std::size_t n) {
    return utf8_sequence_size(text, n);
}

// Decodes one line of `length` bytes; text holds them, or, for a line longer
// than a license text, may hold fewer (none is read).
PAGE_EXPORT(page_decode_line)
void page_decode_line(const char* text, std::size_t length, page_line* out) {
    const line_verdict found = decode_line(text, length, out->record);
    out->verdict = static_cast<std::uint32_t>(found.verdict);
    out->position = static_cast<std::uint32_t>(found.position);
    out->problem_length = static_cast<std::uint32_t>(
        write_problem_text(out->problem, text_check(found), length) - out->problem);
    hvlic_fields fields;
    (void)hvlic_read_fields(&out->record, &fields);
    std::memcpy(out->sn, fields.sn, sizeof out->sn);
    std::memcpy(out->package_key, fields.package_key, sizeof out->package_key);
    out->sn_length = static_cast<std::uint32_t>(std::strlen(fields.sn));
    out->package_key_length = static_cast<std::uint32_t>(std::strlen(fields.package_key));
    char* p = out->numbers;
    const auto put = [&p](auto value) {
        p = put_number(p, value);
        *p++ = '\0';
    };
    put(std::uint64_t{fields.category});
    put(std::uint64_t{fields.type});
    put(fields.resource_unit);
    put(fields.available_unit);
    put(std::uint64_t{fields.start_time});
    put(std::uint64_t{fields.end_time});
}

}  // extern "C"
