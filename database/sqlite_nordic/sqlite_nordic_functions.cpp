// The NORDIC collation and the Nordic lower, upper and like functions on a
// raw SQLite handle. This one source serves the program's connections and,
// compiled with VANTIX_SQLITE_EXTENSION, the loadable extension for SQLite's
// own tools, so the two cannot sort or match differently.
#include "database/sqlite_nordic/sqlite_nordic_functions.h"

#ifdef VANTIX_SQLITE_EXTENSION
#include <sqlite3ext.h>
// In the extension build every sqlite3_ call goes through the API table that
// SQLITE_EXTENSION_INIT2 stores in the entry point. This line declares that table extern, so this
// file uses the same pointer.
SQLITE_EXTENSION_INIT3
#else
#include <sqlite3.h>
#endif

#include <QChar>
#include <QString>

#include <memory>
#include <string>

namespace {

QString fromValue(sqlite3_value *value)
{
    // The text is fetched before the byte count, so that sqlite3_value_bytes gives the length of
    // the UTF-8 form that was just produced.
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
    return text ? QString::fromUtf8(text, sqlite3_value_bytes(value)) : QString();
}

void resultText(sqlite3_context *ctx, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes. It is needed because utf8 is destroyed when
    // this function returns.
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void lowerFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // A NULL argument gives a NULL result, not an empty string.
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

// The callbacks below run for every row of a search: they fold code points
// straight from SQLite's UTF-8, without building strings per call.
char32_t nextCodePoint(const unsigned char *&s, const unsigned char *end)
{
    // The lead byte gives the count of continuation bytes, and the mask keeps its payload bits.
    // Example: 0xC3 0xA5 has extra 1 and mask 0x1F, so (0x03 << 6) | 0x25 = 0xE5, which is å. A
    // sequence cut short by the end or by a non-continuation byte returns the bits gathered so
    // far.
    const unsigned char b = *s++;
    if (b < 0x80)
        return b;
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    char32_t c = b & (0x3F >> extra);
    while (extra-- > 0 && s < end && (*s & 0xC0) == 0x80)
        c = (c << 6) | (*s++ & 0x3F);
    return c;
}

char32_t foldCodePoint(char32_t c)
{
    // ASCII takes a fast path (A–Z plus 32), and everything else goes through Qt's case folding.
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + 32 : c;
    return QChar::toCaseFolded(c);
}

unsigned weight32(char32_t c)
{
    // Weights are code point times 4, which leaves three free slots after z (488). å gets 489, ä
    // and æ get 490, and ö and ø get 491, all before { (492). Only the lowercase forms are listed,
    // because callers fold first.
    if (c <= U'z')
        return unsigned(c) * 4;
    switch (c) {
    case U'å':
        return unsigned(U'z') * 4 + 1;
    case U'ä':
    case U'æ':
        return unsigned(U'z') * 4 + 2;
    case U'ö':
    case U'ø':
        return unsigned(U'z') * 4 + 3;
    default:
        return unsigned(c) * 4;
    }
}

void foldUtf8(const unsigned char *s, int length, std::u32string &out)
{
    // Clearing reuses the caller's buffer, so a search does not allocate per row once the buffer
    // has grown.
    out.clear();
    const unsigned char *end = s + length;
    while (s < end)
        out.push_back(foldCodePoint(nextCodePoint(s, end)));
}

// Matches the text from ti against the pattern from pi, both already folded. _ matches any one
// code point. An escape character makes the next pattern character match literally, but an escape
// at the very end of the pattern is compared as an ordinary character. Example: "a%c" against
// "abc": a matches, then % tries k = 1 ("bc" against "c", fails) and k = 2 ("c", matches).
bool likeAt32(const std::u32string &t, size_t ti, const std::u32string &p, size_t pi, char32_t escape)
{
    while (pi < p.size()) {
        const char32_t pc = p[pi];
        if (escape && pc == escape && pi + 1 < p.size()) {
            if (ti >= t.size() || t[ti] != p[pi + 1])
                return false;
            ++ti, pi += 2;
            continue;
        }
        if (pc == U'%') {
            // A run of % behaves as one. A trailing run matches whatever text is left, including
            // none.
            while (pi < p.size() && p[pi] == U'%')
                ++pi;
            if (pi == p.size())
                return true;
            for (size_t k = ti; k <= t.size(); ++k)
                if (likeAt32(t, k, p, pi, escape))
                    return true;
            return false;
        }
        if (ti >= t.size())
            return false;
        if (pc != U'_' && pc != t[ti])
            return false;
        ++ti, ++pi;
    }
    return ti == t.size();
}

void freePattern(void *p)
{
    // SQLite calls this when it drops the folded pattern stored as auxdata.
    delete static_cast<std::u32string *>(p);
}

// like(pattern, text [, escape]): SQLite passes the pattern first.
void likeFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    char32_t escape = 0;
    if (argc == 3) {
        const QString e = fromValue(argv[2]);
        // QString size counts UTF-16 units, so an escape character outside the BMP counts as 2 and
        // is refused.
        if (e.size() != 1)
            return sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
        escape = foldCodePoint(e.at(0).unicode());
    }
    // The folded pattern is kept while the statement's pattern stays.
    auto *pattern = static_cast<std::u32string *>(sqlite3_get_auxdata(ctx, 0));
    // Ownership passes to SQLite at set_auxdata, which may free the value at once. Reading it back
    // detects that case.
    if (!pattern) {
        auto fresh = std::make_unique<std::u32string>();
        foldUtf8(sqlite3_value_text(argv[0]), sqlite3_value_bytes(argv[0]), *fresh);
        pattern = fresh.release();
        sqlite3_set_auxdata(ctx, 0, pattern, freePattern);
        pattern = static_cast<std::u32string *>(sqlite3_get_auxdata(ctx, 0));
        if (!pattern)
            return sqlite3_result_error_nomem(ctx);
    }
    // The buffer is reused across rows. thread_local keeps connections on different threads from
    // sharing it.
    thread_local std::u32string text;
    foldUtf8(sqlite3_value_text(argv[1]), sqlite3_value_bytes(argv[1]), text);
    sqlite3_result_int(ctx, likeAt32(text, 0, *pattern, 0, escape) ? 1 : 0);
}

// nordic_search(value, column...): whether one of the columns holds the
// value at the start of a word, as "col LIKE 'value%' OR col LIKE '% value%'"
// over each column would find it, in one call per row instead of two per
// column. A NULL column matches nothing.
void searchFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // No value or a NULL value gives 0, not NULL.
    if (argc < 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_int(ctx, 0);
    auto *pattern = static_cast<std::u32string *>(sqlite3_get_auxdata(ctx, 0));
    if (!pattern) {
        auto fresh = std::make_unique<std::u32string>();
        foldUtf8(sqlite3_value_text(argv[0]), sqlite3_value_bytes(argv[0]), *fresh);
        // The appended % turns the value into a prefix match. Any % or _ in the value stay
        // wildcards, since no escape is used here.
        fresh->push_back(U'%');
        pattern = fresh.release();
        sqlite3_set_auxdata(ctx, 0, pattern, freePattern);
        pattern = static_cast<std::u32string *>(sqlite3_get_auxdata(ctx, 0));
        if (!pattern)
            return sqlite3_result_error_nomem(ctx);
    }
    thread_local std::u32string text;
    for (int i = 1; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            continue;
        foldUtf8(sqlite3_value_text(argv[i]), sqlite3_value_bytes(argv[i]), text);
        // at runs up to text.size(), so an empty value matches even an empty column. Example: "an"
        // against "Karl Anders" folds to "karl anders" and matches at 5, after the space.
        for (size_t at = 0; at <= text.size(); ++at) {
            if ((at == 0 || text[at - 1] == U' ') && likeAt32(text, at, *pattern, 0, 0))
                return sqlite3_result_int(ctx, 1);
        }
    }
    sqlite3_result_int(ctx, 0);
}

// Compares code point by code point on folded weights. When one side runs out, the longer string
// sorts later. Example: "Ö" against "Z" gives 491 against 488, so the result is 1; "Ä" against "Æ"
// gives 0.
int collate(void *, int lenA, const void *a, int lenB, const void *b)
{
    auto *pa = static_cast<const unsigned char *>(a), *pb = static_cast<const unsigned char *>(b);
    const unsigned char *ea = pa + lenA, *eb = pb + lenB;
    while (pa < ea && pb < eb) {
        const unsigned wa = weight32(foldCodePoint(nextCodePoint(pa, ea)));
        const unsigned wb = weight32(foldCodePoint(nextCodePoint(pb, eb)));
        if (wa != wb)
            return wa < wb ? -1 : 1;
    }
    return pa < ea ? 1 : (pb < eb ? -1 : 0);
}

} // namespace

// Stops at the first failure. like is registered for both 2 and 3 arguments so that both LIKE and
// LIKE ... ESCAPE use it. nordic_search takes any argument count (-1).
extern "C" int vantix_register_nordic(sqlite3 *h)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    int rc = sqlite3_create_collation(h, "NORDIC", SQLITE_UTF8, nullptr, collate);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function(h, "lower", 1, flags, nullptr, lowerFunction, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function(h, "upper", 1, flags, nullptr, upperFunction, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function(h, "like", 2, flags, nullptr, likeFunction, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function(h, "like", 3, flags, nullptr, likeFunction, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function(h, "nordic_search", -1, flags, nullptr, searchFunction, nullptr, nullptr);
    return rc;
}
