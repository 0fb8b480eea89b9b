// The scalar SQL functions: hvlic(text [, strict]), hvlic_json(text
// [, strict]), hvlic_error(text [, strict]), hvlic_record(text [, strict])
// and hvlic_form(text, form).
#pragma once

#include <sqlite3ext.h>

// Registers them on db: deterministic and innocuous, so that generated
// columns, indexes and views may use them under PRAGMA trusted_schema=OFF.
int register_scalar_functions(sqlite3* db);
