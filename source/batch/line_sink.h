// The output format's writers, chosen once for a run.
#pragma once

#include <cstddef>
#include <string_view>

#include "hv_license_utils.h"

struct line_sink {
    char* (*header)(char* out);  // null: the format has no header
    char* (*record)(char* out, const hv::hv_license_t& license);
    char* (*error)(char* out, std::string_view problem);  // a refused line, and why
    std::size_t line_max;
};

// "jsonl" or "csv"; false for any other name.
bool find_line_sink(const char* name, line_sink& sink);
