/*
 * Turns a small SELECT dialect into an LDAP search and runs it into the private store.
 * TranslateDirectoryQuery tokenizes the text and takes the attribute list, the quoted address
 * after FROM and any AND-joined comparisons. From these it builds an RFC 4515 filter through
 * comparison and EscapeFilterValue. SearchDirectory parses the address and binds with simple
 * authentication, asking the server's root entry for a base when the address names none. It pages
 * through the results 500 entries at a time and hands each entry to the store through readEntries.
 * Each LDAP resource is held by a unique_ptr with the library's free function, so early returns
 * release it.
 */
#include "exchange/import_sources/directory_source.h"

#include "exchange/import_sources/source_table.h"
#include "foundation/language/language.h"

#include <QRegularExpression>

#include <ldap.h>

#include <memory>

namespace vantix::exchange {

namespace {

// End is the default kind and is appended after the last real token, so the parser's lookahead
// stops there.
struct Token
{
    enum Kind { Word, Text, Symbol, End } kind = End;
    QString text;
};

// Words, quoted texts ('' inside is one quote) and the symbols , ( ) * and
// the comparison operators.
std::vector<Token> tokenize(const QString &sql, QString *error)
{
    std::vector<Token> tokens;
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n) {
        const QChar c = sql[i];
        // Semicolons count as spaces, so a trailing ";" is accepted and ignored.
        if (c.isSpace() || c == QLatin1Char(';')) {
            ++i;
        } else if (c == QLatin1Char('\'')) {
            QString text;
            ++i;
            bool closed = false;
            while (i < n) {
                if (sql[i] == QLatin1Char('\'')) {
                    // Two quotes in a row inside a quoted text are one literal quote: 'O''Neil'
                    // yields O'Neil.
                    if (i + 1 < n && sql[i + 1] == QLatin1Char('\'')) {
                        text += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                text += sql[i++];
            }
            // Without a closing quote an empty vector is returned, which the caller treats as
            // failure with the reason in *error.
            if (!closed) {
                *error = TranslateText(QStringLiteral("A quoted text is not closed."),
                                       QStringLiteral("En text inom citattecken avslutas inte."));
                return {};
            }
            tokens.push_back({Token::Text, text});
        } else if (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('.')) {
            const qsizetype start = i;
            while (i < n && (sql[i].isLetterOrNumber() || sql[i] == QLatin1Char('_') || sql[i] == QLatin1Char('-') ||
                             sql[i] == QLatin1Char('.')))
                ++i;
            tokens.push_back({Token::Word, sql.mid(start, i - start)});
        } else {
            // The two-character operators come first, so "<=" is not read as "<" followed by "=".
            static const QStringList symbols = {QStringLiteral("<>"), QStringLiteral("!="), QStringLiteral("<="),
                                                QStringLiteral(">="), QStringLiteral("="),  QStringLiteral("<"),
                                                QStringLiteral(">"),  QStringLiteral(","),  QStringLiteral("("),
                                                QStringLiteral(")"),  QStringLiteral("*")};
            bool matched = false;
            for (const QString &s : symbols)
                if (QStringView(sql).mid(i).startsWith(s)) {
                    tokens.push_back({Token::Symbol, s});
                    i += s.size();
                    matched = true;
                    break;
                }
            if (!matched) {
                *error = TranslateText(QStringLiteral("The character %1 cannot be used in a directory query."),
                                       QStringLiteral("Tecknet %1 kan inte användas i en katalogfråga."))
                             .arg(c);
                return {};
            }
        }
    }
    tokens.push_back({Token::End, {}});
    return tokens;
}

bool isKeyword(const Token &t, const char *word)
{
    // Only Word tokens match, case-insensitively, so a quoted 'select' is not a keyword.
    return t.kind == Token::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

bool isAttributeName(const QString &name)
{
    // A name must start with a letter and hold only letters, digits and hyphens; 10.5 or a_b fails
    // here.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z][A-Za-z0-9-]*$"));
    return pattern.match(name).hasMatch();
}

QString comparison(const QString &attribute, const QString &op, const QString &value)
{
    // Only "=" keeps '*' as a wildcard: cn='Jo*' gives (cn=Jo*), a substring match, while every
    // other operator gets '*' escaped as \2a.
    const QString exact = QStringLiteral("(%1=%2)").arg(attribute, EscapeFilterValue(value, op == QLatin1String("=")));
    const QString escaped = EscapeFilterValue(value, false);
    if (op == QLatin1String("="))
        return exact;
    if (op == QLatin1String("<>") || op == QLatin1String("!="))
        return QStringLiteral("(!(%1=%2))").arg(attribute, escaped);
    if (op == QLatin1String(">="))
        return QStringLiteral("(%1>=%2)").arg(attribute, escaped);
    if (op == QLatin1String("<="))
        return QStringLiteral("(%1<=%2)").arg(attribute, escaped);
    // LDAP has no strict order: "at least" and "not equal".
    const QChar sign = op == QLatin1String(">") ? QLatin1Char('>') : QLatin1Char('<');
    // Example: age > '5' yields (&(age>=5)(!(age=5))), and age < '5' yields (&(age<=5)(!(age=5))).
    return QStringLiteral("(&(%1%3=%2)(!(%1=%2)))").arg(attribute, escaped, sign);
}

QString notSearchable(const QString &why)
{
    return TranslateText(QStringLiteral("The query cannot be run against a directory: %1"),
                         QStringLiteral("Frågan kan inte köras mot en katalog: %1"))
        .arg(why);
}

// "20240105103000.0Z" as "2024-01-05 10:30:00" (UTC).
QString directoryTime(const QString &value)
{
    // Fractional seconds are optional and dropped; any value not of this shape comes back
    // unchanged.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})(\\d{2})(\\d{2})(\\d{2})(\\.\\d+)?Z$"));
    const auto m = pattern.match(value);
    if (!m.hasMatch())
        return value;
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(m.captured(1), m.captured(2), m.captured(3), m.captured(4), m.captured(5), m.captured(6));
}

struct LdapUnbind
{
    // Used as the handle's deleter, so an initialized handle is unbound even when the bind or a
    // later step fails.
    void operator()(LDAP *ld) const { ldap_unbind_ext_s(ld, nullptr, nullptr); }
};

QString ldapError(int code)
{
    // Code and message are split by a tab, the same layout ConnectErrorText gives numbered errors.
    return QStringLiteral("%1\t%2").arg(code).arg(QString::fromUtf8(ldap_err2string(code)));
}

// The default naming context of the server (Active Directory), else its
// first naming context.
QString defaultBase(LDAP *ld)
{
    const char *attrs[] = {"defaultNamingContext", "namingContexts", nullptr};
    LDAPMessage *raw = nullptr;
    // A base-scope search of the empty DN reads the server's root entry, with a size limit of 1.
    const int rc = ldap_search_ext_s(ld, "", LDAP_SCOPE_BASE, "(objectClass=*)", const_cast<char **>(attrs), 0,
                                     nullptr, nullptr, nullptr, 1, &raw);
    // Owned from here, so each return below frees the result.
    std::unique_ptr<LDAPMessage, int (*)(LDAPMessage *)> result(raw, ldap_msgfree);
    if (rc != LDAP_SUCCESS)
        return {};
    LDAPMessage *entry = ldap_first_entry(ld, raw);
    if (!entry)
        return {};
    // defaultNamingContext is tried first, and only the first value is taken, for example the
    // first of several namingContexts.
    for (const char *name : {"defaultNamingContext", "namingContexts"}) {
        berval **values = ldap_get_values_len(ld, entry, name);
        if (values && values[0]) {
            const QString base = QString::fromUtf8(values[0]->bv_val, int(values[0]->bv_len));
            ldap_value_free_len(values);
            return base;
        }
        ldap_value_free_len(values);
    }
    return {};
}

bool readEntries(LDAP *ld, LDAPMessage *result, const QStringList &attributes, SourceTableStore &store,
                 QString *error)
{
    QVariantList row;
    // Each entry becomes one row with a value for each requested attribute, in the order of the
    // select list.
    for (LDAPMessage *entry = ldap_first_entry(ld, result); entry; entry = ldap_next_entry(ld, entry)) {
        row.clear();
        for (const QString &attribute : attributes) {
            // Values are read with their lengths, and every one passes through directoryTime, so
            // any text shaped like a generalized time is reformatted.
            berval **values = ldap_get_values_len(ld, entry, attribute.toUtf8().constData());
            QStringList texts;
            for (int i = 0; values && values[i]; ++i)
                texts << directoryTime(QString::fromUtf8(values[i]->bv_val, int(values[i]->bv_len)));
            ldap_value_free_len(values);
            // An absent attribute gives NULL; several values are joined, so mail values a and b
            // give "a;b".
            row << (texts.isEmpty() ? QVariant() : QVariant(texts.join(QLatin1Char(';'))));
        }
        if (!store.add(row, error))
            return false;
    }
    return true;
}

} // namespace

// Example: "a(b)*" becomes a\28b\29\2a, or a\28b\29* with keepWildcards; any other character,
// non-ASCII included, is copied as it is.
QString EscapeFilterValue(const QString &value, bool keepWildcards)
{
    QString out;
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '*':
            out += keepWildcards ? QStringLiteral("*") : QStringLiteral("\\2a");
            break;
        case '(':
            out += QStringLiteral("\\28");
            break;
        case ')':
            out += QStringLiteral("\\29");
            break;
        case '\\':
            out += QStringLiteral("\\5c");
            break;
        case 0:
            out += QStringLiteral("\\00");
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::optional<DirectoryQuery> TranslateDirectoryQuery(const QString &sql, QString *error)
{
    QString why;
    const std::vector<Token> tokens = tokenize(sql, &why);
    // Every failure goes through fail, which wraps the reason in the common "cannot be run against
    // a directory" text and returns nullopt; error may be null.
    auto fail = [&](const QString &reason) {
        if (error)
            *error = notSearchable(reason);
        return std::nullopt;
    };
    // An empty vector means tokenize failed; a blank text still has its End token and fails at the
    // SELECT check instead.
    if (tokens.empty())
        return fail(why);
    std::size_t i = 0;
    if (!isKeyword(tokens[i++], "select"))
        return fail(TranslateText(QStringLiteral("it does not begin with SELECT."),
                                  QStringLiteral("den börjar inte med SELECT.")));
    DirectoryQuery query;
    for (;;) {
        const Token &t = tokens[i++];
        // End fails this check, so a list that stops after a comma or never reaches FROM is
        // refused; FROM itself is refused as a column name.
        if (t.kind != Token::Word || !isAttributeName(t.text) || isKeyword(t, "from"))
            return fail(TranslateText(QStringLiteral("the column list must name attributes."),
                                      QStringLiteral("kolumnlistan måste ange attribut.")));
        query.attributes << t.text;
        // A comma continues the list; any other token ends it and must then be FROM.
        if (tokens[i].kind == Token::Symbol && tokens[i].text == QLatin1String(",")) {
            ++i;
            continue;
        }
        break;
    }
    // The address must be a quoted Text token; it is parsed only later, by SearchDirectory.
    if (!isKeyword(tokens[i++], "from") || tokens[i].kind != Token::Text)
        return fail(TranslateText(QStringLiteral("FROM must be followed by the quoted address."),
                                  QStringLiteral("FROM måste följas av adressen inom citattecken.")));
    query.address = tokens[i++].text;
    QStringList conditions;
    if (isKeyword(tokens[i], "where")) {
        ++i;
        bool expectCondition = true;
        while (tokens[i].kind != Token::End) {
            const Token &t = tokens[i];
            // Only AND joins conditions, so parentheses change nothing.
            if (t.kind == Token::Symbol && (t.text == QLatin1String("(") || t.text == QLatin1String(")"))) {
                ++i;
                continue;
            }
            if (!expectCondition) {
                if (!isKeyword(t, "and"))
                    return fail(TranslateText(QStringLiteral("conditions can only be joined by AND."),
                                              QStringLiteral("villkor kan bara förenas med AND.")));
                ++i;
                expectCondition = true;
                continue;
            }
            // When op is End, value reuses it, so the lookahead never reads past the End token.
            const Token &op = tokens[i + 1];
            const Token &value = op.kind == Token::End ? op : tokens[i + 2];
            static const QStringList operators = {QStringLiteral("="),  QStringLiteral("<>"), QStringLiteral("!="),
                                                  QStringLiteral("<"),  QStringLiteral("<="), QStringLiteral(">"),
                                                  QStringLiteral(">=")};
            // The value may be quoted or a bare word, so x=5 and x='5' both pass.
            if (t.kind != Token::Word || !isAttributeName(t.text) || op.kind != Token::Symbol ||
                !operators.contains(op.text) || (value.kind != Token::Text && value.kind != Token::Word))
                return fail(TranslateText(QStringLiteral("a condition must compare an attribute with a value."),
                                          QStringLiteral("ett villkor måste jämföra ett attribut med ett värde.")));
            conditions << comparison(t.text, op.text, value.text);
            i += 3;
            expectCondition = false;
        }
        // Still expecting a condition means WHERE had nothing after it, or the text ended after
        // AND.
        if (expectCondition)
            return fail(TranslateText(QStringLiteral("a condition is missing."), QStringLiteral("ett villkor saknas.")));
    } else if (tokens[i].kind != Token::End) {
        return fail(TranslateText(QStringLiteral("only WHERE can follow the address."),
                                  QStringLiteral("bara WHERE kan följa adressen.")));
    }
    // No WHERE gives a filter that matches every object; one condition stands alone; several are
    // ANDed, as in (&(a=1)(b=2)).
    if (conditions.isEmpty())
        query.filter = QStringLiteral("(objectClass=*)");
    else if (conditions.size() == 1)
        query.filter = conditions.front();
    else
        query.filter = QStringLiteral("(&%1)").arg(conditions.join(QString()));
    return query;
}

std::optional<DirectoryAddress> ParseDirectoryAddress(const QString &address, QString *error)
{
    const qsizetype sep = address.indexOf(QLatin1String("://"));
    const QString scheme = sep < 0 ? QString() : address.left(sep).toLower();
    if (scheme != QLatin1String("ldap") && scheme != QLatin1String("ldaps") && scheme != QLatin1String("ldapi")) {
        if (error)
            *error = TranslateText(QStringLiteral("The directory address %1 must begin with LDAP://."),
                                   QStringLiteral("Katalogadressen %1 måste börja med LDAP://."))
                         .arg(address);
        return std::nullopt;
    }
    const QString rest = address.mid(sep + 3);
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    QString host = slash < 0 ? rest : rest.left(slash);
    DirectoryAddress out;
    out.base = slash < 0 ? QString() : rest.mid(slash + 1);
    if (host.contains(QLatin1Char('='))) {
        // No server named: the domain of the DC parts names it.
        out.base = host;
        QStringList parts;
        for (const QString &rdn : host.split(QLatin1Char(','))) {
            const QString r = rdn.trimmed();
            if (r.startsWith(QLatin1String("dc="), Qt::CaseInsensitive))
                parts << r.mid(3);
        }
        host = parts.join(QLatin1Char('.'));
    }
    out.uri = scheme + QStringLiteral("://") + host;
    return out;
}

bool SearchDirectory(const DirectoryQuery &query, const QString &user, const QString &password,
                     database::DbConnection &memory, QString *error, bool *unreachable)
{
    // Reset first, so only a failing LDAP code below can set it.
    if (unreachable)
        *unreachable = false;
    auto fail = [&](const QString &text, int code) {
        if (error)
            *error = text;
        if (unreachable)
            *unreachable = code == LDAP_SERVER_DOWN || code == LDAP_CONNECT_ERROR || code == LDAP_TIMEOUT;
        return false;
    };
    const auto address = ParseDirectoryAddress(query.address, error);
    if (!address)
        return false;
    LDAP *raw = nullptr;
    int rc = ldap_initialize(&raw, address->uri.toUtf8().constData());
    // Owned at once, so the handle is released on every later return.
    std::unique_ptr<LDAP, LdapUnbind> ld(raw);
    if (rc != LDAP_SUCCESS)
        return fail(ldapError(rc), rc);
    const int version = LDAP_VERSION3;
    // Version 3 is set before the bind, and referrals are not followed, so the search stays on
    // this server.
    ldap_set_option(raw, LDAP_OPT_PROTOCOL_VERSION, &version);
    ldap_set_option(raw, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
    // The same 15 seconds serve as the network timeout and as the time limit of each page search
    // below.
    timeval timeout{15, 0};
    ldap_set_option(raw, LDAP_OPT_NETWORK_TIMEOUT, &timeout);
    const QByteArray secret = password.toUtf8();
    berval credentials{static_cast<ber_len_t>(secret.size()), const_cast<char *>(secret.constData())};
    const QByteArray who = user.toUtf8();
    // An empty user binds anonymously with a null DN; the password is still passed as the
    // credentials.
    rc = ldap_sasl_bind_s(raw, user.isEmpty() ? nullptr : who.constData(), LDAP_SASL_SIMPLE, &credentials, nullptr,
                          nullptr, nullptr);
    if (rc != LDAP_SUCCESS)
        return fail(ldapError(rc), rc);
    // Without a base in the address the root entry is asked; if that fails too, the base is empty.
    const QString base = address->base.isEmpty() ? defaultBase(raw) : address->base;

    SourceTableStore store(memory);
    if (!store.begin(QString::fromLatin1(kDirectoryTable), query.attributes, error))
        return false;
    // attrs points into the UTF-8 arrays in names, which must outlive it; it ends with nullptr as
    // the library expects.
    std::vector<QByteArray> names;
    for (const QString &a : query.attributes)
        names.push_back(a.toUtf8());
    std::vector<char *> attrs;
    for (QByteArray &n : names)
        attrs.push_back(n.data());
    attrs.push_back(nullptr);
    const QByteArray filter = query.filter.toUtf8();
    const QByteArray baseBytes = base.toUtf8();

    // Paged, so that a server's page limit does not cut the list short.
    berval cookie{0, nullptr};
    // Holds a copy of the server's last cookie; cookie starts empty, which asks for the first
    // page.
    std::unique_ptr<berval, void (*)(berval *)> ownedCookie(nullptr, ber_bvfree);
    for (;;) {
        LDAPControl *page = nullptr;
        // A control for a page of 500 is built afresh with the current cookie and freed right
        // after each search.
        rc = ldap_create_page_control(raw, 500, &cookie, 0, &page);
        if (rc != LDAP_SUCCESS)
            return fail(ldapError(rc), rc);
        LDAPControl *controls[] = {page, nullptr};
        LDAPMessage *rawResult = nullptr;
        rc = ldap_search_ext_s(raw, baseBytes.constData(), LDAP_SCOPE_SUBTREE, filter.constData(), attrs.data(), 0,
                               controls, nullptr, &timeout, LDAP_NO_LIMIT, &rawResult);
        ldap_control_free(page);
        std::unique_ptr<LDAPMessage, int (*)(LDAPMessage *)> result(rawResult, ldap_msgfree);
        if (rc != LDAP_SUCCESS)
            return fail(ldapError(rc), rc);
        // Each page goes to the store before the next is asked for, so the whole result is not
        // held at once.
        if (!readEntries(raw, rawResult, query.attributes, store, error))
            return false;
        LDAPControl **returned = nullptr;
        int code = LDAP_SUCCESS;
        rc = ldap_parse_result(raw, rawResult, &code, nullptr, nullptr, nullptr, &returned, 0);
        std::unique_ptr<LDAPControl *, void (*)(LDAPControl **)> returnedOwner(returned, ldap_controls_free);
        // Both the parse status and the server's result code must be success; the first failing
        // one is reported and decides unreachable.
        if (rc != LDAP_SUCCESS || code != LDAP_SUCCESS)
            return fail(ldapError(rc != LDAP_SUCCESS ? rc : code), rc != LDAP_SUCCESS ? rc : code);
        LDAPControl *response = ldap_control_find(LDAP_CONTROL_PAGEDRESULTS, returned, nullptr);
        // No paging control in the reply means the server did not page, and this single result is
        // complete.
        if (!response)
            break;
        ber_int_t estimate = 0;
        berval next{0, nullptr};
        if (ldap_parse_pageresponse_control(raw, response, &estimate, &next) != LDAP_SUCCESS)
            break;
        // The server's cookie is copied and its own bytes freed; an empty cookie marks the last
        // page and ends the loop.
        ownedCookie.reset(next.bv_len ? ber_bvdup(&next) : nullptr);
        ber_memfree(next.bv_val);
        if (!ownedCookie)
            break;
        // cookie only borrows ownedCookie's bytes, which stay alive until the next reset.
        cookie = *ownedCookie;
    }
    return store.finish(query.attributes.size(), error);
}

} // namespace vantix::exchange
