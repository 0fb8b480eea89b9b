// An SQL argument read as a license text and checked by libhvlic.so.1
// (hvlic_check): its verdict, record and reason, in the library's words.
#pragma once

#include <sqlite3ext.h>

#include <cstddef>
#include <string_view>

#include "hv_license_utils.h"
#include "hvlic.h"

struct decoded_argument {
    hvlic_verdict verdict;
    hvlic_record record;
    char reason[HVLIC_REASON_MAX];  // why the text is refused; "" when it decodes
};

enum class argument_status {
    null,
    no_memory,
    read
};

// Reads value as a license text (a BLOB as its bytes, anything else as its
// text, as SQLite gives it) and checks it under `flags` (HVLIC_STRICT or 0)
// into *out. null for an SQL NULL, no_memory when SQLite could not make the
// text.
argument_status decode_argument(sqlite3_value* value, unsigned flags, decoded_argument* out);

// The flags of an optional strict argument: HVLIC_STRICT for a true value
// (a non-zero number), 0 for a false one or none; false for an SQL NULL,
// which gives a NULL result.
bool strict_flags(sqlite3_value* value, unsigned* flags);

// The record as the library's writers read it.
hv::hv_license_t license_of(const hvlic_record& record);

// Sets the result to text when it is valid UTF-8, else to a BLOB of its
// bytes: no byte is lost or replaced either way.
void result_text_or_blob(sqlite3_context* context, std::string_view text);
