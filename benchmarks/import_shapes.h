#pragma once

#include <QString>
#include <QStringList>

// The files whose reading the import's bounds name, each made as its
// fault was found: a stray byte where a read piece ends, many sheets on one
// part, one huge value, an indexed database source, padded .xls sheets, a
// NUL in a column name, UTF-16 text, a shared text past its table, rows
// out of order, shared texts inflating a hundredfold, one long line.
namespace vantix::bench {

// The shapes' file names, in the order they are written.
QStringList ImportShapeNames();
// Writes the named shapes (every one when names is empty) into dir with
// their expected outcomes in dir/expected.tsv; false when one could not be
// written or a name is unknown.
bool WriteImportShapes(const QString &dir, const QStringList &names);

} // namespace vantix::bench
