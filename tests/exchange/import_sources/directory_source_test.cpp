/*
 * Tests how SQL-like import queries become directory searches and how those searches run.
 * TranslateDirectoryQuery turns a select text into a filter, an address and a list of attributes,
 * and ParseDirectoryAddress splits an address into a server uri and a search base.
 * QuotedDirectoryAddress and DirectoryTrialQuery build query text from an "AD=...;" setting.
 * SearchDirectory runs a translated query, with an optional bind name and password, and writes the
 * rows into the kDirectoryTable table of a private store, where ReadStoredTable reads them back.
 * The search tests need a PrivateDirectory server and skip when it cannot start.
 */
#include "database/connection/data_source.h"
#include "database/connection/db_connection.h"
#include "exchange/import_sources/directory_source.h"
#include "exchange/import_sources/source_table.h"
#include "exchange/import/import_settings.h"
#include "tests/exchange/import_sources/stored_table.h"
#include "tests/exchange/private_directory.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QUrl>

using namespace vantix;
using namespace vantix::exchange;
using vantix::test::PrivateDirectory;

namespace {

// The entries are chosen for the search test: only Anna and Bo have a userPrincipalName, Utan Namn
// is a user without one, and Inte Konto is not a user but has a mail value with parentheses and a
// star.
const char kPeople[] = R"(dn: ou=Personal,dc=vantix,dc=test
objectClass: organizationalUnit
ou: Personal

dn: cn=Anna Berg,ou=Personal,dc=vantix,dc=test
objectClass: user
cn: Anna Berg
sn: Berg
givenName: Anna
sAMAccountName: anna
userPrincipalName: anna@vantix.test
mail: anna@vantix.test
telephoneNumber: 010-1
telephoneNumber: 010-2

dn: cn=Bo Ek,ou=Personal,dc=vantix,dc=test
objectClass: user
cn: Bo Ek
sn: Ek
givenName: Bo
sAMAccountName: bo
userPrincipalName: bo@vantix.test

dn: cn=Utan Namn,ou=Personal,dc=vantix,dc=test
objectClass: user
cn: Utan Namn
sn: Namn
sAMAccountName: utan

dn: cn=Inte Konto,ou=Personal,dc=vantix,dc=test
objectClass: inetOrgPerson
cn: Inte Konto
sn: Konto
mail: (x)*@vantix.test

)";

TEST(DirectoryQueries, TheQueriesOfTheImportBecomeLdapSearches)
{
    struct Case
    {
        const char *sql;
        const char *filter;
    };
    const Case cases[] = {
        {"select sn, givenName from 'LDAP://dc1/dc=x' WHERE objectClass='user' and userPrincipalName > '_' ",
         "(&(objectClass=user)(&(userPrincipalName>=_)(!(userPrincipalName=_))))"},
        {"select sn from 'LDAP://dc1/dc=x' WHERE objectClass='user' and userPrincipalName > '_'  and "
         "sAMAccountName='zNoNamez'",
         "(&(objectClass=user)(&(userPrincipalName>=_)(!(userPrincipalName=_)))(sAMAccountName=zNoNamez))"},
        {"SELECT sn FROM 'LDAP://dc1/dc=x'", "(objectClass=*)"},
        {"select sn from 'LDAP://dc1/dc=x' where (sn='B*') and (mail<>'a(b)\\c')",
         "(&(sn=B*)(!(mail=a\\28b\\29\\5cc)))"},
        {"select sn from 'LDAP://dc1/dc=x' where sn <= 'M' and sn >= 'C' and sn < 'K'",
         "(&(sn<=M)(sn>=C)(&(sn<=K)(!(sn=K))))"},
        {"select sn from 'LDAP://dc1/dc=x' where cn = 'O''Brien*x' and sn != '*'",
         "(&(cn=O'Brien*x)(!(sn=\\2a)))"},
    };
    for (const Case &c : cases) {
        QString error;
        const auto q = TranslateDirectoryQuery(c.sql, &error);
        ASSERT_TRUE(q.has_value()) << c.sql << ": " << error.toStdString();
        EXPECT_EQ(q->filter, QString(c.filter)) << c.sql;
        // The address comes back as written inside the quotes, with its scheme's case kept.
        EXPECT_EQ(q->address, "LDAP://dc1/dc=x");
    }
    // Attributes keep their select order, and a null error pointer is accepted when translation
    // succeeds.
    const auto q = TranslateDirectoryQuery("select whenCreated, sAMAccountName from 'LDAP://a/b'", nullptr);
    ASSERT_TRUE(q.has_value());
    EXPECT_EQ(q->attributes, QStringList({"whenCreated", "sAMAccountName"}));
}

TEST(DirectoryQueries, OtherTextsAreRefusedWithAMessage)
{
    // Each text is outside the accepted form: a star or function in the column list, a statement
    // that is not a select, an unquoted source, or, order by, a condition with no operator, an
    // unclosed quote, or a trailing and.
    for (const char *sql : {"select * from [People]", "update x set a=1", "select sn from People",
                            "select sn from 'LDAP://a/b' where sn='a' or sn='b'", "select sn from 'LDAP://a/b' order by sn",
                            "select sn from 'LDAP://a/b' where sn", "select sn from 'LDAP://a/b' where sn='x",
                            "select s(n) from 'LDAP://a/b'", "select sn from 'LDAP://a/b' where sn='a' and"}) {
        QString error;
        EXPECT_FALSE(TranslateDirectoryQuery(sql, &error).has_value()) << sql;
        // Every refusal is reported with the same leading sentence, whatever the cause.
        EXPECT_TRUE(error.startsWith("Frågan kan inte köras mot en katalog")) << sql << ": " << error.toStdString();
    }
}

TEST(DirectoryQueries, AddressesNameServerAndBase)
{
    struct Case
    {
        const char *address;
        const char *uri;
        const char *base;
    };
    // The scheme is lowercased in the uri. What follows up to the first slash is the server, and
    // the rest is the base. An address that is only a DN, such as DC=firm,DC=se, gets its server
    // from its DC parts (firm.se) and keeps the whole DN as its base. A port stays in the uri, and
    // an ldapi socket path stays percent-encoded.
    for (const Case &c : {Case{"LDAP://dc1.firm.se/OU=Staff,DC=firm,DC=se", "ldap://dc1.firm.se", "OU=Staff,DC=firm,DC=se"},
                          Case{"LDAP://DC=firm,DC=se", "ldap://firm.se", "DC=firm,DC=se"},
                          Case{"ldaps://dc1:636", "ldaps://dc1:636", ""},
                          Case{"ldapi://%2Ftmp%2Fs/dc=x", "ldapi://%2Ftmp%2Fs", "dc=x"}}) {
        const auto a = ParseDirectoryAddress(c.address, nullptr);
        ASSERT_TRUE(a.has_value()) << c.address;
        EXPECT_EQ(a->uri, QString(c.uri));
        EXPECT_EQ(a->base, QString(c.base));
    }
    QString error;
    // An unsupported scheme is refused with a message that names the address.
    EXPECT_FALSE(ParseDirectoryAddress("GC://dc1", &error).has_value());
    EXPECT_TRUE(error.contains("GC://dc1"));
}

TEST(DirectoryQueries, TheAddressOfASettingIsQuotedWithItsScheme)
{
    EXPECT_EQ(QuotedDirectoryAddress("AD=dc1.firm.se/DC=firm,DC=se;"), "'LDAP://dc1.firm.se/DC=firm,DC=se'");
    EXPECT_EQ(QuotedDirectoryAddress("AD=ldap://dc1;"), "'ldap://dc1'");
    // The trial query ends with the same conditions as the second translated case.
    EXPECT_TRUE(DirectoryTrialQuery("AD=dc1;").startsWith("select whenCreated, whenChanged, userPrincipalName, "));
    EXPECT_TRUE(DirectoryTrialQuery("AD=dc1;").endsWith(
        "from 'LDAP://dc1' WHERE objectClass='user' and userPrincipalName > '_' and sAMAccountName='zNoNamez'"));
}

TEST(DirectorySearch, ThePrivateDirectoryAnswersTheDefaultQuery)
{
    PrivateDirectory dir(kPeople);
    SKIP_WITHOUT_DIRECTORY(dir);
    const QString setting = "AD=" + dir.address() + ";";
    QString error;
    // The default query for the Active Directory kind, once expanded with the setting, must be one
    // the translator accepts.
    const QString sql = ExpandImportQuery(DefaultImportQuery(database::KindActiveDirectory), setting, {});
    const auto query = TranslateDirectoryQuery(sql, &error);
    ASSERT_TRUE(query.has_value()) << error.toStdString();
    const auto memory = OpenPrivateStore(&error);
    ASSERT_TRUE(memory) << error.toStdString();
    // Starting at true lets the check below show that SearchDirectory cleared the flag.
    bool unreachable = true;
    ASSERT_TRUE(SearchDirectory(*query, {}, {}, *memory, &error, &unreachable)) << error.toStdString();
    EXPECT_FALSE(unreachable);
    test::StoredTable table = test::ReadStoredTable(*memory, kDirectoryTable);
    // The stored columns are the whole attribute list, even for attributes that no entry has.
    EXPECT_EQ(table.columns, database::GetActiveDirectoryAttributes(true).split(", "));
    const int account = int(table.columns.indexOf("sAMAccountName"));
    const int phone = int(table.columns.indexOf("telephoneNumber"));
    const int mail = int(table.columns.indexOf("mail"));
    const int created = int(table.columns.indexOf("whenCreated"));
    QStringList found;
    for (const QVariantList &row : table.rows)
        found << row[account].toString() + "|" + row[phone].toString() + "|" + row[mail].toString();
    // The server's order of entries is not fixed, so the rows are sorted before they are compared.
    found.sort();
    // Only users with a principal name; several values joined by ";".
    EXPECT_EQ(found, QStringList({"anna|010-1;010-2|anna@vantix.test", "bo||"}));
    EXPECT_TRUE(table.rows[0][created].isNull()); // not kept by this server

    // Bound as the administrator, and a condition value that needs escaping.
    const auto escaped = TranslateDirectoryQuery(
        "select cn, modifyTimeStamp from '" + dir.address() + "' where mail = '(x)*@vantix.test'", &error);
    ASSERT_TRUE(escaped.has_value());
    ASSERT_TRUE(SearchDirectory(*escaped, PrivateDirectory::adminDn(), PrivateDirectory::adminPassword(), *memory,
                                &error, &unreachable))
        << error.toStdString();
    table = test::ReadStoredTable(*memory, kDirectoryTable);
    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(table.rows[0][0].toString(), "Inte Konto");
    // A modifyTimeStamp is stored as "yyyy-MM-dd hh:mm:ss".
    EXPECT_TRUE(table.rows[0][1].toString().contains(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$")))
        << table.rows[0][1].toString().toStdString();

    // A wrong password fails without counting as unreachable; the error starts with the LDAP
    // result code 49 (invalid credentials) and a tab.
    EXPECT_FALSE(SearchDirectory(*escaped, PrivateDirectory::adminDn(), "wrong", *memory, &error, &unreachable));
    EXPECT_FALSE(unreachable);
    EXPECT_TRUE(error.startsWith("49\t")) << error.toStdString();
}

TEST(DirectorySearch, AServerThatDoesNotAnswerIsUnreachable)
{
    vantix::test::TempDir dir;
    // The address points at a socket in an empty temporary folder, so no server can answer.
    const QString address = "ldapi://" + QUrl::toPercentEncoding(dir.filePath("none")) + "/dc=x";
    const auto query = TranslateDirectoryQuery("select cn from '" + address + "'", nullptr);
    ASSERT_TRUE(query.has_value());
    QString error;
    const auto memory = OpenPrivateStore(&error);
    ASSERT_TRUE(memory) << error.toStdString();
    // Starting at false lets the check below show that SearchDirectory set the flag.
    bool unreachable = false;
    EXPECT_FALSE(SearchDirectory(*query, {}, {}, *memory, &error, &unreachable));
    EXPECT_TRUE(unreachable) << error.toStdString();
}

} // namespace
