#pragma once

#include "exchange/import_sources/source_table.h"

#include <QString>

// dBASE tables (.dbf) as import sources, one table named after the file
// without its extension; deleted records are left out.
namespace vantix::exchange {

bool ReadDBaseTable(const QString &filePath, SourceTable &table, QString *error);

} // namespace vantix::exchange
