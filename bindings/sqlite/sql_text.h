// A result of bytes that SQLite should see as TEXT when it can.
#pragma once

#include <sqlite3ext.h>

#include <string_view>

// Sets the result to text when it is valid UTF-8, else to a BLOB of its
// bytes: no byte is lost or replaced either way.
void result_text_or_blob(sqlite3_context* context, std::string_view text);
