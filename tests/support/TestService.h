#pragma once

// A stand-in for the maker's web service: HTTP and HTTPS on one port of 127.0.0.1 (a TLS
// handshake is told apart by its first byte), with a certificate made for the test run and
// trusted only inside the test process. It records each request and answers as the test says.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTcpServer>

#include <functional>

namespace testsupport {

struct TRecordedRequest {
    bool Secure = false;
    QByteArray Method, Path;
    QList<QPair<QByteArray, QByteArray>> Headers; // names in lower case
    QByteArray Body;
    QByteArray Header(const QByteArray& name) const;
    // the form fields, decoded: "name=value" each
    QStringList Fields() const;
};

class TTestService : public QTcpServer {
public:
    enum TSecureMode {
        smServe,     // TLS with the trusted certificate
        smUntrusted, // TLS with a certificate nobody trusts
        smSilent,    // takes the connection and never answers
    };
    enum TPlainMode {
        pmServe,
        pmClose,  // closes the connection at once
        pmSilent, // takes the connection and never answers
    };

    TTestService();

    // "127.0.0.1:PORT" + path: the address without a scheme
    QString Address(const QString& path = QStringLiteral("/php/check2.php")) const;

    TSecureMode Secure = smServe;
    TPlainMode Plain = pmServe;
    enum TBodyMode {
        bmWhole,   // Answer at once
        bmTrickle, // the headers (Content-Length of Answer), then Answer a byte every TrickleMs
        bmHuge,    // the headers, then HugeBytes of 'x' as fast as the client takes them
    };
    TBodyMode Body = bmWhole;
    int TrickleMs = 500;
    qint64 HugeBytes = qint64(1) << 30;
    bool HugeLengthHeader = true; // bmHuge: with a Content-Length, or the length left open
    qint64 BytesSent = 0;         // of the bodies, all connections

    int Status = 200;
    QByteArray ContentType = "text/plain; charset=UTF-8";
    QByteArray Answer = "OK";

    // called as each request arrives, before it is answered
    std::function<void(const TRecordedRequest&)> OnRequest;

    QList<TRecordedRequest> Requests;
    int SecureConnections = 0, PlainConnections = 0;

    // Makes the certificates (once) and adds the test authority to this process's trusted ones.
    static void TrustTestAuthority();

    // A port on 127.0.0.1 where nothing listens.
    static quint16 RefusedPort();

protected:
    void incomingConnection(qintptr socketDescriptor) override;
};

} // namespace testsupport
