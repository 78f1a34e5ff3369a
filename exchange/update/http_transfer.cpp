/*
 * Sends one HTTP GET or HEAD at a time through a local QNetworkAccessManager and waits for it in a
 * nested event loop. runRequest does the sending, streaming and waiting. HttpGet either streams
 * the body into a WholeFileWriter or decodes it into the target string, and HttpHead returns the
 * header lines or an HttpFailure. The state shared between calls is callRunning and runningReply.
 * CallGuard and RunningReply set them for the call's lifetime, and HttpRequestRunning and
 * AbortHttpRequest read them, which they can do from events handled during the wait.
 */
#include "exchange/update/http_transfer.h"

#include "foundation/files/whole_file.h"
#include "foundation/language/language.h"
#include "foundation/text/ansi_codec.h"
#include "foundation/text/property_string.h"
#include "foundation/numbers/rounding.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <algorithm>
#include <memory>

namespace vantix::exchange {

namespace {

// The one call in progress; guards against a second call from an event
// handled during the wait and lets a Cancel button abandon it.
bool callRunning = false;
// A QPointer turns null when the reply object is deleted, so AbortHttpRequest never reaches a
// freed reply.
QPointer<QNetworkReply> runningReply;

// Marks the call as running for its lifetime; owns() is false when another
// call was running already.
class CallGuard
{
public:
    // m_owns is taken before the flag is set, so only the outermost guard owns it; a nested guard
    // leaves the flag set when it is destroyed, and the outer call still counts as running.
    CallGuard()
        : m_owns(!callRunning)
    {
        callRunning = true;
    }
    ~CallGuard()
    {
        if (m_owns)
            callRunning = false;
    }
    CallGuard(const CallGuard &) = delete;
    CallGuard &operator=(const CallGuard &) = delete;
    bool owns() const { return m_owns; }

private:
    bool m_owns;
};

// Publishes the reply for AbortHttpRequest only while runRequest runs; the reply lives on after
// that, but an abort can no longer reach it.
class RunningReply
{
public:
    explicit RunningReply(QNetworkReply *reply) { runningReply = reply; }
    ~RunningReply() { runningReply = nullptr; }
    RunningReply(const RunningReply &) = delete;
    RunningReply &operator=(const RunningReply &) = delete;
};

enum class Method { Get, Head };

// A reply with no status attribute fails, as does any status of 400 or more; 304 passes, 404
// fails.
bool succeeded(const QNetworkReply &reply)
{
    if (reply.error() != QNetworkReply::NoError)
        return false;
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() && status.toInt() < 400;
}

// The transport's error in the program's words where it has them.
QString transportCause(const QNetworkReply &reply)
{
    switch (reply.error()) {
    case QNetworkReply::ConnectionRefusedError:
        return TranslateText(QStringLiteral("the connection was refused"),
                             QStringLiteral("anslutningen nekades"));
    case QNetworkReply::HostNotFoundError:
        return TranslateText(QStringLiteral("the host name is not known"),
                             QStringLiteral("värdnamnet är okänt"));
    case QNetworkReply::TimeoutError:
    // abort() ends a reply with OperationCanceledError, so a Cancel through AbortHttpRequest is
    // reported in the same words as a transfer timeout.
    case QNetworkReply::OperationCanceledError:
        return TranslateText(QStringLiteral("no answer in time"), QStringLiteral("inget svar i tid"));
    case QNetworkReply::RemoteHostClosedError:
        return TranslateText(QStringLiteral("the server closed the connection"),
                             QStringLiteral("servern stängde anslutningen"));
    case QNetworkReply::SslHandshakeFailedError:
        return TranslateText(QStringLiteral("no secure connection could be made"),
                             QStringLiteral("ingen säker anslutning kunde göras"));
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return TranslateText(QStringLiteral("the proxy cannot be reached"),
                             QStringLiteral("proxyn kan inte nås"));
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return TranslateText(QStringLiteral("the proxy refused the user name or password"),
                             QStringLiteral("proxyn godtog inte användarnamnet eller lösenordet"));
    default:
        return reply.errorString();
    }
}

// Stays Unreachable with the transport's cause unless the status is 400 or more. Otherwise 404 and
// 410 give NotFound and other codes give ServerError, with a cause such as "HTTP 503 Service
// Unavailable", or just "HTTP 503" when the reason phrase is empty.
HttpFailure failureOf(const QNetworkReply &reply)
{
    HttpFailure failure{HttpFailure::Kind::Unreachable, transportCause(reply)};
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A proxy's refusal is no answer of the server.
    if (!status.isValid() || status.toInt() < 400 || reply.error() == QNetworkReply::ProxyAuthenticationRequiredError)
        return failure;
    const int code = status.toInt();
    failure.kind = code == 404 || code == 410 ? HttpFailure::Kind::NotFound : HttpFailure::Kind::ServerError;
    const QString reason =
        QString::fromLatin1(reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray()).trimmed();
    failure.cause =
        QStringLiteral("HTTP ") + QString::number(code) + (reason.isEmpty() ? QString() : QLatin1Char(' ') + reason);
    return failure;
}

// Only a content type naming UTF-8, in any case, is read as UTF-8; any other body, including one
// with no content type, is read as ANSI.
QString decodedBody(const QNetworkReply &reply, const QByteArray &body)
{
    const QString type = reply.header(QNetworkRequest::ContentTypeHeader).toString();
    if (type.contains(QLatin1String("charset=utf-8"), Qt::CaseInsensitive))
        return QString::fromUtf8(body);
    return FromAnsi(body);
}

// Raw header pairs in the order received, joined by CR LF with no line end after the last one.
QString headerLines(const QNetworkReply &reply)
{
    QStringList lines;
    for (const auto &[name, value] : reply.rawHeaderPairs())
        lines << QString::fromLatin1(name) + QStringLiteral(": ") + QString::fromLatin1(value);
    return lines.join(QStringLiteral("\r\n"));
}

// Sends the request and waits for its end. The reply is finished on return
// (or null when the call could not start); file, when given, has received
// every block of the document.
std::unique_ptr<QNetworkReply> runRequest(QNetworkAccessManager &manager, Method method, const QString &url,
                                          int timeoutMs, const HttpProgress &progress, WholeFileWriter *file)
{
    QNetworkRequest request(RequestUrl(url));
    request.setTransferTimeout(timeoutMs);
    // Always goes to the network, so an update check never sees a cached answer.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    std::unique_ptr<QNetworkReply> reply(method == Method::Get ? manager.get(request)
                                                               : manager.head(request));
    if (!reply)
        return {};
    RunningReply running(reply.get());

    bool writeFailed = false;
    if (file) {
        // Each block is drained even after a failed write, so the reply's buffer does not grow.
        // From then on the blocks are dropped instead of written.
        QObject::connect(reply.get(), &QIODevice::readyRead, reply.get(), [&reply, file, &writeFailed] {
            const QByteArray block = reply->readAll();
            if (!writeFailed && !file->write(block))
                writeFailed = true;
        });
    }
    if (progress) {
        // Only against the length the server announced (the reply's own
        // total becomes the received size at the end when none was).
        QObject::connect(
            reply.get(), &QNetworkReply::downloadProgress, reply.get(),
            [&progress, &reply](qint64 received, qint64) {
                // The percentage is taken against Content-Length. For example, 1 of 3 bytes gives
                // 33.33, which rounds to 33, and the clamp keeps a server that sends more than it
                // announced at 100.
                const qint64 total = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
                if (total > 0)
                    progress(int(std::clamp<std::int64_t>(RoundHalfEven(received * 100.0 / total), 0, 100)));
            });
    }
    // The loop only runs while the reply is unfinished; waiting for finished on a reply that has
    // already finished would never return. Other events, such as a Cancel click, are handled while
    // it runs.
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Data that arrived with the end, without a readyRead of its own, is still buffered and
    // written here.
    if (file && !writeFailed) {
        const QByteArray rest = reply->readAll();
        if (!file->write(rest))
            writeFailed = true;
    }
    // Gives up the file through cancel; HttpGet then reads the outcome from file->error().
    if (writeFailed)
        file->cancel();
    return reply;
}

} // namespace

QNetworkProxy ProxyFromOptions(const QString &proxyOptions)
{
    const QString host = GetPropValue(QStringLiteral("proxy"), proxyOptions).trimmed();
    if (host.isEmpty())
        return QNetworkProxy(QNetworkProxy::NoProxy);
    // A host without a (numeric) port goes to the HTTP port.
    bool numeric = false;
    // "8080" gives 8080, while an empty value, "abc", "0" or "70000" gives 80.
    const int port = GetPropValue(QStringLiteral("proxyport"), proxyOptions).trimmed().toInt(&numeric);
    return QNetworkProxy(QNetworkProxy::HttpProxy, host,
                         quint16(numeric && port > 0 && port < 65536 ? port : 80),
                         GetPropValue(QStringLiteral("proxyuserid"), proxyOptions),
                         GetPropValue(QStringLiteral("proxypassword"), proxyOptions));
}

QUrl RequestUrl(const QString &url)
{
    // Leading and trailing spaces are dropped, and tolerant mode accepts loosely typed URLs such
    // as ones with spaces.
    return QUrl(url.trimmed(), QUrl::TolerantMode);
}

bool HttpGet(const QString &url, QString &target, const QString &proxyOptions, const HttpProgress &progress,
             int timeoutMs, QString *problem)
{
    // A call made while another is waiting returns false at once and leaves *problem unset.
    const CallGuard call;
    if (!call.owns())
        return false;
    QNetworkAccessManager manager;
    manager.setProxy(ProxyFromOptions(proxyOptions));

    std::unique_ptr<WholeFileWriter> file;
    // Only called once file exists, since it reads the writer's problem.
    const auto unwritten = [&] {
        if (problem)
            *problem = file->problem();
        return false;
    };
    if (!target.isEmpty()) {
        file = std::make_unique<WholeFileWriter>(target);
        if (!file->open())
            return unwritten();
    }
    const auto reply = runRequest(manager, Method::Get, url, timeoutMs, progress, file.get());
    // A failed write is reported before the HTTP status, with the file's problem.
    if (file && file->error())
        return unwritten();
    // A transport or HTTP failure leaves *problem untouched.
    if (!reply || !succeeded(*reply))
        return false; // the unfinished file is removed with the writer
    // The document is put in place only here, after a whole and successful transfer; a failed
    // commit is reported with its problem.
    if (file)
        return file->commit() || unwritten();
    // Without a target file the whole body is held in memory and decoded by its content type.
    target = decodedBody(*reply, reply->readAll());
    return true;
}

bool HttpHead(const QString &url, QString &headers, const QString &proxyOptions, int timeoutMs,
              HttpFailure *failure)
{
    // Serves both a call refused because another is running and a request that could not be
    // created.
    const auto notSent = [failure] {
        if (failure)
            *failure = HttpFailure{HttpFailure::Kind::Unreachable,
                                   TranslateText(QStringLiteral("the request could not be sent"),
                                                 QStringLiteral("förfrågan kunde inte skickas"))};
        return false;
    };
    const CallGuard call;
    if (!call.owns())
        return notSent();
    QNetworkAccessManager manager;
    manager.setProxy(ProxyFromOptions(proxyOptions));
    const auto reply = runRequest(manager, Method::Head, url, timeoutMs, {}, nullptr);
    if (!reply)
        return notSent();
    if (!succeeded(*reply)) {
        if (failure)
            *failure = failureOf(*reply);
        return false;
    }
    // Success clears any failure left by an earlier call.
    if (failure)
        *failure = HttpFailure();
    headers = headerLines(*reply);
    return true;
}

bool HttpRequestRunning()
{
    return callRunning;
}

// Meant for a Cancel handler running inside runRequest's loop. The reply then finishes, the loop
// quits and the call fails as if there were no answer in time.
void AbortHttpRequest()
{
    if (runningReply)
        runningReply->abort();
}

} // namespace vantix::exchange
