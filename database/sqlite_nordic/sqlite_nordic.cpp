/*
 * Compares and matches texts in Swedish order with case ignored. CompareNordic weighs each
 * case-folded UTF-16 unit so that å ä ö follow z, and LikeNordic runs a backtracking LIKE over the
 * case-folded text and pattern. RegisterNordicFunctions takes the sqlite3 handle from a Qt
 * connection and leaves the registration itself to vantix_register_nordic.
 */
#include "database/sqlite_nordic/sqlite_nordic.h"

#include <QSqlDriver>
#include <QVariant>

#include "database/sqlite_nordic/sqlite_nordic_functions.h"

#include <sqlite3.h>

namespace vantix::database {

namespace {

// Swedish order: Å Ä Ö come after Z; other letters keep code-point order.
unsigned weight(QChar c)
{
    // Weights are four apart, so z is 488 and å, ä, ö take 489, 490 and 491, before the 492 of the
    // next code unit.
    const char16_t u = c.unicode();
    if (u <= u'z')
        return unsigned(u) * 4;
    switch (u) {
    case u'å':
        return unsigned(u'z') * 4 + 1;
    case u'ä':
    case u'æ':
        return unsigned(u'z') * 4 + 2;
    case u'ö':
    case u'ø':
        return unsigned(u'z') * 4 + 3;
    default:
        return unsigned(u) * 4;
    }
}

bool likeAt(const QString &t, qsizetype ti, const QString &p, qsizetype pi, QChar escape)
{
    while (pi < p.size()) {
        const QChar pc = p.at(pi);
        if (!escape.isNull() && pc == escape && pi + 1 < p.size()) {
            if (ti >= t.size() || t.at(ti) != p.at(pi + 1))
                return false;
            ++ti, pi += 2;
            continue;
        }
        if (pc == QLatin1Char('%')) {
            while (pi < p.size() && p.at(pi) == QLatin1Char('%'))
                ++pi;
            if (pi == p.size())
                return true;
            // Every split point is tried, the end included, so "%" can match an empty run.
            for (qsizetype k = ti; k <= t.size(); ++k)
                if (likeAt(t, k, p, pi, escape))
                    return true;
            return false;
        }
        if (ti >= t.size())
            return false;
        if (pc != QLatin1Char('_') && pc != t.at(ti))
            return false;
        ++ti, ++pi;
    }
    return ti == t.size();
}

} // namespace

int CompareNordic(const QString &a, const QString &b)
{
    const QString fa = a.toCaseFolded();
    const QString fb = b.toCaseFolded();
    const qsizetype n = std::min(fa.size(), fb.size());
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned wa = weight(fa.at(i));
        const unsigned wb = weight(fb.at(i));
        if (wa != wb)
            return wa < wb ? -1 : 1;
    }
    // A proper prefix sorts first: "ab" comes before "abc".
    return fa.size() == fb.size() ? 0 : (fa.size() < fb.size() ? -1 : 1);
}

bool LikeNordic(const QString &text, const QString &pattern, QChar escape)
{
    return likeAt(text.toCaseFolded(), 0, pattern.toCaseFolded(), 0,
                  escape.isNull() ? escape : escape.toCaseFolded());
}

bool RegisterNordicFunctions(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // Only Qt's SQLite driver exposes a "sqlite3*" handle; anything else returns false.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3 *h = *static_cast<sqlite3 *const *>(handle.constData());
    // A null handle gives false without calling the registration.
    return h && vantix_register_nordic(h) == SQLITE_OK;
}

} // namespace vantix::database
