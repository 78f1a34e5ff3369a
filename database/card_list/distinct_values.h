#pragma once

#include <QMetaType>
#include <QSet>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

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

// The values of a SELECT DISTINCT as the list shows them: as text, without
// trailing spaces, the empty ones left out, each text once in the order
// read. The database read them distinct, so whole texts of values of one
// type repeat none; only a text trimmed, or a value of another type than
// the first, could repeat one, and from the first such value on each text is
// looked up among those listed. A long list of plain texts costs what it reads.
class DistinctTexts
{
public:
    explicit DistinctTexts(QStringList &values)
        : m_values(values)
    {}
    void add(const QVariant &value);

private:
    QStringList &m_values;
    QMetaType m_type;
    // Every text listed, once any could repeat.
    std::optional<QSet<QString>> m_listed;
};

// "Värdena i fältet <label> kunde inte läsas från databasen <db>.", an
// empty line and the reason.
QString DistinctValuesNotReadText(const QString &label, const DistinctValues &values);

} // namespace vantix::database
