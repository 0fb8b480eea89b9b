#include "sql_text.h"

#include <cstddef>

#include "hvlic.h"

SQLITE_EXTENSION_INIT3

void result_text_or_blob(sqlite3_context* context, std::string_view text) {
    const int size = static_cast<int>(text.size());
    // SQLite itself does not check that its TEXT is UTF-8.
    if (hvlic_utf8_prefix(text.data(), text.size()) == text.size())
        sqlite3_result_text(context, text.data(), size, SQLITE_TRANSIENT);
    else
        sqlite3_result_blob(context, text.data(), size, SQLITE_TRANSIENT);
}
