#include "license_argument.h"

#include <cstddef>
#include <string_view>

SQLITE_EXTENSION_INIT3

argument_status decode_argument(sqlite3_value* value, unsigned flags, decoded_argument* out) {
    const int type = sqlite3_value_type(value);
    if (type == SQLITE_NULL)
        return argument_status::null;
    const void* bytes = type == SQLITE_BLOB ? sqlite3_value_blob(value)
                                            : static_cast<const void*>(sqlite3_value_text(value));
    const int size = sqlite3_value_bytes(value);
    // Only an empty BLOB comes as a null pointer; a text always has its NUL.
    if (bytes == nullptr && (type != SQLITE_BLOB || size > 0))
        return argument_status::no_memory;
    out->verdict =
        hvlic_diagnose(static_cast<const char*>(bytes), static_cast<std::size_t>(size), flags,
                       &out->record, nullptr, nullptr, out->reason, sizeof out->reason);
    return argument_status::read;
}

namespace {

strict_status strict_of_number(double number) {
    if (number == 0)
        return strict_status::off;
    return number == 1 ? strict_status::on : strict_status::invalid;
}

bool same_word(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c =
            text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (c != lower[i])
            return false;
    }
    return true;
}

}  // namespace

strict_status read_strict(sqlite3_value* value) {
    if (value == nullptr)
        return strict_status::off;
    switch (sqlite3_value_type(value)) {
    case SQLITE_NULL: return strict_status::null;
    case SQLITE_INTEGER: {
        const sqlite3_int64 number = sqlite3_value_int64(value);
        return number == 0 ? strict_status::off
                           : (number == 1 ? strict_status::on : strict_status::invalid);
    }
    case SQLITE_FLOAT: return strict_of_number(sqlite3_value_double(value));
    case SQLITE_TEXT: {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
        const std::string_view text(bytes != nullptr ? bytes : "",
                                    static_cast<std::size_t>(sqlite3_value_bytes(value)));
        if (text == "0" || same_word(text, "false"))
            return strict_status::off;
        if (text == "1" || same_word(text, "true"))
            return strict_status::on;
        return strict_status::invalid;
    }
    default: return strict_status::invalid;
    }
}

void result_strict_error(sqlite3_context* context, const char* function) {
    char* message = sqlite3_mprintf("%s: strict must be 0, 1, true, false or NULL", function);
    sqlite3_result_error(context, message != nullptr ? message : function, -1);
    sqlite3_free(message);
}

void result_refused(sqlite3_context* context, const char* function, const decoded_argument& text) {
    char* message = sqlite3_mprintf("%s: invalid license text: %s", function, text.reason);
    sqlite3_result_error(context, message != nullptr ? message : text.reason, -1);
    sqlite3_free(message);
}
