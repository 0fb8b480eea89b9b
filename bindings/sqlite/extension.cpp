// hvlic.so, a loadable SQLite extension over libhvlic.so.1's C interface:
// hvlic(text [, strict]) as a table-valued and as a scalar function,
// hvlic_json, hvlic_error, hvlic_record (text [, strict]), hvlic_form(text,
// form) and hvlic_make(...). See hvlic-sqlite(7).
//
//   .load /usr/lib/x86_64-linux-gnu/hvlic/hvlic
//   SELECT * FROM inventory, hvlic(inventory.license);

#include <sqlite3ext.h>

#include "make_function.h"
#include "scalar_functions.h"
#include "table_function.h"

SQLITE_EXTENSION_INIT1

namespace {

// Innocuous functions and virtual tables (SQLITE_INNOCUOUS,
// SQLITE_VTAB_INNOCUOUS) came with 3.31.0; an older SQLite's table of calls
// lacks entries that this extension would call.
constexpr int SQLITE_NEEDED = 3031000;

}  // namespace

extern "C" __attribute__((visibility("default"))) int
sqlite3_hvlic_init(sqlite3* db, char** error, const sqlite3_api_routines* api) {
    SQLITE_EXTENSION_INIT2(api);
    if (sqlite3_libversion_number() < SQLITE_NEEDED) {
        if (error != nullptr)
            *error = sqlite3_mprintf("hvlic: needs SQLite 3.31.0 or later, this is %s",
                                     sqlite3_libversion());
        return SQLITE_ERROR;
    }
    int rc = register_scalar_functions(db);
    if (rc == SQLITE_OK)
        rc = register_make_function(db);
    if (rc == SQLITE_OK)
        rc = register_table_function(db);
    return rc;
}
