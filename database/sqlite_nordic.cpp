/*
 * Gives a SQLite connection Swedish text handling: a NORDIC collation and replacements for lower,
 * upper and like, all built on Qt's Unicode case mapping. CompareNordic orders case-folded texts
 * by a weight per UTF-16 unit. LikeNordic matches case-folded texts with the backtracking likeAt.
 * RegisterNordicFunctions finds the sqlite3 handle behind a Qt connection and installs these on
 * that connection.
 */
#include "database/sqlite_nordic.h"

#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

namespace vantix::database {

namespace {

// Swedish order: Å Ä Ö come after Z; other letters keep code-point order.
unsigned weight(QChar c)
{
    // Each unit weighs four times its value, which leaves three free slots above z: z is 488, å is
    // 489, ä and æ are 490, ö and ø are 491, and "{" (123) is 492. Texts are case-folded before
    // weighing.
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

QString fromValue(sqlite3_value *value)
{
    // The text is read before the byte count, so the count is that of the UTF-8 form. A null
    // pointer gives a null QString.
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
    return text ? QString::fromUtf8(text, sqlite3_value_bytes(value)) : QString();
}

void resultText(sqlite3_context *ctx, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void lowerFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    resultText(ctx, fromValue(argv[0]).toLower());
}

void upperFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    resultText(ctx, fromValue(argv[0]).toUpper());
}

// like(pattern, text [, escape]): SQLite passes the pattern first.
void likeFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    QChar escape;
    if (argc == 3) {
        const QString e = fromValue(argv[2]);
        // The escape must decode to exactly one UTF-16 unit; anything else makes the statement
        // fail with this error.
        if (e.size() != 1)
            return sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
        escape = e.at(0);
    }
    sqlite3_result_int(ctx, LikeNordic(fromValue(argv[1]), fromValue(argv[0]), escape) ? 1 : 0);
}

int collate(void *, int lenA, const void *a, int lenB, const void *b)
{
    return CompareNordic(QString::fromUtf8(static_cast<const char *>(a), lenA),
                         QString::fromUtf8(static_cast<const char *>(b), lenB));
}

bool likeAt(const QString &t, qsizetype ti, const QString &p, qsizetype pi, QChar escape)
{
    while (pi < p.size()) {
        const QChar pc = p.at(pi);
        // An escape character at the end of the pattern has nothing to escape and is matched as
        // itself.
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
            // k runs up to t.size(), so "%" may match nothing. Example: "a%c" on "abc" fails at
            // k=1 and matches at k=2.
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
    // After an equal common part the shorter text sorts first. Equal folded texts give 0, so "ABC"
    // and "abc" tie.
    return fa.size() == fb.size() ? 0 : (fa.size() < fb.size() ? -1 : 1);
}

bool LikeNordic(const QString &text, const QString &pattern, QChar escape)
{
    // The escape is folded as well so that it matches the folded pattern; a null escape means
    // none.
    return likeAt(text.toCaseFolded(), 0, pattern.toCaseFolded(), 0,
                  escape.isNull() ? escape : escape.toCaseFolded());
}

bool RegisterNordicFunctions(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // Only Qt's SQLite driver exposes a "sqlite3*" handle; any other driver gets false with
    // nothing registered.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3 *h = *static_cast<sqlite3 *const *>(handle.constData());
    if (!h)
        return false;
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    // Each step runs only if all earlier ones succeeded, so the first failure makes the result
    // false and leaves the earlier registrations in place.
    bool ok = sqlite3_create_collation(h, "NORDIC", SQLITE_UTF8, nullptr, collate) == SQLITE_OK;
    ok = ok &&
         sqlite3_create_function(h, "lower", 1, flags, nullptr, lowerFunction, nullptr, nullptr) == SQLITE_OK;
    ok = ok &&
         sqlite3_create_function(h, "upper", 1, flags, nullptr, upperFunction, nullptr, nullptr) == SQLITE_OK;
    ok = ok &&
         sqlite3_create_function(h, "like", 2, flags, nullptr, likeFunction, nullptr, nullptr) == SQLITE_OK;
    ok = ok &&
         sqlite3_create_function(h, "like", 3, flags, nullptr, likeFunction, nullptr, nullptr) == SQLITE_OK;
    return ok;
}

} // namespace vantix::database
