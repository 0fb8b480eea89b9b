// An SQL argument read as a license text and decoded by libhvlic.so.1, with
// the verdict in the terms of hvlic-batch's writers and the values that the
// extension's results are made of.
#pragma once

#include <sqlite3ext.h>

#include <cstddef>
#include <string_view>

#include "hv_license_utils.h"
#include "hvlic.h"

struct decoded_argument {
    hvlic_record record;
    hv::hv_text_check check;   // OK, or why the text was refused
    std::size_t length;        // the text's length in bytes
};

enum class argument_status { null, no_memory, read };

// Reads value as a license text (a BLOB as its bytes, anything else as its
// text, as SQLite gives it) and decodes it into *out. null for an SQL NULL,
// no_memory when SQLite could not make the text.
argument_status decode_argument(sqlite3_value* value, decoded_argument* out);

// The record as hvlic-batch's writers read it.
hv::hv_license_t license_of(const hvlic_record& record);

// Sets the result to text when it is valid UTF-8, else to a BLOB of its
// bytes: no byte is lost or replaced either way.
void result_text_or_blob(sqlite3_context* context, std::string_view text);
