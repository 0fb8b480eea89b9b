#include "scalar_functions.h"

#include <climits>
#include <cstddef>
#include <string_view>

#include "hvlic.h"
#include "json_writer.h"
#include "license_argument.h"

SQLITE_EXTENSION_INIT3

namespace {

// Decodes the license argument. False when the result is settled without it:
// NULL for a NULL argument, or an out-of-memory error.
bool take_argument(sqlite3_context* context, sqlite3_value* value, unsigned flags,
                   decoded_argument& argument) {
    switch (decode_argument(value, flags, &argument)) {
    case argument_status::null: return false;
    case argument_status::no_memory: sqlite3_result_error_nomem(context); return false;
    case argument_status::read: break;
    }
    return true;
}

// hvlic_json(text [, strict]): hvlic-batch's JSON line for the text (with
// --strict when strict is true), without its LF; NULL for a NULL text or
// strict.
void hvlic_json(sqlite3_context* context, int argc, sqlite3_value** argv) {
    unsigned flags = 0;
    if (!strict_flags(argc > 1 ? argv[1] : nullptr, &flags))
        return;
    decoded_argument argument;
    if (!take_argument(context, argv[0], flags, argument))
        return;
    char line[JSON_LINE_MAX];
    const char* end = argument.verdict == HVLIC_OK
                          ? write_json_record(line, license_of(argument.record))
                          : write_json_error(line, argument.reason);
    // The writers end every line with LF; the value is the object alone.
    sqlite3_result_text(context, line, static_cast<int>(end - line - 1), SQLITE_TRANSIENT);
}

// hvlic_form(text, form): what hvlic prints for the text in that form; ''
// for a form number that selects none; NULL for a NULL or refused text or a
// NULL form.
void hvlic_form(sqlite3_context* context, int /*argc*/, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return;
    decoded_argument argument;
    if (!take_argument(context, argv[0], 0, argument))
        return;
    if (argument.verdict != HVLIC_OK)
        return;
    // A number past int selects no form, rather than wrapping onto one.
    const sqlite3_int64 number = sqlite3_value_int64(argv[1]);
    const int form = number < INT_MIN || number > INT_MAX ? -1 : static_cast<int>(number);
    char out[HVLIC_FORM_MAX];
    const std::size_t length = hvlic_format(&argument.record, form, out, sizeof out);
    result_text_or_blob(context, std::string_view(out, length));
}

}  // namespace

int register_scalar_functions(sqlite3* db) {
    constexpr int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    int rc = SQLITE_OK;
    for (const int arguments : {1, 2})
        if (rc == SQLITE_OK)
            rc = sqlite3_create_function(db, "hvlic_json", arguments, flags, nullptr, hvlic_json,
                                         nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function(db, "hvlic_form", 2, flags, nullptr, hvlic_form, nullptr,
                                     nullptr);
    return rc;
}
