#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// A directory (LDAP, Active Directory) as an import source. The import
// speaks to it in the small SQL form directory queries take:
//   select a, b from 'LDAP://server/base' where x='v' and y > 'w'
// which is translated into an LDAP search; any other text is refused.
namespace vantix::database {
class DbConnection;
}

namespace vantix::exchange {

struct DirectoryQuery
{
    QStringList attributes; // as the select list spells them
    QString address;        // the text between the quotes after FROM
    QString filter;         // LDAP filter (RFC 4515)
};

// nullopt with the reason in *error for a text outside the form above.
std::optional<DirectoryQuery> TranslateDirectoryQuery(const QString &sql, QString *error);

struct DirectoryAddress
{
    QString uri;  // ldap://host[:port], ldaps://..., ldapi://...
    QString base; // search base; empty: the server's default naming context
};
// "LDAP://server[:port]/base", "LDAP://DC=firm,DC=se" (the domain's server
// by its name), LDAPS and LDAPI alike; nullopt for another scheme.
std::optional<DirectoryAddress> ParseDirectoryAddress(const QString &address, QString *error);

// LDAP filter value with the characters RFC 4515 reserves escaped; with
// keepWildcards a "*" stays a wildcard.
QString EscapeFilterValue(const QString &value, bool keepWildcards);

// The table of the private database that a search fills.
inline constexpr char kDirectoryTable[] = "ActiveDirectory";

// Runs the search (paged, bound as user with password, anonymously without
// a user) into the directory's table of the private database, whose
// columns follow the select list; each entry goes to it as it comes, and
// several values of one attribute are joined by ";". unreachable tells a
// server that could not be reached from other errors.
bool SearchDirectory(const DirectoryQuery &query, const QString &user, const QString &password,
                     database::DbConnection &memory, QString *error, bool *unreachable);

} // namespace vantix::exchange
