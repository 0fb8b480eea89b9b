#include "scalar_functions.h"

#include <climits>
#include <cstddef>
#include <string_view>

#include "hvlic.h"
#include "license_argument.h"
#include "sql_text.h"

SQLITE_EXTENSION_INIT3

namespace {

// Reads the strict argument (argv[1] when given) into *flags. False when the
// result is settled without the text: NULL for a NULL strict, or an error.
bool take_strict(sqlite3_context* context, int argc, sqlite3_value** argv, const char* function,
                 unsigned* flags) {
    switch (read_strict(argc > 1 ? argv[1] : nullptr)) {
    case strict_status::off: *flags = 0; return true;
    case strict_status::on: *flags = HVLIC_STRICT; return true;
    case strict_status::null: return false;
    case strict_status::invalid: result_strict_error(context, function); return false;
    }
    return false;
}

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

// The JSON Lines line of the whole text, without its LF, as the result.
void result_json_line(sqlite3_context* context, sqlite3_value* value, unsigned flags) {
    const int type = sqlite3_value_type(value);
    const void* bytes = type == SQLITE_BLOB ? sqlite3_value_blob(value)
                                            : static_cast<const void*>(sqlite3_value_text(value));
    const int size = sqlite3_value_bytes(value);
    if (bytes == nullptr && (type != SQLITE_BLOB || size > 0)) {
        sqlite3_result_error_nomem(context);
        return;
    }
    char line[HVLIC_WALK_LINE_MAX];
    const std::size_t length =
        hvlic_line(static_cast<const char*>(bytes), static_cast<std::size_t>(size), flags,
                   HVLIC_WALK_JSONL, line, sizeof line);
    if (length == 0 || length >= sizeof line) {
        sqlite3_result_error(context, "hvlic: the library wrote no line", -1);
        return;
    }
    sqlite3_result_text(context, line, static_cast<int>(length - 1), SQLITE_TRANSIENT);
}

// hvlic_json(text [, strict]): hvlic-batch's JSON line for the text (with
// --strict when strict is true), without its LF; NULL for a NULL text or
// strict.
void hvlic_json(sqlite3_context* context, int argc, sqlite3_value** argv) {
    unsigned flags = 0;
    if (!take_strict(context, argc, argv, "hvlic_json", &flags))
        return;
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return;
    result_json_line(context, argv[0], flags);
}

// hvlic(text [, strict]): the license as hvlic_json's object; an error that
// says why for a refused text.
void hvlic_scalar(sqlite3_context* context, int argc, sqlite3_value** argv) {
    unsigned flags = 0;
    if (!take_strict(context, argc, argv, "hvlic", &flags))
        return;
    decoded_argument argument{};
    if (!take_argument(context, argv[0], flags | HVLIC_TEXT_WORDS, argument))
        return;
    if (argument.verdict != HVLIC_OK) {
        result_refused(context, "hvlic", argument);
        return;
    }
    result_json_line(context, argv[0], flags);
}

// hvlic_or_null(text [, strict]): the license as hvlic_json's object, or
// NULL for a refused text.
void hvlic_or_null(sqlite3_context* context, int argc, sqlite3_value** argv) {
    unsigned flags = 0;
    if (!take_strict(context, argc, argv, "hvlic_or_null", &flags))
        return;
    decoded_argument argument{};
    if (!take_argument(context, argv[0], flags, argument) || argument.verdict != HVLIC_OK)
        return;
    result_json_line(context, argv[0], flags);
}

// hvlic_error(text [, strict]): NULL when the text decodes, else
// hvlic-batch's reason.
void hvlic_error(sqlite3_context* context, int argc, sqlite3_value** argv) {
    unsigned flags = 0;
    if (!take_strict(context, argc, argv, "hvlic_error", &flags))
        return;
    decoded_argument argument{};
    if (!take_argument(context, argv[0], flags, argument) || argument.verdict == HVLIC_OK)
        return;
    sqlite3_result_text(context, argument.reason, -1, SQLITE_TRANSIENT);
}

// hvlic_record(text [, strict]): the record's 165 bytes as a BLOB; an error
// for a refused text.
void hvlic_record_bytes(sqlite3_context* context, int argc, sqlite3_value** argv) {
    unsigned flags = 0;
    if (!take_strict(context, argc, argv, "hvlic_record", &flags))
        return;
    decoded_argument argument{};
    if (!take_argument(context, argv[0], flags | HVLIC_TEXT_WORDS, argument))
        return;
    if (argument.verdict != HVLIC_OK) {
        result_refused(context, "hvlic_record", argument);
        return;
    }
    sqlite3_result_blob(context, argument.record.bytes, sizeof argument.record.bytes,
                        SQLITE_TRANSIENT);
}

// hvlic_form(text, form): what hvlic prints for the text in that form; ''
// for a form number that selects none; NULL for a NULL or refused text or a
// NULL form.
void hvlic_form(sqlite3_context* context, int /*argc*/, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return;
    decoded_argument argument{};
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

using sql_function = void (*)(sqlite3_context*, int, sqlite3_value**);

struct function_entry {
    const char* name;
    int min_arguments;
    int max_arguments;
    sql_function call;
};

constexpr function_entry FUNCTIONS[] = {
    {"hvlic", 1, 2, hvlic_scalar},
    {"hvlic_or_null", 1, 2, hvlic_or_null},
    {"hvlic_json", 1, 2, hvlic_json},
    {"hvlic_error", 1, 2, hvlic_error},
    {"hvlic_record", 1, 2, hvlic_record_bytes},
    {"hvlic_form", 2, 2, hvlic_form},
};

}  // namespace

int register_scalar_functions(sqlite3* db) {
    constexpr int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    int rc = SQLITE_OK;
    for (const function_entry& entry : FUNCTIONS)
        for (int arguments = entry.min_arguments; arguments <= entry.max_arguments; ++arguments)
            if (rc == SQLITE_OK)
                rc = sqlite3_create_function(db, entry.name, arguments, flags, nullptr, entry.call,
                                             nullptr, nullptr);
    return rc;
}
