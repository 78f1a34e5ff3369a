#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpServer>

#include <vector>

class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 for the tests: serves the documents
// it is given (404 otherwise), records every request, can stay silent, and
// can act as an HTTP proxy that wants Basic credentials.
namespace vantix::test {

struct HttpResponse
{
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    bool withLength = true; // without: the body ends when the connection closes
};

struct HttpRequest
{
    QByteArray method;
    QByteArray target;                    // as sent: a path, or an absolute address through a proxy
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray path() const;              // the target without scheme and host
};

class LocalHttpServer : public QObject
{
public:
    LocalHttpServer();

    quint16 port() const { return m_server.serverPort(); }
    QString base() const; // "http://127.0.0.1:<port>/"

    // path: the request target's path and query as sent, e.g. "/a%20b.txt?x=1".
    void put(const QByteArray &path, const HttpResponse &response);
    // A document with a Last-Modified date (UTC).
    void putFile(const QByteArray &path, const QByteArray &body, const QDateTime &lastModified = {});
    void remove(const QByteArray &path);
    bool has(const QByteArray &path) const { return m_documents.contains(path); }

    // Records requests but never answers them.
    void setSilent(bool silent) { m_silent = silent; }
    // Answers only requests that carry these proxy credentials (407 otherwise).
    void setProxyCredentials(const QByteArray &user, const QByteArray &password);

    const std::vector<HttpRequest> &requests() const { return m_requests; }
    // The paths of the recorded requests of a method ("" = any).
    QList<QByteArray> paths(const QByteArray &method = {}) const;
    void clearRequests() { m_requests.clear(); }

private:
    void accept();
    void read(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const HttpRequest &request);

    QTcpServer m_server;
    QMap<QByteArray, HttpResponse> m_documents;
    std::vector<HttpRequest> m_requests;
    QByteArray m_proxyAuthorization;
    bool m_silent = false;
};

QByteArray HttpDate(const QDateTime &utc);

} // namespace vantix::test
