/*
 * Builds one odbc.ini in a temporary folder on first use. It lists four SQLite data sources, and
 * ODBCINI is set to its path. Every accessor goes through the same function-local static. That way
 * the file and the variable are set once per process, and the folder lives until the process
 * exits.
 */
#include "tests/exchange/user_odbc_ini.h"

#include "tests/common/temp_dir.h"

namespace vantix::test {

namespace {

struct SharedIni
{
    TempDir dir;
    QString path;
    SharedIni()
    {
        path = dir.write("odbc.ini",
                         ("[Kortdata]\nDriver=SQLite3\nDatabase=" + dir.filePath("kortdata.sqlite") +
                          "\n\n[Annan]\nDriver=SQLite3\n\n[VantixImport]\nDriver=SQLite3\nDatabase=" +
                          dir.filePath("import.sqlite") + "\n\n[VantixSource]\nDriver=SQLite3\nDatabase=" +
                          dir.filePath("source.sqlite") + "\n")
                             .toUtf8());
        qputenv("ODBCINI", path.toLocal8Bit());
    }
};

SharedIni &shared()
{
    static SharedIni ini;
    return ini;
}

} // namespace

QString UserOdbcIni()
{
    return shared().path;
}

QString UserOdbcDatabase()
{
    return shared().dir.filePath("import.sqlite");
}

QString UserOdbcSourceDatabase()
{
    return shared().dir.filePath("source.sqlite");
}

} // namespace vantix::test
