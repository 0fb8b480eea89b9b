// The SQL arguments of the extension's functions, read through libhvlic's C
// interface: a license text with its verdict, record and reason, and the
// optional strict argument.
#pragma once

#include <sqlite3ext.h>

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
// text, as SQLite gives it) and checks it under `flags` (HVLIC_STRICT,
// HVLIC_TEXT_WORDS) into *out. null for an SQL NULL, no_memory when SQLite
// could not make the text.
argument_status decode_argument(sqlite3_value* value, unsigned flags, decoded_argument* out);

enum class strict_status {
    off,
    on,
    null,    // an SQL NULL: the result is NULL
    invalid  // anything but 0, 1, true, false or NULL
};

// The optional strict argument (value null when it was not given): 0, 1 (as
// an integer, a real or a text), 'true' or 'false' in any case, or NULL.
strict_status read_strict(sqlite3_value* value);

// Sets the error for a strict argument that is none of those, naming the
// function.
void result_strict_error(sqlite3_context* context, const char* function);

// Sets the error for a refused license text: the function, then the
// library's reason in the words of one text ("empty text").
void result_refused(sqlite3_context* context, const char* function, const decoded_argument& text);
