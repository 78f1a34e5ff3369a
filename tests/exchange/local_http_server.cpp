/*
 * Serves canned HTTP responses over loopback for tests. accept hands each new socket's readyRead
 * to read, which collects bytes until the blank line that ends the headers, then parses and
 * records the request. Unless the server is silent, read then calls answer. answer checks any
 * proxy credentials, looks the path up among the stored documents, writes one response marked
 * Connection: close and disconnects.
 */
#include "tests/exchange/local_http_server.h"

#include <QLocale>
#include <QTcpSocket>

namespace vantix::test {

namespace {

// Any other code gets "Error" from 400 up and "OK" below, e.g. 500 gives "Error" and 204 gives
// "OK".
QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 404:
        return "Not Found";
    case 407:
        return "Proxy Authentication Required";
    default:
        return status >= 400 ? "Error" : "OK";
    }
}

} // namespace

QByteArray HttpRequest::path() const
{
    const qsizetype scheme = target.indexOf("://");
    if (scheme < 0)
        return target;
    const qsizetype slash = target.indexOf('/', scheme + 3);
    return slash < 0 ? QByteArray("/") : target.mid(slash);
}

QByteArray HttpDate(const QDateTime &utc)
{
    // The C locale keeps day and month names in English whatever the test machine's locale.
    return QLocale::c().toString(utc.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1();
}

LocalHttpServer::LocalHttpServer()
{
    // Port 0 lets the system choose a free port, which port() reads back.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, &LocalHttpServer::accept);
}

QString LocalHttpServer::base() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(port());
}

void LocalHttpServer::put(const QByteArray &path, const HttpResponse &response)
{
    m_documents[path] = response;
}

void LocalHttpServer::putFile(const QByteArray &path, const QByteArray &body, const QDateTime &lastModified)
{
    HttpResponse response;
    response.body = body;
    if (lastModified.isValid())
        response.headers.append(qMakePair(QByteArray("Last-Modified"), HttpDate(lastModified)));
    put(path, response);
}

void LocalHttpServer::remove(const QByteArray &path)
{
    m_documents.remove(path);
}

void LocalHttpServer::setProxyCredentials(const QByteArray &user, const QByteArray &password)
{
    // answer compares the Proxy-Authorization header with this exact string.
    m_proxyAuthorization = "Basic " + (user + ':' + password).toBase64();
}

QList<QByteArray> LocalHttpServer::paths(const QByteArray &method) const
{
    QList<QByteArray> list;
    for (const HttpRequest &request : m_requests)
        if (method.isEmpty() || request.method == method)
            list << request.path();
    return list;
}

void LocalHttpServer::accept()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // Parenting ties any still-open socket's lifetime to the server.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void LocalHttpServer::read(QTcpSocket *socket)
{
    // A request may arrive in several pieces, so the bytes so far are kept on the socket between
    // calls. Bytes after the header end are discarded, so request bodies are never read.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    socket->setProperty("buffer", buffer);
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    socket->setProperty("buffer", QByteArray());
    // Splitting on '\n' leaves each '\r', which trimmed() removes.
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    HttpRequest request;
    request.method = first.value(0);
    request.target = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // A line with no name before its colon is skipped, and a repeated header keeps its last
        // value.
        if (colon > 0)
            request.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
    }
    m_requests.push_back(request);
    if (!m_silent)
        answer(socket, request);
}

void LocalHttpServer::answer(QTcpSocket *socket, const HttpRequest &request)
{
    HttpResponse response;
    if (!m_proxyAuthorization.isEmpty() &&
        request.headers.value("proxy-authorization") != m_proxyAuthorization) {
        response.status = 407;
        response.headers.append(
            qMakePair(QByteArray("Proxy-Authenticate"), QByteArray("Basic realm=\"test\"")));
    } else {
        // An unknown path gets 404 with the body "missing".
        response = m_documents.value(request.path(), HttpResponse{404, "missing", {}, true});
    }
    QByteArray out =
        "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason(response.status) + "\r\n";
    out += "Connection: close\r\n";
    // Without a length, the body ends where the disconnect below closes the connection.
    if (response.withLength)
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    for (const auto &[name, value] : response.headers)
        out += name + ": " + value + "\r\n";
    out += "\r\n";
    // HEAD gets the same headers, including Content-Length, but no body.
    if (request.method != "HEAD")
        out += response.body;
    socket->write(out);
    socket->disconnectFromHost();
}

} // namespace vantix::test
