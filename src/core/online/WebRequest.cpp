#include "core/online/WebRequest.h"

#include "core/files/TextFile.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <unicode/ucnv.h>

#include <memory>

namespace core {

namespace {

// A body in the character set the response names; UTF-8 when it names none or one unknown here.
QString DecodeBody(const QByteArray& body, const QString& contentType)
{
    QString charset;
    for (const QString& part : contentType.split(u';')) {
        const QString p = part.trimmed();
        if (p.startsWith(QLatin1String("charset="), Qt::CaseInsensitive)) {
            charset = p.mid(8).trimmed();
            if (charset.size() >= 2 && charset.startsWith(u'"') && charset.endsWith(u'"'))
                charset = charset.mid(1, charset.size() - 2);
        }
    }
    if (charset.isEmpty() || charset.compare(QLatin1String("utf-8"), Qt::CaseInsensitive) == 0)
        return QString::fromUtf8(body);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, void (*)(UConverter*)> converter(ucnv_open(charset.toLatin1().constData(), &status),
                                                                 ucnv_close);
    if (U_FAILURE(status) || !converter)
        return QString::fromUtf8(body);
    QString text(body.size() * 2 + 1, Qt::Uninitialized);
    status = U_ZERO_ERROR;
    const int32_t length =
        ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(text.data()), static_cast<int32_t>(text.size()),
                      body.constData(), static_cast<int32_t>(body.size()), &status);
    if (U_FAILURE(status))
        return QString::fromUtf8(body);
    text.resize(length);
    return text;
}

// Errors that only report the HTTP status of a response that did arrive.
bool IsStatusOnly(const QNetworkReply& reply)
{
    if (!reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return false;
    const int error = reply.error();
    // 1-99: the connection failed; 399: the response could not be read
    return !(error >= 1 && error <= 99) && error != QNetworkReply::ProtocolFailure;
}

} // namespace

QByteArray FormBody(const QStringList& fields)
{
    QByteArray body;
    for (const QString& item : fields) {
        const qsizetype eq = item.indexOf(u'=');
        if (eq <= 0)
            continue; // no name
        if (!body.isEmpty())
            body += '&';
        body += item.left(eq).toUtf8().toPercentEncoding();
        body += '=';
        body += item.mid(eq + 1).toUtf8().toPercentEncoding();
    }
    return body;
}

QString PostForm(const QString& url, const QStringList& fields, int timeoutMs, const std::atomic<bool>* cancel)
{
    const bool secure = url.toLower().startsWith(QLatin1String("https://"));
    QNetworkAccessManager client; // this call's own
    QNetworkRequest request{QUrl(url)};
    if (secure)
        request.setRawHeader("Connection", "close");
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded; charset=UTF-8"));

    std::unique_ptr<QNetworkReply> reply(client.post(request, FormBody(fields)));
    QEventLoop loop;
    // one deadline for the whole exchange: a service that sends its answer a byte at a time
    // cannot hold the request open
    QTimer limit;
    limit.setSingleShot(true);
    const char* limitMessage = "The connection to the server timed out.";
    bool timedOut = false, cancelled = false, tooLarge = false;
    QByteArray body;
    auto answering = [&] { limitMessage = "The server did not answer in time."; };
    auto take = [&] {
        answering();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if ((length.isValid() && length.toLongLong() > MaxAnswerBytes) ||
            body.size() + reply->bytesAvailable() > MaxAnswerBytes) {
            tooLarge = true;
            reply->abort();
            return;
        }
        body += reply->readAll();
    };
    QObject::connect(reply.get(), &QNetworkReply::requestSent, &loop, answering);
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, take);
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, take);
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
        loop.quit();
    });
    // a worker asked to stop (the program ends), or a cancelled request, gives up at once
    QTimer stopCheck;
    QObject::connect(&stopCheck, &QTimer::timeout, &loop, [&] {
        if (QThread::currentThread()->isInterruptionRequested() || (cancel && cancel->load())) {
            cancelled = true;
            reply->abort();
            // not left to the reply's end: an abort in the middle of a connection does not
            // always give one, and the wait would go on for ever
            loop.quit();
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) {
        limit.start(timeoutMs);
        stopCheck.start(50);
        // windows go on painting meanwhile, but take no input
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    limit.stop();
    stopCheck.stop();

    if (timedOut)
        throw PostError(limitMessage);
    if (cancelled)
        throw PostError("The request was cancelled.");
    if (!tooLarge)
        take(); // what came with the end
    if (tooLarge)
        throw PostError("The server's answer is too large.");
    if (reply->error() != QNetworkReply::NoError && !IsStatusOnly(*reply))
        throw PostError(reply->errorString().toStdString());
    return DecodeBody(body, reply->header(QNetworkRequest::ContentTypeHeader).toString());
}

TPostOutcome PostToService(const QString& serviceUrl, const QStringList& fields, int timeoutMs,
                           const std::atomic<bool>* cancel)
{
    TPostOutcome outcome;
    try {
        outcome.Text = PostForm(QStringLiteral("https://") + serviceUrl, fields, timeoutMs, cancel);
        outcome.Route = TPostOutcome::prSecure;
        return outcome;
    } catch (const std::exception& e) {
        outcome.SecureError = QString::fromUtf8(e.what());
    }
    if (cancel && cancel->load()) {
        outcome.PlainError = outcome.SecureError;
        return outcome;
    }
    try {
        outcome.Text = PostForm(QStringLiteral("http://") + serviceUrl, fields, timeoutMs, cancel);
        outcome.Route = TPostOutcome::prPlain;
    } catch (const std::exception& e) {
        outcome.PlainError = QString::fromUtf8(e.what());
    }
    return outcome;
}

QString ExtractTagValue(const QString& line, const QString& name)
{
    if (line.isEmpty() || name.isEmpty())
        return {};
    const QString open = u'<' + name.toLower() + u'>';
    const QString close = QStringLiteral("</") + name.toLower() + u'>';
    if (line.size() < open.size() + close.size() || !line.startsWith(open) || !line.endsWith(close))
        return {};
    return line.mid(open.size(), line.size() - open.size() - close.size());
}

QString JoinResponseLines(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

} // namespace core
