#include "exchange/import_sources/source_names.h"

#include "database/connection/db_connection.h"
#include "database/connection/sqlite_limits.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <unordered_map>

namespace vantix::exchange {

using database::DbConnection;

namespace {

// Twins of a sheet's name given underscores before a count.
constexpr int kUnderscoredTwins = 3;

} // namespace

QString SourceColumnPlace(qsizetype column)
{
    return QStringLiteral("c%1").arg(column + 1);
}

QStringList SourceColumnPlaces(qsizetype width)
{
    QStringList names;
    names.reserve(width);
    for (qsizetype i = 0; i < width; ++i)
        names << SourceColumnPlace(i);
    return names;
}

QString SqliteFoldedName(QString name)
{
    for (QChar &c : name)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return name;
}

QStringList UniqueColumnNames(const QStringList &names)
{
    QStringList out;
    out.reserve(names.size());
    // The names taken, by the hash of their case-folded form: a long name
    // is not held a second time, and a hash met again is told apart by
    // folding the earlier name anew.
    std::unordered_multimap<size_t, qsizetype> taken;
    taken.reserve(std::size_t(names.size()));
    auto isTaken = [&](const QString &folded) {
        const auto [from, to] = taken.equal_range(qHash(folded));
        return std::any_of(from, to,
                           [&](const auto &entry) { return out[entry.second].toCaseFolded() == folded; });
    };
    for (int i = 0; i < names.size(); ++i) {
        QString name = names[i].trimmed();
        QString folded = name.toCaseFolded();
        if (name.isEmpty() || isTaken(folded)) {
            name = QStringLiteral("F%1").arg(i + 1);
            folded = name.toCaseFolded();
        }
        // F3 may itself be a name the file uses.
        while (isTaken(folded)) {
            name += QLatin1Char('_');
            folded += QLatin1Char('_');
        }
        taken.emplace(qHash(folded), out.size());
        out << name;
    }
    return out;
}

int ImportColumnLimit()
{
    // Asked for every row: the library's limit does not change while the
    // program runs, and asking opens a database.
    static const int limit = database::SqliteColumnLimit();
    return limit;
}

QString UnusedTableName(DbConnection &store, const QString &base)
{
    // A statement on a table compiles only while the table is there.
    auto exists = [&store](const QString &name) {
        QSqlQuery q(store.database());
        return q.prepare(QStringLiteral("SELECT * FROM %1").arg(store.dialect().quoteIdentifier(name)));
    };
    QString name = base;
    while (exists(name))
        name += QLatin1Char('~');
    return name;
}

QStringList DistinctTableNames(const QStringList &names)
{
    QSet<QString> listed;
    for (const QString &name : names)
        listed.insert(SqliteFoldedName(name));
    QSet<QString> taken;
    // For each name taken, the last suffix its twins tried: a suffix passed
    // over stays taken, so each is tried once however many twins follow.
    QHash<QString, int> tried;
    QStringList out;
    out.reserve(names.size());
    for (const QString &name : names) {
        const QString folded = SqliteFoldedName(name);
        if (!taken.contains(folded)) {
            taken.insert(folded);
            out << name;
            continue;
        }
        // The first twins take "_", "__", "___"; later ones a count ("_5"
        // for the fifth sheet of the name, when no other takes it).
        int &suffix = tried[folded];
        QString given;
        QString givenFolded;
        do {
            ++suffix;
            const QString added = suffix <= kUnderscoredTwins ? QString(suffix, QLatin1Char('_'))
                                                              : QStringLiteral("_%1").arg(suffix + 1);
            given = name + added;
            givenFolded = folded + added;
        } while (taken.contains(givenFolded) || listed.contains(givenFolded));
        taken.insert(givenFolded);
        out << given;
    }
    return out;
}

} // namespace vantix::exchange
