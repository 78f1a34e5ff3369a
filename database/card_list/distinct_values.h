#pragma once

#include <QSqlError>
#include <QString>
#include <QStringList>

// The values a drop-down offers for one column of the card table, and
// whether they could be read: a list that could not be read is told where
// it is opened, never shown as an empty one.
namespace vantix::database {

struct DistinctValues
{
    QStringList values;
    bool read = true;
    // Why not, in the program's words (the lock's, the lost server's), and
    // the database it was read from.
    QString reason;
    QString databaseName;
    QSqlError error; // the driver's, for a caller that words it itself

    QString lines() const { return values.join(QStringLiteral("\r\n")); }
};

// "Värdena i fältet <label> kunde inte läsas från databasen <db>.", an
// empty line and the reason.
QString DistinctValuesNotReadText(const QString &label, const DistinctValues &values);

} // namespace vantix::database
