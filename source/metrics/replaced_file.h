// A file replaced whole, as node_exporter's textfile collector asks: the new
// content goes to a temporary file in the same folder, named so that the
// collector passes it over (".NAME.XXXXXX", no ".prom" at its end), which
// is renamed over the file once complete. A reader sees the old file or the
// new one, never a part.
#pragma once

#include <climits>

struct replaced_file {
    const char* path;          // the file to replace
    char temporary[PATH_MAX];  // the temporary file's name
    char folder[PATH_MAX];     // the folder of both
    int fd;                    // the temporary file, open for writing
};

// Creates the temporary file, readable by all (mode 0644: the collector runs
// as a user of its own). Returns 0, or the errno of the failure.
int start_replacing(replaced_file& file, const char* path);

// Renames the temporary file over the file. Returns 0, or the errno.
int finish_replacing(replaced_file& file);

// Removes the temporary file, leaving the file as it was.
void abandon_replacing(replaced_file& file);
