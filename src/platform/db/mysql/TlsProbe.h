#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslError>
#include <QString>

#include <atomic>

// Starts TLS with a MySQL/MariaDB server the way its clients do (the server's greeting,
// then a request to switch to TLS) and looks at the certificate it presents. Blocks,
// so it runs on a worker thread; the client library then connects pinned to that same
// certificate.
namespace TlsProbe {

struct Target
{
    QString host;       // with port, when socket is empty
    int port = 3306;
    QString socket;     // a Unix socket (a tunnel's), instead of host and port
};

struct Verification
{
    QList<QSslCertificate> authorities; // empty: the system's
    QString name;                       // the host name the certificate must carry
};

struct Result
{
    QSslCertificate certificate;
    QList<QSslError> errors; // what verification found, when it was asked for
};

// Throws DbError (step Cifrar) when the server cannot be reached, does not offer TLS, or
// the handshake fails for another reason than verification.
// A cancel flag, when given, ends the wait within a tenth of a second.
Result fetch(const Target &target, int timeoutSeconds, const Verification *verification = nullptr,
             const std::atomic<bool> *cancel = nullptr);

// "AB:CD:…", upper case.
QString sha256(const QSslCertificate &certificate);
// Hex digits only, for the client library's pin (which takes SHA-1).
QByteArray sha1Hex(const QSslCertificate &certificate);
// A fingerprint as the user may type it, reduced to upper-case hex digits.
QString normalized(const QString &fingerprint);
// A SHA-1 fingerprint (40 hex digits), which the client library pins by itself.
bool isSha1(const QString &fingerprint);
// The Spanish reason for what verification found.
QString reason(const QList<QSslError> &errors, const QString &name);

} // namespace TlsProbe
