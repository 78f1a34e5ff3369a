#pragma once

#include <QString>

// A private temporary SQLite database: its pages stay in its cache, and
// only those past it go to a file, as do its journals and sorts. Each such
// file is made in the program's temporary folder (TemporaryFolder()),
// readable by its owner only, and is removed from
// the folder as soon as it is open, so that it goes with its connection, or
// with the process however that ends.
namespace vantix::database {

// The database name under which Qt's SQLite driver opens such a database.
QString SqliteTemporaryDatabaseName();

// The folder such files are made in now, as a message names it.
QString SqliteTemporaryFolder();

} // namespace vantix::database
