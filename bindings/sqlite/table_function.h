// The table-valued SQL function hvlic(text [, strict]): one row of the eight
// fields and an error column, an eponymous-only virtual table like json_each.
#pragma once

#include <sqlite3ext.h>

int register_table_function(sqlite3* db);
