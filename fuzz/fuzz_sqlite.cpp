// Fuzz target: the SQLite extension's functions on arbitrary bytes,
// inside a real SQLite with the extension's code compiled in.
//
// Input: one byte that picks the form number and the strict argument, then
// the license text, bound once as a BLOB and, when it holds no NUL, once as
// TEXT. Checks: every function answers; hvlic(...) gives exactly one row; a
// refused text has NULL fields and hvlic_check's reason as its error, which
// its JSON object carries, and NULL forms unless only the strict argument
// refused it; a decoded one has the forms of hvlic_format, the fields of
// hvlic_read_fields and no error; hvlic_error gives the error column,
// hvlic_or_null NULL or the JSON object.

#include <sqlite3.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "hvlic.h"

extern "C" int sqlite3_hvlic_init(sqlite3* db, char** error, const sqlite3_api_routines* api);

namespace {

constexpr long long FORMS[] = {HVLIC_FORM_PLAIN, HVLIC_FORM_XML, HVLIC_FORM_JSON, 3, -1,
                               INT_MIN,          LLONG_MAX};

constexpr const char* QUERY =
    "SELECT hvlic_json(?1, ?3), hvlic_form(?1, ?2), (SELECT count(*) FROM hvlic(?1, ?3)), "
    "error, sn, end_time, hvlic_error(?1, ?3), hvlic_or_null(?1, ?3) FROM hvlic(?1, ?3)";

struct database {
    sqlite3* db = nullptr;
    sqlite3_stmt* query = nullptr;

    database() {
        FUZZ_CHECK(sqlite3_open(":memory:", &db) == SQLITE_OK);
        char* error = nullptr;
        FUZZ_CHECK(sqlite3_hvlic_init(db, &error, nullptr) == SQLITE_OK);
        FUZZ_CHECK(sqlite3_prepare_v2(db, QUERY, -1, &query, nullptr) == SQLITE_OK);
    }
    ~database() {
        sqlite3_finalize(query);
        sqlite3_close(db);
    }
};

std::string_view column_bytes(sqlite3_stmt* query, int column) {
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(query, column));
    return {bytes != nullptr ? bytes : "",
            static_cast<std::size_t>(sqlite3_column_bytes(query, column))};
}

void check(sqlite3_stmt* query, const char* text, std::size_t length, long long form,
           unsigned flags) {
    hvlic_record record;
    char reason[HVLIC_REASON_MAX];
    const hvlic_verdict verdict =
        hvlic_check(text, length, flags, &record, nullptr, reason, sizeof reason);
    const bool decoded = verdict == HVLIC_OK;
    FUZZ_CHECK(sqlite3_step(query) == SQLITE_ROW);

    FUZZ_CHECK(sqlite3_column_type(query, 0) == SQLITE_TEXT);
    const std::string_view json = column_bytes(query, 0);
    FUZZ_CHECK(json.starts_with(decoded ? "{\"category\":" : "{\"error\":\"") &&
               json.ends_with("}"));
    FUZZ_CHECK(sqlite3_column_int(query, 2) == 1);
    if (!decoded) {
        FUZZ_CHECK((sqlite3_column_type(query, 1) == SQLITE_NULL) == (verdict != HVLIC_SHORT));
        FUZZ_CHECK(sqlite3_column_type(query, 4) == SQLITE_NULL);
        const std::string_view error = column_bytes(query, 3);
        FUZZ_CHECK(error == reason && json == "{\"error\":\"" + std::string(error) + "\"}");
        FUZZ_CHECK(column_bytes(query, 6) == error);
        FUZZ_CHECK(sqlite3_column_type(query, 7) == SQLITE_NULL);
    } else {
        char form_text[HVLIC_FORM_MAX];
        const int number = form < INT_MIN || form > INT_MAX ? -1 : static_cast<int>(form);
        const std::size_t form_length = hvlic_format(&record, number, form_text, sizeof form_text);
        FUZZ_CHECK(column_bytes(query, 1) == std::string_view(form_text, form_length));
        FUZZ_CHECK(sqlite3_column_type(query, 3) == SQLITE_NULL);
        FUZZ_CHECK(sqlite3_column_type(query, 6) == SQLITE_NULL);
        FUZZ_CHECK(column_bytes(query, 7) == json);
        hvlic_fields fields;
        FUZZ_CHECK(hvlic_read_fields(&record, &fields) == 0);
        FUZZ_CHECK(column_bytes(query, 4) == std::string_view(fields.sn));
        const std::string end_time = std::to_string(fields.end_time);
        FUZZ_CHECK(column_bytes(query, 5) == end_time);
    }
    FUZZ_CHECK(sqlite3_step(query) == SQLITE_DONE);
    FUZZ_CHECK(sqlite3_reset(query) == SQLITE_OK);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static database connection;
    if (size < 1)
        return 0;
    const long long form = FORMS[data[0] % 128 % (sizeof FORMS / sizeof FORMS[0])];
    const unsigned flags = data[0] >= 128 ? HVLIC_STRICT : 0u;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    sqlite3_stmt* query = connection.query;

    FUZZ_CHECK(sqlite3_bind_blob(query, 1, text.data(), static_cast<int>(text.size()),
                                 SQLITE_TRANSIENT) == SQLITE_OK);
    FUZZ_CHECK(sqlite3_bind_int64(query, 2, form) == SQLITE_OK);
    FUZZ_CHECK(sqlite3_bind_int(query, 3, flags != 0 ? 1 : 0) == SQLITE_OK);
    check(query, text.data(), text.size(), form, flags);
    if (text.find('\0') == std::string::npos) {
        FUZZ_CHECK(sqlite3_bind_text(query, 1, text.data(), static_cast<int>(text.size()),
                                     SQLITE_TRANSIENT) == SQLITE_OK);
        check(query, text.data(), text.size(), form, flags);
    }
    FUZZ_CHECK(sqlite3_clear_bindings(query) == SQLITE_OK);
    return 0;
}
