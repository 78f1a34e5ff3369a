/* Entry point of the loadable SQLite extension (vantix_nordic.so), so that
   the sqlite3 shell and other tools can compare and sort the text columns
   of a card database:  sqlite3 -cmd ".load /path/vantix_nordic" db.sqlite */
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

#include "database/sqlite_nordic/sqlite_nordic_functions.h"

#ifdef _WIN32
__declspec(dllexport)
#endif
int sqlite3_extension_init(sqlite3 *db, char **errorMessage, const sqlite3_api_routines *api)
{
    SQLITE_EXTENSION_INIT2(api);
    const int rc = vantix_register_nordic(db);
    if (rc != SQLITE_OK && errorMessage)
        *errorMessage = sqlite3_mprintf("cannot register the NORDIC collation (%d)", rc);
    return rc;
}
