#include "database/connection/sqlite_limits.h"

#include <sqlite3.h>

namespace vantix::database {

int SqliteColumnLimit()
{
    // SQLite's own default, for the case that no connection can be made.
    int limit = 2000;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK)
        limit = sqlite3_limit(db, SQLITE_LIMIT_COLUMN, -1);
    sqlite3_close(db);
    return limit;
}

} // namespace vantix::database
