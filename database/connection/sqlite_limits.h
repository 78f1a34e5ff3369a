#pragma once

// Limits of the SQLite library that Qt's driver uses here.
namespace vantix::database {

// The most columns a table, a result or an INSERT may have, as a new
// connection gets it.
int SqliteColumnLimit();

} // namespace vantix::database
