/*
 * Tests HttpGet and HttpHead against a LocalHttpServer running inside the test: text and file
 * targets, failures that leave the target as it was, percent-encoding of paths, progress reports,
 * timeouts and aborts, one request at a time, and proxies chosen by ProxyFromOptions. Each test
 * registers responses by path with put or putFile, makes its calls, then checks both what the call
 * gave back and what the server recorded through paths or requests.
 */
#include "exchange/update/http_transfer.h"
#include "tests/common/resource_use.h"
#include "tests/common/temp_dir.h"
#include "tests/exchange/local_http_server.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

using namespace vantix::exchange;
using vantix::test::HttpResponse;
using vantix::test::LocalHttpServer;
using vantix::test::TempDir;

namespace {

// The path is appended as it stands, so callers pass it without a leading slash.
QString url(const LocalHttpServer &server, const char *path)
{
    return server.base() + QString::fromUtf8(path);
}

} // namespace

TEST(HttpTransfer, GetGivesTheWholeDocumentAsText)
{
    LocalHttpServer server;
    struct Case
    {
        QByteArray body;
        QByteArray contentType;
        QString text;
    };
    // An empty contentType sends no Content-Type header, so the body is decoded by the default;
    // with a charset named, the other bytes must give the same text.
    const Case cases[] = {
        {"ok", {}, QStringLiteral("ok")}, // shorter than any response line
        {{}, {}, QString()},
        {"a\tb\r\nc\r\n", {}, QStringLiteral("a\tb\r\nc\r\n")},
        {"\xC5sa", {}, QStringLiteral("Åsa")}, // Windows-1252 unless the server says otherwise
        {"\xC3\x85sa", "text/plain; charset=UTF-8", QStringLiteral("Åsa")},
    };
    for (const Case &c : cases) {
        HttpResponse response{200, c.body, {}, true};
        if (!c.contentType.isEmpty())
            response.headers.append(qMakePair(QByteArray("Content-Type"), c.contentType));
        // Putting the same path again replaces the previous case's response, so one server serves
        // every case in turn.
        server.put("/doc.txt", response);
        QString text;
        EXPECT_TRUE(HttpGet(url(server, "doc.txt"), text, {}));
        EXPECT_EQ(text, c.text) << c.body.toHex().constData();
    }
}

TEST(HttpTransfer, GetWritesTheDocumentIntoTheNamedFile)
{
    LocalHttpServer server;
    TempDir dir;
    // Since 31 is odd, i*31 taken as a char runs through all 256 byte values, zero included, so
    // the file must arrive byte for byte and not as text.
    QByteArray body(300000, '\0');
    for (int i = 0; i < body.size(); ++i)
        body[i] = char(i * 31);
    server.putFile("/big.bin", body);
    QString target = dir.filePath("big.bin");
    EXPECT_TRUE(HttpGet(url(server, "big.bin"), target, {}));
    // The target string still names the same file after the call.
    EXPECT_EQ(target, dir.filePath("big.bin"));
    EXPECT_EQ(dir.read("big.bin"), body);

    // The folder does not exist, so the file cannot be written and the call must report failure.
    QString unwritable = dir.filePath("no/such/folder/big.bin");
    EXPECT_FALSE(HttpGet(url(server, "big.bin"), unwritable, {}));
}

TEST(HttpTransfer, AFailedRequestLeavesTheTargetAsItWas)
{
    LocalHttpServer server;
    server.put("/broken", {500, "error page", {}, true});
    TempDir dir;
    dir.write("kept.txt", "old content");
    // "missing.txt" is never registered and "broken" answers 500 with a body; either way the text,
    // the file and the headers must stay untouched, so the error page never reaches them.
    for (const char *path : {"missing.txt", "broken"}) {
        QString text = QStringLiteral("before");
        EXPECT_FALSE(HttpGet(url(server, path), text, {}));
        EXPECT_EQ(text, QStringLiteral("before"));
        QString file = dir.filePath("kept.txt");
        EXPECT_FALSE(HttpGet(url(server, path), file, {}));
        EXPECT_EQ(dir.read("kept.txt"), "old content");
        QString headers = QStringLiteral("before");
        EXPECT_FALSE(HttpHead(url(server, path), headers, {})); // a missing file is not on the server
        EXPECT_EQ(headers, QStringLiteral("before"));
    }
    QString text;
    // A connection that cannot be made also returns false.
    EXPECT_FALSE(HttpGet(QStringLiteral("http://127.0.0.1:1/nothing"), text, {}));
}

TEST(HttpTransfer, HeadGivesTheHeaderLinesAndNoDocument)
{
    LocalHttpServer server;
    const QDateTime when(QDate(2024, 3, 5), QTime(7, 8, 9), Qt::UTC);
    // The third argument to putFile sets the time the server reports as Last-Modified; header
    // lines are split on CRLF and matched whole.
    server.putFile("/auto.run", QByteArray(1234, 'x'), when);
    QString headers;
    ASSERT_TRUE(HttpHead(url(server, "auto.run"), headers, {}));
    const QStringList lines = headers.split(QStringLiteral("\r\n"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Content-Length: 1234"))) << headers.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Last-Modified: Tue, 05 Mar 2024 07:08:09 GMT")))
        << headers.toStdString();
    // paths("HEAD") lists only HEAD requests, so the check shows HttpHead sent exactly one HEAD
    // for the file.
    EXPECT_EQ(server.paths("HEAD"), QList<QByteArray>{"/auto.run"});
}

TEST(HttpTransfer, BlanksAndUnsafeCharactersArePercentEncodedAndQueriesArriveUnchanged)
{
    LocalHttpServer server;
    QString text;
    // The results are ignored; only the request targets the server records are checked. A blank
    // becomes %20, %20 and %26 already in a query stay as written, and a non-ASCII letter goes as
    // percent-encoded UTF-8 bytes.
    HttpGet(url(server, "kundfiler/1234 Layout.kvb"), text, {});
    HttpGet(url(server, "cgi-bin/kundfiler.asp?kundnr=1234"), text, {});
    HttpGet(url(server, "cgi-bin/kundfiler.asp?proc=delete&fil=1234%20a%26b.kvb"), text, {});
    HttpGet(url(server, "updates/vantix-Svenska.chm"), text, {});
    HttpGet(url(server, "updates/v\u00e4ntix.pdf"), text, {});
    EXPECT_EQ(server.paths(),
              (QList<QByteArray>{"/kundfiler/1234%20Layout.kvb", "/cgi-bin/kundfiler.asp?kundnr=1234",
                                 "/cgi-bin/kundfiler.asp?proc=delete&fil=1234%20a%26b.kvb",
                                 "/updates/vantix-Svenska.chm", "/updates/v%C3%A4ntix.pdf"}));
}

TEST(HttpTransfer, ProgressIsReportedOnlyWhileTheLengthIsKnown)
{
    LocalHttpServer server;
    const QByteArray body(2000000, 'p');
    server.put("/sized", {200, body, {}, true});
    server.put("/unsized", {200, body, {}, false});
    for (const bool sized : {true, false}) {
        std::vector<int> seen;
        QString text;
        EXPECT_TRUE(HttpGet(url(server, sized ? "sized" : "unsized"), text, {},
                            [&seen](int percent) { seen.push_back(percent); }));
        EXPECT_EQ(text.size(), body.size());
        // Without a known length no percent can be worked out, so the callback must never run.
        if (!sized) {
            EXPECT_TRUE(seen.empty());
            continue;
        }
        // Percents must never go down, must start at zero or more and must end at exactly 100.
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back(), 100);
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        EXPECT_GE(seen.front(), 0);
    }
}

TEST(HttpTransfer, ASilentServerTimesOut)
{
    LocalHttpServer server;
    // A silent server never answers, so only the time limit ends each call.
    server.setSilent(true);
    QElapsedTimer clock;
    clock.start();
    QString text = QStringLiteral("before");
    EXPECT_FALSE(HttpGet(url(server, "anything"), text, {}, {}, 200));
    QString headers;
    EXPECT_FALSE(HttpHead(url(server, "anything"), headers, {}, 200));
    // Two calls with a limit of 200 must together end within BlowUpWallMs(400).
    EXPECT_LT(clock.elapsed(), vantix::test::BlowUpWallMs(400));
    EXPECT_EQ(text, QStringLiteral("before"));
    EXPECT_FALSE(HttpRequestRunning());
}

TEST(HttpTransfer, AbortEndsTheRunningRequest)
{
    LocalHttpServer server;
    server.setSilent(true);
    QElapsedTimer clock;
    clock.start();
    // The timer can only fire while HttpGet waits, so the abort reaches the running request after
    // about 50 ms, long before its 60000 limit.
    QTimer::singleShot(50, [] { AbortHttpRequest(); });
    QString text;
    EXPECT_FALSE(HttpGet(url(server, "anything"), text, {}, {}, 60000));
    EXPECT_LT(clock.elapsed(), vantix::test::BlowUpWallMs(50));
    AbortHttpRequest(); // nothing runs: no effect
}

TEST(HttpTransfer, ACallStartedDuringTheWaitFailsAndTheFirstGoesOn)
{
    LocalHttpServer server;
    server.put("/doc", {200, QByteArray(500000, 'd'), {}, true});
    server.put("/other", {200, "other", {}, true});
    int nestedCalls = 0;
    bool nestedResult = true;
    QString text;
    // The progress callback runs while the first transfer is under way; each nested HttpGet must
    // fail at once, and HttpRequestRunning must still report the first request.
    EXPECT_TRUE(HttpGet(url(server, "doc"), text, {}, [&](int) {
        ++nestedCalls;
        QString nested;
        nestedResult = nestedResult && HttpGet(url(server, "other"), nested, {});
        EXPECT_TRUE(HttpRequestRunning());
    }));
    EXPECT_GT(nestedCalls, 0);
    EXPECT_FALSE(nestedResult);
    EXPECT_EQ(text.size(), 500000);
    // The nested calls never reached the server; the same call made afterwards succeeds, so only
    // the running request caused the refusals.
    EXPECT_FALSE(server.paths().contains("/other"));
    QString later;
    EXPECT_TRUE(HttpGet(url(server, "other"), later, {}));
}

TEST(HttpTransfer, ProxyOptionsNameTheProxyOrClearIt)
{
    struct Case
    {
        QString options;
        QNetworkProxy::ProxyType type;
        QString host;
        quint16 port;
        QString user;
        QString password;
    };
    // No options give no proxy, and neither do a port and user without a Proxy item; item names
    // match in any case, the port is 80 when only the host is given, and a password keeps its
    // blank.
    const Case cases[] = {
        {{}, QNetworkProxy::NoProxy, {}, 0, {}, {}},
        {QStringLiteral("ProxyPort=3128\tProxyUserID=u"), QNetworkProxy::NoProxy, {}, 0, {}, {}},
        {QStringLiteral("Proxy=proxy.lan\tProxyPort=3128\tProxyUserID=eva\tProxyPassword=p w"),
         QNetworkProxy::HttpProxy, QStringLiteral("proxy.lan"), 3128, QStringLiteral("eva"),
         QStringLiteral("p w")},
        {QStringLiteral("proxy=proxy.lan\tproxyport=8080"),
         QNetworkProxy::HttpProxy,
         QStringLiteral("proxy.lan"),
         8080,
         {},
         {}},
        {QStringLiteral("PROXY=proxy.lan"),
         QNetworkProxy::HttpProxy,
         QStringLiteral("proxy.lan"),
         80,
         {},
         {}},
    };
    for (const Case &c : cases) {
        const QNetworkProxy proxy = ProxyFromOptions(c.options);
        EXPECT_EQ(proxy.type(), c.type) << c.options.toStdString();
        if (c.type == QNetworkProxy::NoProxy)
            continue;
        EXPECT_EQ(proxy.hostName(), c.host);
        EXPECT_EQ(proxy.port(), c.port);
        EXPECT_EQ(proxy.user(), c.user);
        EXPECT_EQ(proxy.password(), c.password);
    }
}

TEST(HttpTransfer, RequestsGoThroughTheProxyWithItsCredentials)
{
    LocalHttpServer origin;
    origin.put("/doc.txt", {200, "direct", {}, true});
    LocalHttpServer proxy;
    proxy.put("/doc.txt", {200, "via proxy", {}, true});
    // The proxy demands these credentials, and with the options set the origin must never be
    // contacted.
    proxy.setProxyCredentials("eva", "hemligt");
    const QString options =
        QStringLiteral("Proxy=127.0.0.1\tProxyPort=%1\tProxyUserID=eva\tProxyPassword=hemligt")
            .arg(proxy.port());

    QString text;
    ASSERT_TRUE(HttpGet(url(origin, "doc.txt"), text, options));
    EXPECT_EQ(text, QStringLiteral("via proxy"));
    QString headers;
    EXPECT_TRUE(HttpHead(url(origin, "doc.txt"), headers, options));
    EXPECT_TRUE(origin.requests().empty());
    ASSERT_FALSE(proxy.requests().empty());
    const auto &last = proxy.requests().back();
    // Through the proxy the request carries the full URL rather than just the path, and the
    // credentials go as Basic in Proxy-Authorization.
    EXPECT_EQ(last.target, (origin.base() + QStringLiteral("doc.txt")).toUtf8());
    EXPECT_EQ(last.headers.value("proxy-authorization"), "Basic " + QByteArray("eva:hemligt").toBase64());

    // Only the password changes; the refused request must leave the text empty.
    const QString wrongPassword = QString(options).replace(QStringLiteral("hemligt"), QStringLiteral("fel"));
    QString refused;
    EXPECT_FALSE(HttpGet(url(origin, "doc.txt"), refused, wrongPassword));
    EXPECT_TRUE(refused.isEmpty());

    // Without a proxy item the request goes straight to the server.
    QString direct;
    ASSERT_TRUE(HttpGet(url(origin, "doc.txt"), direct, QStringLiteral("ProxyPort=%1").arg(proxy.port())));
    EXPECT_EQ(direct, QStringLiteral("direct"));
}
