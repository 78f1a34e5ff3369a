/*
 * Table-driven tests of the pure rules behind the online update. They cover reading Last-Modified
 * and Content-Length from header text, comparing dates by UTC day, parsing listing dates,
 * resolving endpoints and names from the server plus tab-separated overrides, refusing names that
 * could leave their folder, classifying customer files, and saving, loading and offering proxy
 * settings. Most tests loop over arrays of cases and print the input on failure. The
 * proxy-settings tests work in a temporary folder.
 */
#include "exchange/update/update_dates.h"
#include "exchange/update/update_names.h"
#include "exchange/update/update_proxy_settings.h"
#include "foundation/crypto/cipher_keys.h"
#include "foundation/crypto/enciphered_file.h"
#include "tests/common/temp_dir.h"

#include <gtest/gtest.h>

using namespace vantix::exchange;
using vantix::test::TempDir;

TEST(UpdateDates, LastModifiedIsReadAsUtcAndMalformedDatesGiveNone)
{
    struct Case
    {
        QString headers;
        QDateTime expected; // invalid: no date
    };
    const QDateTime late(QDate(2024, 12, 31), QTime(23, 30, 0), Qt::UTC);
    // The header name is matched in any case, and an unknown month name or an impossible day (31
    // February) yields no date.
    const Case cases[] = {
        {QStringLiteral("Content-Length: 5\r\nLast-Modified: Tue, 31 Dec 2024 23:30:00 GMT\r\nServer: x"),
         late},
        {QStringLiteral("last-modified: Tue, 31 Dec 2024 23:30:00 GMT"), late}, // HTTP/2 sends lower case
        {QStringLiteral("Last-Modified: Mon, 5 Feb 2024 01:02:03 GMT"),
         QDateTime(QDate(2024, 2, 5), QTime(1, 2, 3), Qt::UTC)},
        {QStringLiteral("Last-Modified: Tue, 31 Foo 2024 23:30:00 GMT"), {}},
        {QStringLiteral("Last-Modified: Fri, 31 Feb 2024 10:00:00 GMT"), {}},
        {QStringLiteral("Last-Modified: yesterday"), {}},
        {QStringLiteral("Content-Length: 5"), {}},
        {QString(), {}},
    };
    for (const Case &c : cases) {
        // ServerDateOf is given the whole header block and picks out the Last-Modified line.
        const QDateTime date = ServerDateOf(c.headers);
        EXPECT_EQ(date.isValid(), c.expected.isValid()) << c.headers.toStdString();
        if (c.expected.isValid()) {
            EXPECT_EQ(date, c.expected) << c.headers.toStdString();
            // The time spec is checked separately because QDateTime equality compares instants
            // only.
            EXPECT_EQ(date.timeSpec(), Qt::UTC);
        }
    }
    EXPECT_EQ(ContentLengthOf(QStringLiteral("Server: x\r\nContent-Length: 1234")), 1234);
    EXPECT_EQ(ContentLengthOf(QStringLiteral("content-length: 77")), 77);
    // A Content-Length that is not a number, or a missing one, gives -1.
    EXPECT_EQ(ContentLengthOf(QStringLiteral("Content-Length: many")), -1);
    EXPECT_EQ(ContentLengthOf(QString()), -1);
}

TEST(UpdateDates, OnlyAnEarlierUtcDayCountsAsOlder)
{
    // 23:30 UTC is close to midnight, so small offsets move the local times in the cases below
    // across a day boundary.
    const QDateTime server(QDate(2024, 6, 10), QTime(23, 30), Qt::UTC);
    struct Case
    {
        QDateTime local;
        bool older;
    };
    // Each side is compared by its UTC date. 11 June 00:30 at +2 is 10 June 22:30 UTC, the same
    // day, so it is not older. 10 June 01:00 at +2 is 9 June 23:00 UTC, a day earlier, so it is
    // older. A later day, or an invalid local date, is not older.
    const Case cases[] = {
        {QDateTime(QDate(2024, 6, 10), QTime(0, 5), Qt::UTC), false}, // the same day, earlier hour
        {QDateTime(QDate(2024, 6, 11), QTime(0, 30), Qt::OffsetFromUTC, 2 * 3600),
         false}, // 10 June 22:30 UTC
        {QDateTime(QDate(2024, 6, 9), QTime(23, 59), Qt::UTC), true},
        {QDateTime(QDate(2024, 6, 10), QTime(1, 0), Qt::OffsetFromUTC, 2 * 3600), true}, // 9 June 23:00 UTC
        {QDateTime(QDate(2024, 6, 11), QTime(12, 0), Qt::UTC), false},
        {QDateTime(), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(OlderByDay(c.local, server), c.older) << c.local.toString(Qt::ISODate).toStdString();
    // An invalid server date also never counts as older.
    EXPECT_FALSE(OlderByDay(cases[2].local, QDateTime()));
}

TEST(UpdateDates, ListingDatesHaveOneStatedForm)
{
    // A date alone gives midnight UTC; minutes or seconds may follow, surrounding spaces are
    // trimmed, and the ISO "T…Z" form is accepted.
    EXPECT_EQ(ListingDate(QStringLiteral("2024-06-10")), QDateTime(QDate(2024, 6, 10), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(ListingDate(QStringLiteral("2024-06-10 08:09")),
              QDateTime(QDate(2024, 6, 10), QTime(8, 9), Qt::UTC));
    EXPECT_EQ(ListingDate(QStringLiteral(" 2024-06-10 08:09:10 ")),
              QDateTime(QDate(2024, 6, 10), QTime(8, 9, 10), Qt::UTC));
    EXPECT_EQ(ListingDate(QStringLiteral("2024-06-10T08:09:10Z")),
              QDateTime(QDate(2024, 6, 10), QTime(8, 9, 10), Qt::UTC));
    // Each field must be in range and have two digits: day-first dates, month 13, hour 25, an
    // empty string and a one-digit hour are all refused.
    for (const char *bad : {"10.06.2024", "2024-13-01", "2024-06-10 25:00", "", "2024-06-10 8:09"})
        EXPECT_FALSE(ListingDate(QString::fromLatin1(bad)).isValid()) << bad;
}

TEST(UpdateNames, EndpointsFollowTheServerThenTheCustomerOverridesThenTheSettings)
{
    const QString server = QStringLiteral("https://update.test");
    struct Case
    {
        QString extra;
        QString settings;
        UpdateEndpoints expected;
    };
    // The server is given without a trailing slash; every expected endpoint carries one.
    const QString b = server + '/';
    // Each endpoint list is package folder, client folder, client page, updates folder, and
    // overrides come as tab-separated key=value pairs. Edition=1 adds "edition/" and "edition_" to
    // the client pair. Auto gains a trailing slash. ClientBase gives ClientBase+"kundfiler/" and a
    // "plus_" page. Client overrides both, with Client+"kundfiler.asp" as the page, and ClientAsp
    // overrides the page last. The settings' url= takes precedence over Auto.
    const Case cases[] = {
        {{}, {}, {b + "download/auto/", b + "kundfiler/", b + "cgi-bin/kundfiler.asp", b + "updates/"}},
        {QStringLiteral("OnlineDir.Edition=1"),
         {},
         {b + "download/auto/", b + "edition/kundfiler/", b + "cgi-bin/edition_kundfiler.asp",
          b + "updates/"}},
        {QStringLiteral("OnlineDir.Auto=https://a.test/pkg\tOnlineDir.Update=https://u.test/up/"),
         {},
         {"https://a.test/pkg/", b + "kundfiler/", b + "cgi-bin/kundfiler.asp", "https://u.test/up/"}},
        {QStringLiteral("OnlineDir.ClientBase=https://c.test/"),
         {},
         {b + "download/auto/", "https://c.test/kundfiler/", "https://c.test/plus_kundfiler.asp",
          b + "updates/"}},
        // Client after ClientBase, ClientAsp last; the edition pair comes first of all.
        {QStringLiteral(
             "OnlineDir.Edition=1\tOnlineDir.ClientBase=https://c.test/\tOnlineDir.Client=https://d.test/k/"),
         {},
         {b + "download/auto/", "https://d.test/k/", "https://d.test/k/kundfiler.asp", b + "updates/"}},
        {QStringLiteral("OnlineDir.Client=https://d.test/k/\tOnlineDir.ClientAsp=https://e.test/list.asp"),
         {},
         {b + "download/auto/", "https://d.test/k/", "https://e.test/list.asp", b + "updates/"}},
        {QStringLiteral("OnlineDir.Auto=https://a.test/pkg/"),
         QStringLiteral("url=https://s.test/own"),
         {"https://s.test/own/", b + "kundfiler/", b + "cgi-bin/kundfiler.asp", b + "updates/"}},
    };
    for (const Case &c : cases) {
        const UpdateEndpoints e = ResolveUpdateEndpoints(server, c.extra, c.settings);
        EXPECT_EQ(e.packageFolder, c.expected.packageFolder) << c.extra.toStdString();
        EXPECT_EQ(e.clientFolder, c.expected.clientFolder) << c.extra.toStdString();
        EXPECT_EQ(e.clientPage, c.expected.clientPage) << c.extra.toStdString();
        EXPECT_EQ(e.updatesFolder, c.expected.updatesFolder) << c.extra.toStdString();
    }
}

TEST(UpdateNames, NamesComeFromTheProgramAndTheLanguageUnlessTheSettingsGiveThem)
{
    // The base name is lowercased, including non-ASCII letters; the package adds an "auto_"
    // prefix, and the help and manual names add .chm and .pdf.
    UpdateNames n = ResolveUpdateNames(QStringLiteral("VÄNTIX"), {}, {});
    EXPECT_EQ(n.base, QStringLiteral("väntix"));
    EXPECT_EQ(n.package, QStringLiteral("auto_väntix"));
    EXPECT_EQ(n.helpName, QStringLiteral("väntix.chm"));
    EXPECT_EQ(n.manualName, QStringLiteral("väntix.pdf"));

    // A language adds "-" plus the language to the help and manual names, but not to the base
    // name.
    n = ResolveUpdateNames(QStringLiteral("vantix"), QStringLiteral("English"), {});
    EXPECT_EQ(n.base, QStringLiteral("vantix"));
    EXPECT_EQ(n.helpName, QStringLiteral("vantix-English.chm"));
    EXPECT_EQ(n.manualName, QStringLiteral("vantix-English.pdf"));

    // Settings keys fil, HelpName and ManualName replace the derived names.
    n = ResolveUpdateNames(QStringLiteral("vantix"), QStringLiteral("English"),
                           QStringLiteral("fil=auto_special\tHelpName=hjalp.chm\tManualName=manual.pdf"));
    EXPECT_EQ(n.package, QStringLiteral("auto_special"));
    EXPECT_EQ(n.helpName, QStringLiteral("hjalp.chm"));
    EXPECT_EQ(n.manualName, QStringLiteral("manual.pdf"));

    EXPECT_EQ(PackageFileName(QStringLiteral("auto_vantix")), QStringLiteral("auto_vantix.run"));
    // The new and old program paths sit next to the program as siblings, with "_new" and ".old"
    // suffixes.
    EXPECT_EQ(NewProgramPath(QStringLiteral("/opt/v/vantix")), QStringLiteral("/opt/v/vantix_new"));
    EXPECT_EQ(OldProgramPath(QStringLiteral("/opt/v/vantix")), QStringLiteral("/opt/v/vantix.old"));
}

TEST(UpdateNames, NamesThatCouldLeaveTheirFolderAreRefused)
{
    // Dots are allowed when other characters go with them; ".", "..", either slash, a colon, a
    // newline and the empty name are refused.
    for (const char *good : {"a.kvb", "1234 Layout.kvb", "..a", "a..b.jpg", "Åsa.clt"})
        EXPECT_TRUE(IsPlainFileName(QString::fromUtf8(good))) << good;
    for (const char *bad : {"", ".", "..", "../x.kvb", "a/b.jpg", "a\\b.jpg", ":x", "a\nb", "/etc/passwd"})
        EXPECT_FALSE(IsPlainFileName(QString::fromUtf8(bad))) << bad;

    TempDir dir;
    // The folder is created as "Layout", while the lookup below asks for "layout", so an existing
    // folder is matched regardless of case.
    QDir().mkpath(dir.filePath("Layout"));
    EXPECT_EQ(PathInsideFolder(dir.path(), QStringLiteral("x.kvb")), dir.filePath("x.kvb"));
    // A trailing slash on the folder is accepted, and the result uses the folder name as it exists
    // on disk.
    EXPECT_EQ(PathInsideFolder(dir.path() + '/', QStringLiteral("layout/x.kvb")),
              dir.filePath("Layout/x.kvb"));
    // Parent steps, absolute paths, empty names, double slashes and colons all give an empty
    // string instead of a path.
    for (const char *bad : {"../x.kvb", "sub/../../x", "/x", "", "a//b", ":x"})
        EXPECT_EQ(PathInsideFolder(dir.path(), QString::fromLatin1(bad)), QString()) << bad;
}

TEST(UpdateNames, CustomerFilesHaveATypeAFolderAndACaptionWithoutTheCustomerNumber)
{
    struct Case
    {
        const char *name;
        CustomerFileType type;
        const char *folder;
        const char *typeText;
    };
    // The extension is matched in any case ("KVB"). Layout, backside and template files go to
    // layout/; image, archive and unknown files go directly into the program folder.
    const Case cases[] = {
        {"a.clt", CustomerFileType::Client, "client/", "Klientfil"},
        {"a.KVB", CustomerFileType::Layout, "layout/", "Layout"},
        {"a.kvc", CustomerFileType::Backside, "layout/", "Baksida"},
        {"a.kvm", CustomerFileType::Template, "layout/", "Kortmall"},
        {"a.jpg", CustomerFileType::Image, "", "Bildfil"},
        {"a.tuv", CustomerFileType::SafeArchive, "", "SafeTuv-paket"},
        {"a.txt", CustomerFileType::Unknown, "", "Okänd"},
        {"noext", CustomerFileType::Unknown, "", "Okänd"},
    };
    for (const Case &c : cases) {
        const CustomerFileType type = CustomerFileTypeOf(QString::fromLatin1(c.name));
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(CustomerFileFolder(type, QStringLiteral("/nowhere/prog/")),
                  QStringLiteral("/nowhere/prog/") + QString::fromLatin1(c.folder))
            << c.name;
        EXPECT_EQ(CustomerFileTypeText(type), QString::fromUtf8(c.typeText)) << c.name;
    }
    // The customer number is removed together with one following space or hyphen. A name that is
    // only the number plus an extension keeps it, and a longer number such as 12345 is not a
    // match.
    EXPECT_EQ(CustomerFileCaption(QStringLiteral("1234 Layout.kvb"), QStringLiteral("1234")),
              QStringLiteral("Layout.kvb"));
    EXPECT_EQ(CustomerFileCaption(QStringLiteral("1234-bild.jpg"), QStringLiteral("1234")),
              QStringLiteral("bild.jpg"));
    EXPECT_EQ(CustomerFileCaption(QStringLiteral("1234.clt"), QStringLiteral("1234")),
              QStringLiteral("1234.clt"));
    EXPECT_EQ(CustomerFileCaption(QStringLiteral("12345 x.kvb"), QStringLiteral("1234")),
              QStringLiteral("12345 x.kvb"));
    for (const char *named : {"1234 Layout.kvb", "1234-bild.jpg", "1234.clt"})
        EXPECT_TRUE(IsNamedForCustomer(QString::fromLatin1(named), QStringLiteral("1234"))) << named;
    // A name counts as the customer's only if it starts with exactly that number followed by a
    // space, a hyphen or a dot.
    for (const char *other : {"logo.jpg", "12345 x.kvb", "1234", "x1234 a.kvb"})
        EXPECT_FALSE(IsNamedForCustomer(QString::fromLatin1(other), QStringLiteral("1234"))) << other;
    // An empty customer number matches no name.
    EXPECT_FALSE(IsNamedForCustomer(QStringLiteral("1234 a.kvb"), QString()));
}

TEST(UpdateProxySettings, TheFileRoundTripsWithTheEncipheredPassword)
{
    TempDir dir;
    // The fields are address, port, user, password and the use flag; the password includes a
    // non-ASCII letter to test encoding.
    const UpdateProxySettings settings{QStringLiteral("proxy.lan"), QStringLiteral("3128"),
                                       QStringLiteral("eva"), QStringLiteral("hemligt Å"), true};
    ASSERT_TRUE(SaveUpdateProxySettings(dir.path(), settings));
    // The file is read as Latin-1 and split on CR LF.
    const QStringList lines =
        QString::fromLatin1(dir.read(kProxySettingsFileName)).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 6); // five lines, each ended by CR LF
    EXPECT_EQ(lines[0], QStringLiteral("ProxyAddress=proxy.lan"));
    EXPECT_EQ(lines[1], QStringLiteral("ProxyPort=3128"));
    EXPECT_EQ(lines[2], QStringLiteral("ProxyUserID=eva"));
    // The password is stored as "Encrypted.Hex:" followed by the ciphertext; section(':', 1) takes
    // the text after the first colon.
    ASSERT_TRUE(lines[3].startsWith(QStringLiteral("ProxyPassword=Encrypted.Hex:")));
    const auto &keys = vantix::CipherKeys();
    EXPECT_EQ(vantix::DecryptHexToText(keys.ProxyPasswordKey, keys.ProxyPasswordIV, lines[3].section(':', 1)),
              settings.password);
    EXPECT_EQ(lines[4], QStringLiteral("Proxy=1"));

    // Loading reverses the save, deciphering the password back to the original text.
    const UpdateProxySettings loaded = LoadUpdateProxySettings(dir.path());
    EXPECT_EQ(loaded.address, settings.address);
    EXPECT_EQ(loaded.port, settings.port);
    EXPECT_EQ(loaded.userId, settings.userId);
    EXPECT_EQ(loaded.password, settings.password);
    EXPECT_TRUE(loaded.useProxy);
}

TEST(UpdateProxySettings, EmptyValuesAreLeftOutAndPlainPasswordsAndEmptyPortsAreRead)
{
    TempDir dir;
    ASSERT_TRUE(SaveUpdateProxySettings(dir.path(), {{}, QStringLiteral("8080"), {}, {}, false}));
    // Empty address, user and password lines are omitted; the port and the Proxy flag are always
    // written.
    EXPECT_EQ(dir.read(kProxySettingsFileName), "ProxyPort=8080\r\nProxy=0\r\n");

    // Keys are read in any case. An empty port reads as 80, and a password without the
    // Encrypted.Hex: prefix is taken as plain text even when it contains a colon.
    dir.write(kProxySettingsFileName,
              "proxyaddress=p.lan\r\nProxyPort=\r\nProxyPassword=plain:text\r\nPROXY=1\r\n");
    const UpdateProxySettings loaded = LoadUpdateProxySettings(dir.path());
    EXPECT_EQ(loaded.address, QStringLiteral("p.lan"));
    EXPECT_EQ(loaded.port, QStringLiteral("80"));
    EXPECT_EQ(loaded.password, QStringLiteral("plain:text"));
    EXPECT_TRUE(loaded.useProxy);

    // A missing file gives the defaults: an empty address, port 80 and the proxy off.
    const UpdateProxySettings none = LoadUpdateProxySettings(dir.filePath("missing"));
    EXPECT_EQ(none.address, QString());
    EXPECT_EQ(none.port, QStringLiteral("80"));
    EXPECT_FALSE(none.useProxy);
}

TEST(UpdateProxySettings, DefaultsRemoveTheFileAndAPasswordThatCannotBeEncipheredKeepsIt)
{
    TempDir dir;
    dir.write(kProxySettingsFileName, "ProxyAddress=old.lan\r\nProxy=1\r\n");
    // The save fails when the password cannot be enciphered, and the earlier file is left exactly
    // as it was.
    EXPECT_FALSE(SaveUpdateProxySettings(
        dir.path(), {QStringLiteral("new.lan"), QStringLiteral("80"), {}, QStringLiteral("a{cr}b"), true}));
    EXPECT_EQ(dir.read(kProxySettingsFileName), "ProxyAddress=old.lan\r\nProxy=1\r\n");

    // Saving the defaults removes the file; saving them again when there is no file still reports
    // success.
    EXPECT_TRUE(SaveUpdateProxySettings(dir.path(), UpdateProxySettings{}));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(kProxySettingsFileName)));
    EXPECT_TRUE(SaveUpdateProxySettings(dir.path(), UpdateProxySettings{}));

    // The address, the box and the port decide; a user name alone is not kept.
    dir.write(kProxySettingsFileName, "ProxyAddress=old.lan\r\n");
    // With the box clear, no address and port 80, the settings count as defaults even though a
    // user name is set, so the file is removed.
    EXPECT_TRUE(
        SaveUpdateProxySettings(dir.path(), {{}, QStringLiteral("80"), QStringLiteral("eva"), {}, false}));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(kProxySettingsFileName)));
}

TEST(UpdateProxySettings, ProxyOptionsAreGivenOnlyWhileTheProxyIsUsed)
{
    UpdateProxySettings s{QStringLiteral("p.lan"), QStringLiteral("3128"), QStringLiteral("eva"),
                          QStringLiteral("pw"), false};
    // The options are empty while the proxy is off, even when every field is filled in.
    EXPECT_EQ(ProxyOptionsOf(s), QString());
    s.useProxy = true;
    // Each pair is written as key=value followed by a tab, including the last one.
    EXPECT_EQ(ProxyOptionsOf(s),
              QStringLiteral("Proxy=p.lan\tProxyPort=3128\tProxyUserID=eva\tProxyPassword=pw\t"));
}

TEST(UpdateProxySettings, TheSystemProxyIsOfferedOnlyWhenItDiffersFromTheEdits)
{
    struct Case
    {
        const char *address;
        const char *port;
        const char *httpProxy;
        bool offered;
        const char *host;
        const char *offeredPort;
    };
    // An offer needs an empty address and a system proxy that differs from the edits. The scheme
    // is optional, and a missing port offers an empty port. The same port 80 is not offered, and
    // an empty variable never is. As the last case shows, a typed port of 3128 also holds the
    // offer back.
    const Case cases[] = {
        {"", "80", "http://proxy.lan:3128/", true, "proxy.lan", "3128"},
        {"", "", "proxy.lan:8080", true, "proxy.lan", "8080"},
        {"", "80", "http://proxy.lan", true, "proxy.lan", ""},
        {"", "80", "http://proxy.lan:80", false, "", ""}, // the port is the same
        {"", "80", "", false, "", ""},
        {"other", "80", "http://proxy.lan:3128", false, "", ""}, // the user typed an address
        {"", "3128", "http://proxy.lan:8080", false, "", ""},
    };
    for (const Case &c : cases) {
        const auto offer = SystemProxyToOffer(QString::fromLatin1(c.address), QString::fromLatin1(c.port),
                                              QString::fromLatin1(c.httpProxy));
        // ASSERT stops the case before offer is dereferenced when no offer was expected.
        ASSERT_EQ(offer.has_value(), c.offered) << c.httpProxy;
        if (offer) {
            EXPECT_EQ(offer->host, QString::fromLatin1(c.host));
            EXPECT_EQ(offer->port, QString::fromLatin1(c.offeredPort));
        }
    }
}
