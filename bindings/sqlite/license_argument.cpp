#include "license_argument.h"

#include <cstring>

#include "utf8.h"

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
    out->verdict = hvlic_check(static_cast<const char*>(bytes), static_cast<std::size_t>(size),
                               flags, &out->record, nullptr, out->reason, sizeof out->reason);
    return argument_status::read;
}

bool strict_flags(sqlite3_value* value, unsigned* flags) {
    *flags = 0;
    if (value == nullptr)
        return true;
    if (sqlite3_value_type(value) == SQLITE_NULL)
        return false;
    if (sqlite3_value_int64(value) != 0 || sqlite3_value_double(value) != 0)
        *flags = HVLIC_STRICT;
    return true;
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
