#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Reads back what a test wrote as ".xlsx": the parts of the zip archive and
// the cell texts of the first sheet.
namespace vantix::test {

// One part of the archive; empty when the archive or the part is missing.
QByteArray ReadZipPart(const QString &archive, const QString &part);
// The first sheet's rows as texts (shared strings resolved), in row order.
QList<QStringList> ReadXlsxRows(const QString &archive);
// The name of the first sheet.
QString ReadXlsxSheetName(const QString &archive);

} // namespace vantix::test
