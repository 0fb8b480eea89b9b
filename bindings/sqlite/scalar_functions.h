// The scalar SQL functions: hvlic, hvlic_or_null, hvlic_json, hvlic_error,
// hvlic_record (text [, strict]) and hvlic_form(text, form).
#pragma once

#include <sqlite3ext.h>

// Registers them on db: deterministic and innocuous, so that generated
// columns, indexes and views may use them under PRAGMA trusted_schema=OFF.
int register_scalar_functions(sqlite3* db);
