// A walk over an input that the script hands to the module one window at a
// time, each window ending just after an LF or at the input's end: the line
// reader of hvlic-batch over the window where it lies, and for every line its
// JSON line, its CSV row and its place in the input, as the caller asks.
//
// The script owns every buffer; nothing here allocates.

#include <cstddef>
#include <cstdint>

#include "csv_writer.h"
#include "hv_license_utils.h"
#include "json_writer.h"
#include "line_reader.h"
#include "reason_text.h"
#include "module_export.h"

namespace {

long nothing_to_read(void*, char*, std::size_t) { return 0; }

}  // namespace

struct walk_state {
    line_reader reader;
    std::size_t base;  // offset in the input of the window's first byte
};

// What a step produced.
struct walk_step {
    std::uint32_t lines;
    std::uint32_t refused;
    std::uint32_t jsonl_length;
    std::uint32_t csv_length;
};

extern "C" {

MODULE_EXPORT(walk_state_size) std::size_t walk_state_size() { return sizeof(walk_state); }
MODULE_EXPORT(walk_step_size) std::size_t walk_step_size() { return sizeof(walk_step); }
MODULE_EXPORT(walk_jsonl_line_max) std::size_t walk_jsonl_line_max() { return JSON_LINE_MAX; }
MODULE_EXPORT(walk_csv_line_max) std::size_t walk_csv_line_max() { return CSV_LINE_MAX; }

// Writes hvlic-batch's CSV header row to out (room for CSV_LINE_MAX) and
// returns its length.
MODULE_EXPORT(walk_csv_header) std::size_t walk_csv_header(char* out) {
    return static_cast<std::size_t>(write_csv_header(out) - out);
}

// Starts on the window window[0, size), whose first byte is at `base` in the
// input. The window stays in place until its last line is read; it ends just
// after an LF, or at the input's end.
MODULE_EXPORT(walk_window)
void walk_window(walk_state* walk, char* window, std::size_t size, std::size_t base) {
    // The whole window is already in the reader's buffer: nothing is ever
    // read, and its end is the end of what the reader sees.
    walk->reader = make_line_reader(nothing_to_read, nullptr, window, size);
    walk->reader.end = size;
    walk->reader.at_end = true;
    walk->base = base;
}

// Reads lines of the window while there is room for one more line in each
// output asked for: its JSON line in jsonl[0, jsonl_capacity) and its CSV row
// in csv[0, csv_capacity) (either null: not written), and its offset in the
// input and length (without LF and dropped CR) in index, two numbers a line,
// for at most index_lines lines (index null: no limit). Returns 1 when the
// window's lines are all read, else 0.
MODULE_EXPORT(walk_lines)
std::uint32_t walk_lines(walk_state* walk, char* jsonl, std::size_t jsonl_capacity, char* csv,
                         std::size_t csv_capacity, std::uint32_t* index, std::size_t index_lines,
                         walk_step* step) {
    *step = {};
    char* jsonl_end = jsonl;
    char* csv_end = csv;
    const std::size_t most_lines = index != nullptr ? index_lines : SIZE_MAX;
    line_reader& reader = walk->reader;
    std::uint32_t finished = 0;
    while (step->lines < most_lines &&
           (jsonl == nullptr ||
            jsonl_capacity - static_cast<std::size_t>(jsonl_end - jsonl) >= JSON_LINE_MAX) &&
           (csv == nullptr ||
            csv_capacity - static_cast<std::size_t>(csv_end - csv) >= CSV_LINE_MAX)) {
        const std::size_t start = reader.begin;
        line current{};
        int error = 0;
        if (next_line(reader, current, &error) != line_status::LINE) {
            finished = 1;
            break;
        }
        // _hvlic_decode_text clears the record before anything reads it.
        hv::hv_license_t license;  // NOLINT(cppcoreguidelines-pro-type-member-init)
        const hv::hv_text_check check =
            current.whole ? hv::_hvlic_decode_text(current.text, current.length, license)
                          : hv::hv_text_check{hv::_hvlic_text_length_verdict(current.length), 0};
        if (check.verdict == hv::hv_text_verdict::OK) {
            if (jsonl != nullptr)
                jsonl_end = write_json_record(jsonl_end, license);
            if (csv != nullptr)
                csv_end = write_csv_record(csv_end, license);
        } else {
            if (jsonl != nullptr)
                jsonl_end = write_json_refusal(jsonl_end, check, current.length);
            if (csv != nullptr)
                csv_end = write_csv_refusal(csv_end, check, current.length);
            ++step->refused;
        }
        if (index != nullptr) {
            index[2 * step->lines] = static_cast<std::uint32_t>(walk->base + start);
            index[2 * step->lines + 1] = static_cast<std::uint32_t>(current.length);
        }
        ++step->lines;
    }
    step->jsonl_length = static_cast<std::uint32_t>(jsonl_end - jsonl);
    step->csv_length = static_cast<std::uint32_t>(csv_end - csv);
    return finished;
}

}  // extern "C"
