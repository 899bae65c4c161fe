#pragma once

#include <QString>
#include <QStringList>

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
// goes over TLS, verified against the system's certificate store. timeoutMs bounds the
// connection and, once the request is sent, each wait for the answer. The HTTP status is not
// looked at. Throws PostError.
QString PostForm(const QString& url, const QStringList& fields, int timeoutMs);

// The outcome of a request to the service: the answer of the route that worked, if any, and the
// message of each route that failed.
struct TPostOutcome {
    enum TRoute { prNone, prSecure, prPlain };
    TRoute Route = prNone;
    QString Text;
    QString SecureError, PlainError;
};

// Posts to "https://" + serviceUrl, and when that fails to "http://" + serviceUrl. Never throws
// for the network.
TPostOutcome PostToService(const QString& serviceUrl, const QStringList& fields, int timeoutMs);

// The value of a line "<name>value</name>" (name lower-cased, the line taken as it is), or "".
QString ExtractTagValue(const QString& line, const QString& name);

// Lines joined with each one ended by CR LF, the way a list of lines gives its text.
QString JoinResponseLines(const QStringList& lines);

} // namespace core
