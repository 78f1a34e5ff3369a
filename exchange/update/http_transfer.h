#pragma once

#include <QNetworkProxy>
#include <QString>
#include <QUrl>

#include <functional>

// Blocking HTTP calls for the update client: each call makes its own
// client, waits for its end while the user interface keeps running, and
// frees everything before it returns. Only one call runs at a time; a call
// made while another runs (from an event handled during the wait) fails at
// once. Certificate errors are never ignored.
namespace vantix::exchange {

// Percentage received, 0 to 100; called only while the length is known.
using HttpProgress = std::function<void(int percent)>;

// A request ends with failure when no byte moves for this long.
inline constexpr int kHttpDefaultTimeoutMs = 30000;

// The proxy of the property string items "proxy", "proxyport",
// "proxyuserid" and "proxypassword" (names ignore case). Without a proxy
// host there is no proxy at all (not even the system's).
QNetworkProxy ProxyFromOptions(const QString &proxyOptions);

// The address as sent: blanks and other characters a URL cannot hold are
// percent-encoded; an existing %XX and the query's "?", "&", "=" stay.
QUrl RequestUrl(const QString &url);

// GET. When target holds a file name on entry the document is written to
// that file (replaced only on success); when it is empty, target receives
// the whole document as text (Windows-1252 unless the server names UTF-8).
// False, with target left as it was, on a transport error, a time-out, a
// status of 400 or more, a file that cannot be written (its cause then in
// *problem) or another call running.
bool HttpGet(const QString &url, QString &target, const QString &proxyOptions,
             const HttpProgress &progress = {}, int timeoutMs = kHttpDefaultTimeoutMs, QString *problem = nullptr);

// Why a request did not succeed.
struct HttpFailure
{
    enum class Kind {
        None,
        NotFound,    // the server answered: no such document (404, 410)
        ServerError, // the server answered with another error status
        Unreachable, // no answer: refused, unknown host, time-out, proxy ...
    };
    Kind kind = Kind::None;
    QString cause; // in the program's words, or the status the server sent
};

// HEAD. On success headers receives the response header lines as
// "Name: value", CR LF between lines; on failure *failure (when given)
// says why.
bool HttpHead(const QString &url, QString &headers, const QString &proxyOptions,
              int timeoutMs = kHttpDefaultTimeoutMs, HttpFailure *failure = nullptr);

// Whether a call is waiting now.
bool HttpRequestRunning();
// Abandons the running call (it returns false); nothing when none runs.
void AbortHttpRequest();

} // namespace vantix::exchange
