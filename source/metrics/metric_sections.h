// The metric families of one run, each gathered in a section of its own:
// the text format wants every sample of a family in one group, under one
// HELP and TYPE, while the input gives the four samples of a license at
// once. The first family is written to the output directly, the others to
// unnamed scratch files that are appended to it at the end.
#pragma once

#include <cstddef>
#include <string_view>

#include "output_buffer.h"

enum metric_family {
    LICENSE_END_TIME,
    LICENSE_START_TIME,
    LICENSE_RESOURCE_UNITS,
    LICENSE_AVAILABLE_UNITS,
    FILE_LINES,
    FILE_REFUSED_LINES,
    FILE_READ_ERROR,
    RUN_TIMESTAMP,
    FAMILY_COUNT
};

// Large enough for the longest sample line: a family's name, a label set
// with a file name of PATH_MAX bytes shown in full and in hexadecimal, a value.
constexpr std::size_t SAMPLE_MAX = std::size_t{24} * 1024;

struct metric_section {
    output_buffer out;
    bool started;  // its HELP and TYPE are written
};

// Opens a scratch file in folder dir: unnamed where the file system allows
// it, else named and unlinked at once. Returns the descriptor, or -1 with errno.
int open_scratch(const char* dir);

// Writes one sample, `name{labels} value`, labels with their braces; the
// family's HELP and TYPE first when it is the family's first sample.
// Returns 0, or the errno of a failed write.
int put_sample(metric_section& section, metric_family family, std::string_view labels,
               std::string_view value);

// Appends the section's file (its gathered bytes flushed first) to out,
// through buffer[0, size). Returns 0, or the errno of the failure.
int append_section(metric_section& section, output_buffer& out, char* buffer, std::size_t size);
