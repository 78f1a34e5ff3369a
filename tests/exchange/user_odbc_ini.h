#pragma once

#include <QString>

// unixODBC reads ODBCINI once per process, so all tests of this binary share
// one user odbc.ini, written once: the data sources "Kortdata" and "Annan",
// and "VantixImport" on the SQLite file UserOdbcDatabase() names.
namespace vantix::test {

QString UserOdbcIni();
QString UserOdbcDatabase();
QString UserOdbcSourceDatabase();

} // namespace vantix::test
