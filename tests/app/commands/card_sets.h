#pragma once
// The cards a test of the list's commands compares: those the list shows,
// those stored with a value, those a report named. Read from the database
// or the list as they stand, by key.
#include "database/card_list/card_list_model.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>

#include <gtest/gtest.h>

#include <set>

namespace vantix::test {

// The CardIDs of the rows the list shows, from its keys.
inline std::set<qint64> ShownCards(const database::CardListModel &list)
{
    std::set<qint64> cards;
    for (int row = 0; row < list.rowCount(); ++row)
        cards.insert(list.cardIdAt(row));
    return cards;
}

inline std::set<qint64> CardsWhere(const QSqlDatabase &db, const QString &condition)
{
    std::set<qint64> cards;
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec(QStringLiteral("SELECT \"CardID\" FROM \"Data\" WHERE ") + condition));
    while (q.next())
        cards.insert(q.value(0).toLongLong());
    return cards;
}

// The cards whose Övrigt is exactly the value (SQLite compares the card
// table's texts without case).
inline std::set<qint64> CardsWithOther(const QSqlDatabase &db, const QString &value)
{
    std::set<qint64> cards;
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec(QStringLiteral("SELECT \"CardID\", \"Field5\" FROM \"Data\"")));
    while (q.next())
        if (q.value(1).toString() == value)
            cards.insert(q.value(0).toLongLong());
    return cards;
}

// The cards of the names (each card's name is its own).
inline std::set<qint64> CardsNamed(const QSqlDatabase &db, const std::set<QString> &names)
{
    std::set<qint64> cards;
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec(QStringLiteral("SELECT \"CardID\", \"ClientName\" FROM \"Data\"")));
    while (q.next())
        if (names.count(q.value(1).toString()))
            cards.insert(q.value(0).toLongLong());
    EXPECT_EQ(cards.size(), names.size()) << "a row of no card";
    return cards;
}

// A text report's rows after its title line.
inline std::set<QString> ReportedNames(const QString &reportFile)
{
    QFile file(reportFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList rows = QString::fromUtf8(file.readAll())
                           .split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
    if (!rows.isEmpty())
        rows.removeFirst();
    std::set<QString> names;
    for (const QString &row : rows)
        names.insert(row.trimmed());
    return names;
}

} // namespace vantix::test
