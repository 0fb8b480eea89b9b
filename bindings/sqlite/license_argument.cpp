#include "license_argument.h"

#include <cstring>

#include "utf8.h"
#include "verdict_check.h"

SQLITE_EXTENSION_INIT3

argument_status decode_argument(sqlite3_value* value, decoded_argument* out) {
    const int type = sqlite3_value_type(value);
    if (type == SQLITE_NULL)
        return argument_status::null;
    const void* bytes = type == SQLITE_BLOB ? sqlite3_value_blob(value)
                                            : static_cast<const void*>(sqlite3_value_text(value));
    const int size = sqlite3_value_bytes(value);
    // Only an empty BLOB comes as a null pointer; a text always has its NUL.
    if (bytes == nullptr && (type != SQLITE_BLOB || size > 0))
        return argument_status::no_memory;
    out->length = static_cast<std::size_t>(size);
    std::size_t position = 0;
    const hvlic_verdict verdict =
        hvlic_decode(static_cast<const char*>(bytes), out->length, &out->record, &position);
    out->check = text_check_of(verdict, position);
    return argument_status::read;
}

hv::hv_license_t license_of(const hvlic_record& record) {
    static_assert(sizeof(hv::hv_license_t) == sizeof record.bytes);
    hv::hv_license_t license;
    std::memcpy(&license, record.bytes, sizeof license);
    return license;
}

void result_text_or_blob(sqlite3_context* context, std::string_view text) {
    const int size = static_cast<int>(text.size());
    if (is_utf8(text))
        sqlite3_result_text(context, text.data(), size, SQLITE_TRANSIENT);
    else
        sqlite3_result_blob(context, text.data(), size, SQLITE_TRANSIENT);
}
