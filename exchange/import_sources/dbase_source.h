#pragma once

#include <QString>

// dBASE tables (.dbf) as import sources, one table named after the file
// without its extension; deleted records are left out. Each record goes to
// the store as it is read.
namespace vantix::database {
class DbConnection;
}

namespace vantix::exchange {

bool ReadDBaseTable(const QString &filePath, database::DbConnection &memory, QString *error);

} // namespace vantix::exchange
