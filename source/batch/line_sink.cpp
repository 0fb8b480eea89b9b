/*
 * Maps a format name to its writers and longest output line; the JSON lines format has no header
 * writer.
 */
#include "line_sink.h"

#include <cstring>

#include "csv_writer.h"
#include "json_writer.h"

bool find_line_sink(const char* name, line_sink& sink) {
    if (std::strcmp(name, "jsonl") == 0) {
        sink = {nullptr, write_json_record, write_json_error, JSON_LINE_MAX};
        return true;
    }
    if (std::strcmp(name, "csv") == 0) {
        sink = {write_csv_header, write_csv_record, write_csv_error, CSV_LINE_MAX};
        return true;
    }
    // Any other name leaves sink unchanged.
    return false;
}
