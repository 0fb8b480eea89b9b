#include "table_function.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>

#include "hvlic.h"
#include "license_argument.h"
#include "sql_text.h"

SQLITE_EXTENSION_INIT3

namespace {

// The columns, in this order; `text` and `strict` are the hidden argument
// columns: hvlic(text) or hvlic(text, strict).
enum column : int {
    CATEGORY,
    TYPE,
    SN,
    RESOURCE_UNIT,
    AVAILABLE_UNIT,
    START_TIME,
    END_TIME,
    PACKAGE_KEY,
    ERROR,
    TEXT,
    STRICT,
};

constexpr const char* SCHEMA =
    "CREATE TABLE x(category INTEGER, type INTEGER, sn TEXT, resource_unit INTEGER, "
    "available_unit INTEGER, start_time INTEGER, end_time INTEGER, package_key TEXT, "
    "error TEXT, text HIDDEN, strict HIDDEN)";

// idxNum of a plan: the text argument as argv[0] of xFilter, and the strict
// one as argv[1].
constexpr int WITH_TEXT = 1;
constexpr int WITH_STRICT = 2;

struct license_cursor {
    sqlite3_vtab_cursor base;  // first, as SQLite requires
    bool at_end;
    sqlite3_value* text;  // the argument, for the hidden column
    unsigned flags;       // HVLIC_STRICT when strict was true
    decoded_argument argument;
    hvlic_fields fields;  // of argument.record, when it decoded
};

int connect(sqlite3* db, void* /*aux*/, int /*argc*/, const char* const* /*argv*/,
            sqlite3_vtab** table, char** /*error*/) {
    int rc = sqlite3_declare_vtab(db, SCHEMA);
    if (rc == SQLITE_OK)
        rc = sqlite3_vtab_config(db, SQLITE_VTAB_INNOCUOUS);
    if (rc != SQLITE_OK)
        return rc;
    auto* vtab = static_cast<sqlite3_vtab*>(sqlite3_malloc(sizeof(sqlite3_vtab)));
    if (vtab == nullptr)
        return SQLITE_NOMEM;
    *vtab = sqlite3_vtab{};
    *table = vtab;
    return SQLITE_OK;
}

int disconnect(sqlite3_vtab* table) {
    sqlite3_free(table);
    return SQLITE_OK;
}

// The one plan: the arguments given as `text = value` and, if at all,
// `strict = value`. An argument that is there but not usable yet (a join in
// the wrong order) makes SQLite try another order; no text at all is an
// error, as a scalar function called without its argument is.
int best_index(sqlite3_vtab* table, sqlite3_index_info* info) {
    int usable[2] = {-1, -1};  // of TEXT and STRICT: the constraint's index
    bool unusable[2] = {false, false};
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& constraint = info->aConstraint[i];
        if ((constraint.iColumn != TEXT && constraint.iColumn != STRICT) ||
            constraint.op != SQLITE_INDEX_CONSTRAINT_EQ)
            continue;
        const int k = constraint.iColumn == TEXT ? 0 : 1;
        if (constraint.usable == 0)
            unusable[k] = true;
        else if (usable[k] < 0)
            usable[k] = i;
    }
    for (int k = 0; k < 2; ++k)
        if (unusable[k] && usable[k] < 0)
            return SQLITE_CONSTRAINT;
    if (usable[0] < 0) {
        sqlite3_free(table->zErrMsg);
        table->zErrMsg = sqlite3_mprintf("hvlic: missing argument: hvlic(text [, strict])");
        return SQLITE_ERROR;
    }
    info->idxNum = 0;
    info->estimatedCost = 1;
    for (int k = 0; k < 2; ++k) {
        if (usable[k] < 0)
            continue;
        info->aConstraintUsage[usable[k]].argvIndex = k + 1;
        info->aConstraintUsage[usable[k]].omit = 1;
        info->idxNum |= k == 0 ? WITH_TEXT : WITH_STRICT;
    }
    info->estimatedRows = 1;
    return SQLITE_OK;
}

int open_cursor(sqlite3_vtab* /*table*/, sqlite3_vtab_cursor** out) {
    auto* cursor = static_cast<license_cursor*>(sqlite3_malloc(sizeof(license_cursor)));
    if (cursor == nullptr)
        return SQLITE_NOMEM;
    *cursor = license_cursor{};
    cursor->at_end = true;
    *out = &cursor->base;
    return SQLITE_OK;
}

int close_cursor(sqlite3_vtab_cursor* base) {
    auto* cursor = reinterpret_cast<license_cursor*>(base);
    sqlite3_value_free(cursor->text);
    sqlite3_free(cursor);
    return SQLITE_OK;
}

int filter(sqlite3_vtab_cursor* base, int index, const char* /*index_text*/, int argc,
           sqlite3_value** argv) {
    auto* cursor = reinterpret_cast<license_cursor*>(base);
    sqlite3_value_free(cursor->text);
    cursor->text = nullptr;
    cursor->at_end = true;
    if ((index & WITH_TEXT) == 0 || argc != ((index & WITH_STRICT) != 0 ? 2 : 1))
        return SQLITE_OK;
    switch (read_strict(argc > 1 ? argv[1] : nullptr)) {
    case strict_status::off: cursor->flags = 0; break;
    case strict_status::on: cursor->flags = HVLIC_STRICT; break;
    case strict_status::null: return SQLITE_OK;  // as a NULL text, no row
    case strict_status::invalid:
        sqlite3_free(base->pVtab->zErrMsg);
        base->pVtab->zErrMsg = sqlite3_mprintf("hvlic: strict must be 0, 1, true, false or NULL");
        return SQLITE_ERROR;
    }
    switch (decode_argument(argv[0], cursor->flags, &cursor->argument)) {
    case argument_status::null: return SQLITE_OK;
    case argument_status::no_memory: return SQLITE_NOMEM;
    case argument_status::read: break;
    }
    cursor->text = sqlite3_value_dup(argv[0]);
    if (cursor->text == nullptr)
        return SQLITE_NOMEM;
    if (cursor->argument.verdict == HVLIC_OK)
        hvlic_read_fields(&cursor->argument.record, &cursor->fields);
    cursor->at_end = false;
    return SQLITE_OK;
}

int next(sqlite3_vtab_cursor* base) {
    reinterpret_cast<license_cursor*>(base)->at_end = true;
    return SQLITE_OK;
}

int eof(sqlite3_vtab_cursor* base) {
    return reinterpret_cast<license_cursor*>(base)->at_end ? 1 : 0;
}

// A 64-bit time: an INTEGER while SQLite's signed integers hold it, else its
// exact decimal digits as TEXT (never a REAL, never wrapped negative).
void result_time(sqlite3_context* context, std::uint64_t value) {
    if (value <= static_cast<std::uint64_t>(INT64_MAX)) {
        sqlite3_result_int64(context, static_cast<sqlite3_int64>(value));
        return;
    }
    char digits[24];
    const int length = std::snprintf(digits, sizeof digits, "%" PRIu64, value);
    sqlite3_result_text(context, digits, length, SQLITE_TRANSIENT);
}

int column_value(sqlite3_vtab_cursor* base, sqlite3_context* context, int column) {
    const auto* cursor = reinterpret_cast<const license_cursor*>(base);
    const bool decoded = cursor->argument.verdict == HVLIC_OK;
    if (column == TEXT) {
        sqlite3_result_value(context, cursor->text);
        return SQLITE_OK;
    }
    if (column == STRICT) {
        sqlite3_result_int(context, cursor->flags != 0 ? 1 : 0);
        return SQLITE_OK;
    }
    if (column == ERROR) {
        if (!decoded)
            sqlite3_result_text(context, cursor->argument.reason, -1, SQLITE_TRANSIENT);
        return SQLITE_OK;
    }
    if (!decoded)
        return SQLITE_OK;  // NULL fields for a refused text
    const hvlic_fields& fields = cursor->fields;
    switch (column) {
    case CATEGORY: sqlite3_result_int(context, fields.category); break;
    case TYPE: sqlite3_result_int(context, fields.type); break;
    case SN: result_text_or_blob(context, fields.sn); break;
    case RESOURCE_UNIT: sqlite3_result_int(context, fields.resource_unit); break;
    case AVAILABLE_UNIT: sqlite3_result_int(context, fields.available_unit); break;
    case START_TIME: result_time(context, fields.start_time); break;
    case END_TIME: result_time(context, fields.end_time); break;
    case PACKAGE_KEY: result_text_or_blob(context, fields.package_key); break;
    default: break;
    }
    return SQLITE_OK;
}

int row_id(sqlite3_vtab_cursor* /*base*/, sqlite3_int64* id) {
    *id = 1;
    return SQLITE_OK;
}

// No xCreate: the table exists only as the function hvlic(...), never by
// CREATE VIRTUAL TABLE.
constexpr sqlite3_module LICENSE_MODULE = {
    0,             // iVersion
    nullptr,       // xCreate
    connect,       // xConnect
    best_index,    // xBestIndex
    disconnect,    // xDisconnect
    nullptr,       // xDestroy
    open_cursor,   // xOpen
    close_cursor,  // xClose
    filter,        // xFilter
    next,          // xNext
    eof,           // xEof
    column_value,  // xColumn
    row_id,        // xRowid
    nullptr,       // xUpdate
    nullptr,       // xBegin
    nullptr,       // xSync
    nullptr,       // xCommit
    nullptr,       // xRollback
    nullptr,       // xFindFunction
    nullptr,       // xRename
    nullptr,       // xSavepoint
    nullptr,       // xRelease
    nullptr,       // xRollbackTo
    nullptr,       // xShadowName
};

}  // namespace

int register_table_function(sqlite3* db) {
    return sqlite3_create_module(db, "hvlic", &LICENSE_MODULE, nullptr);
}
