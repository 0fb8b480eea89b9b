// hvlic-metrics.conf(5): the names of the license files, one per line.
// Blanks around a name are dropped; an empty line and a line whose first
// non-blank character is # are skipped.
#pragma once

#include <cstddef>

constexpr std::size_t CONFIG_SIZE_MAX = std::size_t{64} * 1024;
constexpr std::size_t CONFIG_NAMES_MAX = 1024;

struct config_names {
    char text[CONFIG_SIZE_MAX + 1];  // the file, each name NUL-ended in place
    const char* names[CONFIG_NAMES_MAX];
    std::size_t count;
};

// Reads the file at path. Returns true, or false after a message on
// standard error, `PROGRAM: PATH[:LINE]: problem`.
bool read_config(const char* program, const char* path, config_names& config);
