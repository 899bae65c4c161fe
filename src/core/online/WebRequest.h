#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <stdexcept>

namespace core {

// A request that did not end with a response; the message comes from the network layer.
class PostError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The form body: each "name=value" item split at its first '=', both parts percent-encoded
// from their UTF-8 bytes, pairs joined by '&'. Items without a name ("=x", "x") are not sent.
QByteArray FormBody(const QStringList& fields);

// One POST of a form to url, returning the response body decoded by the character set the
// response declares (UTF-8 when it declares none). An "https://" address in any letter case
// goes over TLS, verified against the system's certificate store. timeoutMs bounds the whole
// exchange (connecting, sending, the headers and the body of the answer), and an answer of more
// than MaxAnswerBytes is refused as soon as it passes the limit. The HTTP status is not looked
// at. Setting *cancel (checked every 50 ms, as a worker's interruption request is) gives up at
// once. Throws PostError.
QString PostForm(const QString& url, const QStringList& fields, int timeoutMs,
                 const std::atomic<bool>* cancel = nullptr);

// The most bytes an answer of the service may have (its answers are a few short lines).
inline constexpr qint64 MaxAnswerBytes = 64 * 1024;

// The outcome of a request to the service: the answer of the route that worked, if any, and the
// message of each route that failed.
struct TPostOutcome {
    enum TRoute { prNone, prSecure, prPlain };
    TRoute Route = prNone;
    QString Text;
    QString SecureError, PlainError;
};

// Posts to "https://" + serviceUrl, and when that fails to "http://" + serviceUrl, each route
// bounded by timeoutMs as PostForm; a cancelled request tries no further route. Never throws
// for the network.
TPostOutcome PostToService(const QString& serviceUrl, const QStringList& fields, int timeoutMs,
                           const std::atomic<bool>* cancel = nullptr);

// The value of a line "<name>value</name>" (name lower-cased, the line taken as it is), or "".
QString ExtractTagValue(const QString& line, const QString& name);

// Lines joined with each one ended by CR LF, the way a list of lines gives its text.
QString JoinResponseLines(const QStringList& lines);

} // namespace core
