#include "TestService.h"

#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace testsupport {

namespace {

struct TCertificates {
    QSslCertificate Authority, Server, Rogue;
    QSslKey ServerKey, RogueKey;
};

void Openssl(const QString& folder, const QStringList& arguments)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), arguments);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error("openssl " + arguments.join(u' ').toStdString() +
                                 " failed: " + p.readAll().toStdString());
}

QByteArray ReadAll(const QString& name)
{
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + name.toStdString());
    return f.readAll();
}

// an authority, a server certificate for 127.0.0.1 signed by it, and a self-signed one
const TCertificates& Certificates()
{
    static const TCertificates certificates = [] {
        QTemporaryDir dir;
        const QString d = dir.path();
        const QStringList ec{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                             QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
        Openssl(d, QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec +
                       QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                                   QStringLiteral("ca.crt"), QStringLiteral("-days"), QStringLiteral("2"),
                                   QStringLiteral("-subj"), QStringLiteral("/CN=Velquist Test Authority"),
                                   QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                                   QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")});
        Openssl(d, QStringList{QStringLiteral("req")} + ec +
                       QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"), QStringLiteral("-out"),
                                   QStringLiteral("server.csr"), QStringLiteral("-subj"),
                                   QStringLiteral("/CN=127.0.0.1")});
        QFile ext(d + QStringLiteral("/server.ext"));
        if (!ext.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write server.ext");
        ext.write("basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n"
                  "subjectAltName=IP:127.0.0.1,DNS:127.0.0.1\n");
        ext.close();
        Openssl(d, {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), QStringLiteral("server.csr"),
                    QStringLiteral("-CA"), QStringLiteral("ca.crt"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                    QStringLiteral("-CAcreateserial"), QStringLiteral("-days"), QStringLiteral("2"),
                    QStringLiteral("-extfile"), QStringLiteral("server.ext"), QStringLiteral("-out"),
                    QStringLiteral("server.crt")});
        Openssl(d, QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec +
                       QStringList{QStringLiteral("-keyout"), QStringLiteral("rogue.key"), QStringLiteral("-out"),
                                   QStringLiteral("rogue.crt"), QStringLiteral("-days"), QStringLiteral("2"),
                                   QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                                   QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:127.0.0.1")});
        TCertificates c;
        c.Authority = QSslCertificate(ReadAll(d + QStringLiteral("/ca.crt")));
        c.Server = QSslCertificate(ReadAll(d + QStringLiteral("/server.crt")));
        c.Rogue = QSslCertificate(ReadAll(d + QStringLiteral("/rogue.crt")));
        c.ServerKey = QSslKey(ReadAll(d + QStringLiteral("/server.key")), QSsl::Ec);
        c.RogueKey = QSslKey(ReadAll(d + QStringLiteral("/rogue.key")), QSsl::Ec);
        if (c.Authority.isNull() || c.Server.isNull() || c.Rogue.isNull() || c.ServerKey.isNull() ||
            c.RogueKey.isNull())
            throw std::runtime_error("the test certificates could not be read");
        return c;
    }();
    return certificates;
}

QByteArray Decode(const QByteArray& part)
{
    QByteArray p = part;
    p.replace('+', ' ');
    return QByteArray::fromPercentEncoding(p);
}

// One connection: plain or TLS by its first byte, then one HTTP request and one answer.
class TConnection : public QSslSocket {
public:
    TConnection(TTestService* service) : QSslSocket(service), FService(service)
    {
        connect(this, &QSslSocket::readyRead, this, [this] { ReadyRead(); });
        connect(this, &QAbstractSocket::disconnected, this, &QObject::deleteLater);
    }

private:
    void ReadyRead()
    {
        if (FDecided == dNone) {
            char first = 0;
            if (peek(&first, 1) != 1)
                return;
            if (first == 0x16) { // a TLS handshake
                FDecided = dSecure;
                ++FService->SecureConnections;
                if (FService->Secure == TTestService::smSilent) {
                    FDecided = dSilent;
                    return;
                }
                const TCertificates& c = Certificates();
                const bool trusted = FService->Secure == TTestService::smServe;
                setLocalCertificate(trusted ? c.Server : c.Rogue);
                setPrivateKey(trusted ? c.ServerKey : c.RogueKey);
                setPeerVerifyMode(QSslSocket::VerifyNone);
                startServerEncryption();
                return;
            }
            FDecided = dPlain;
            ++FService->PlainConnections;
            if (FService->Plain == TTestService::pmClose) {
                abort();
                return;
            }
            if (FService->Plain == TTestService::pmSilent) {
                FDecided = dSilent;
                return;
            }
        }
        if (FDecided == dSilent || FAnswered) {
            readAll();
            return;
        }
        if (FDecided == dSecure && !isEncrypted())
            return;
        FBuffer += readAll();
        const qsizetype end = FBuffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        TRecordedRequest r;
        r.Secure = FDecided == dSecure;
        const QList<QByteArray> lines = FBuffer.left(end).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        r.Method = requestLine.value(0);
        r.Path = requestLine.value(1);
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon < 0)
                continue;
            r.Headers.append({lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed()});
            if (r.Headers.back().first == "content-length")
                length = r.Headers.back().second.toLongLong();
        }
        if (FBuffer.size() < end + 4 + length)
            return;
        r.Body = FBuffer.mid(end + 4, length);
        FAnswered = true;
        FService->Requests.append(r);
        if (FService->OnRequest)
            FService->OnRequest(r);
        const bool huge = FService->Body == TTestService::bmHuge;
        const qint64 bodyLength = huge ? FService->HugeBytes : FService->Answer.size();
        QByteArray answer = "HTTP/1.1 " + QByteArray::number(FService->Status) + " Answer\r\n";
        answer += "Content-Type: " + FService->ContentType + "\r\n";
        if (!huge || FService->HugeLengthHeader)
            answer += "Content-Length: " + QByteArray::number(bodyLength) + "\r\n";
        answer += "Connection: close\r\n\r\n";
        if (FService->Body == TTestService::bmWhole) {
            write(answer + FService->Answer);
            FService->BytesSent += FService->Answer.size();
            disconnectFromHost(); // after the answer is written
            return;
        }
        write(answer);
        if (huge) {
            // more as the client takes it, a little ahead
            connect(this, &QIODevice::bytesWritten, this, [this] { SendHuge(); });
            SendHuge();
            return;
        }
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, timer] {
            if (FTrickled >= FService->Answer.size() || state() != QAbstractSocket::ConnectedState) {
                timer->stop();
                disconnectFromHost();
                return;
            }
            write(FService->Answer.mid(FTrickled++, 1));
            ++FService->BytesSent;
        });
        timer->start(FService->TrickleMs);
    }

    void SendHuge()
    {
        static const QByteArray chunk(64 * 1024, 'x');
        while (bytesToWrite() < 256 * 1024 && FHugeSent < FService->HugeBytes &&
               state() == QAbstractSocket::ConnectedState) {
            const qint64 n = std::min<qint64>(chunk.size(), FService->HugeBytes - FHugeSent);
            write(chunk.constData(), n);
            FHugeSent += n;
            FService->BytesSent += n;
        }
        if (FHugeSent >= FService->HugeBytes)
            disconnectFromHost();
    }

    qsizetype FTrickled = 0;
    qint64 FHugeSent = 0;

    enum { dNone, dPlain, dSecure, dSilent } FDecided = dNone;
    bool FAnswered = false;
    QByteArray FBuffer;
    TTestService* FService;
};

} // namespace

QByteArray TRecordedRequest::Header(const QByteArray& name) const
{
    for (const auto& [n, v] : Headers)
        if (n == name.toLower())
            return v;
    return {};
}

QStringList TRecordedRequest::Fields() const
{
    QStringList fields;
    if (Body.isEmpty())
        return fields;
    for (const QByteArray& pair : Body.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        fields << QString::fromUtf8(Decode(pair.left(eq))) + u'=' + QString::fromUtf8(Decode(pair.mid(eq + 1)));
    }
    return fields;
}

TTestService::TTestService()
{
    if (!listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("the test service cannot listen: " + errorString().toStdString());
}

QString TTestService::Address(const QString& path) const
{
    return QStringLiteral("127.0.0.1:%1").arg(serverPort()) + path;
}

void TTestService::incomingConnection(qintptr socketDescriptor)
{
    auto* connection = new TConnection(this);
    if (!connection->setSocketDescriptor(socketDescriptor))
        delete connection;
}

void TTestService::TrustTestAuthority()
{
    static const bool done = [] {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.addCaCertificate(Certificates().Authority);
        QSslConfiguration::setDefaultConfiguration(configuration);
        return true;
    }();
    (void)done;
}

quint16 TTestService::RefusedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace testsupport
