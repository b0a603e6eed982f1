/*
 * Speaks just enough of the MySQL protocol to reach the TLS handshake, collects the server's
 * certificate and hangs up before any user name or password is sent. fetch drives it in a fixed
 * order: connect, read the greeting, ask for TLS in clear, then encrypt. Each blocking step goes
 * through waitFor, which supplies the time limit and the cancel check. The remaining functions
 * turn a certificate, a typed fingerprint or a list of verification errors into the text that
 * callers compare or show.
 */
#include "TlsProbe.h"

#include "platform/Registro.h"
#include "platform/db/DbError.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QtEndian>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace TlsProbe {

namespace {

// Capability bits of the protocol's handshake.
constexpr quint32 kLongPassword = 0x1;
constexpr quint32 kProtocol41 = 0x200;
// Used in both directions: looked for in the greeting's capabilities and set in the request that
// asks for the switch.
constexpr quint32 kSsl = 0x800;
constexpr quint32 kSecureConnection = 0x8000;

// Waits in slices, so a cancel is seen soon; false when the time ran out or the wait
// was cancelled.
template<typename Wait>
bool waitFor(Wait wait, int timeoutMs, const std::atomic<bool> *cancel)
{
    // The time is counted in slices, not read from a clock. With a limit of 250 ms the waits are
    // 100, 100 and 50, and the cancel flag is looked at before each one.
    constexpr int kSlice = 100;
    for (int waited = 0; waited < timeoutMs; waited += kSlice) {
        if (cancel && cancel->load())
            return false;
        if (wait(std::min(kSlice, timeoutMs - waited)))
            return true;
    }
    return false;
}

// Logs as well as builds the error, so callers only have to throw it.
DbError probeError(const QString &why)
{
    qCWarning(lcTls).noquote() << "Al iniciar el cifrado:" << why;
    return DbError(QStringLiteral("al iniciar el cifrado: ") + why, DbError::Category::Otro, 0, {},
                   DbError::Step::Cifrar);
}

// Returns the payload without its header. An empty result covers a time-out, a cancel and a
// zero-length packet alike, and fetch treats them all as no answer.
QByteArray readPacket(QSslSocket &socket, int timeoutMs, const std::atomic<bool> *cancel)
{
    // Data may arrive in pieces, so it waits again until n bytes are buffered. Each new wait
    // starts with the full time limit.
    const auto need = [&](qsizetype n) {
        while (socket.bytesAvailable() < n) {
            if (!waitFor([&](int ms) { return socket.waitForReadyRead(ms); }, timeoutMs, cancel))
                return false;
        }
        return true;
    };
    if (!need(4))
        return {};
    const QByteArray header = socket.read(4);
    // The length is three bytes, lowest first, and the fourth header byte is the packet's sequence
    // number. For example 4A 00 00 00 announces 74 bytes in packet 0. The casts to uchar keep
    // bytes above 0x7F from turning negative.
    const int length = uchar(header[0]) | (uchar(header[1]) << 8) | (uchar(header[2]) << 16);
    if (!need(length))
        return {};
    return socket.read(length);
}

void connectTo(QSslSocket &socket, const Target &target, int timeoutMs, const std::atomic<bool> *cancel)
{
    if (target.socket.isEmpty()) {
        socket.connectToHost(target.host, quint16(target.port));
        if (!waitFor([&](int ms) { return socket.waitForConnected(ms); }, timeoutMs, cancel))
            throw probeError(QStringLiteral("no se pudo conectar con %1:%2 (%3)")
                                 .arg(target.host)
                                 .arg(target.port)
                                 .arg(socket.errorString()));
        return;
    }
    // QSslSocket connects to hosts and ports, so a Unix socket is opened by hand and its
    // descriptor handed over. Until setSocketDescriptor succeeds the descriptor belongs to this
    // function, which closes it on each failure path.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(target.socket);
    // The structure starts zeroed and the copy stops one byte short of the end, so the path stays
    // null-terminated.
    std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        // The reason is taken before close, which may overwrite errno.
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        throw probeError(QStringLiteral("no se pudo conectar con %1 (%2)").arg(target.socket, why));
    }
    if (!socket.setSocketDescriptor(fd)) {
        ::close(fd);
        throw probeError(socket.errorString());
    }
}

} // namespace

Result fetch(const Target &target, int timeoutSeconds, const Verification *verification, const std::atomic<bool> *cancel)
{
    // A limit of zero or less becomes one second. The limit applies to each step's wait, not to
    // the probe as a whole.
    const int timeoutMs = std::max(1, timeoutSeconds) * 1000;
    QSslSocket socket;
    connectTo(socket, target, timeoutMs, cancel);

    // In this protocol the server speaks first, so nothing is sent until its greeting has been
    // read.
    const QByteArray greeting = readPacket(socket, timeoutMs, cancel);
    if (greeting.isEmpty())
        throw probeError(QStringLiteral("el servidor no respondió en %1 s").arg(timeoutSeconds));
    // An error packet in place of a greeting: the 0xFF marker and a two-byte code come before the
    // message, hence the skip of 3.
    if (uchar(greeting[0]) == 0xff)
        throw probeError(QString::fromUtf8(greeting.mid(3)));
    // Version 10: the server's version text, a thread id, eight bytes of its challenge, a
    // filler byte, then the low half of its capabilities.
    const qsizetype versionEnd = greeting.indexOf('\0', 1);
    // With version text "8.0.36" the terminator is at byte 7, so the capabilities start at 7 + 14
    // = 21 and the greeting must have at least 23 bytes. A missing terminator gives -1, which the
    // next test rejects before the offset is used.
    const qsizetype capabilities = versionEnd + 1 + 4 + 8 + 1;
    if (uchar(greeting[0]) != 10 || versionEnd < 0 || greeting.size() < capabilities + 2)
        throw probeError(QStringLiteral("el servidor no habla el protocolo de MySQL"));
    if (!(qFromLittleEndian<quint16>(greeting.constData() + capabilities) & kSsl))
        throw probeError(QStringLiteral("el servidor no ofrece TLS"));

    // A 4-byte header and a 32-byte payload: capabilities (4), largest packet (4), character set
    // (1) and 23 bytes left at zero. The sequence number is 1 because the greeting was packet 0.
    QByteArray request(4 + 32, '\0');
    request[0] = 32;
    request[3] = 1;
    qToLittleEndian<quint32>(kLongPassword | kProtocol41 | kSsl | kSecureConnection, request.data() + 4);
    qToLittleEndian<quint32>(16 * 1024 * 1024, request.data() + 8);
    request[12] = char(45); // utf8mb4
    socket.write(request);

    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // With a verification, the name to check is given explicitly, since behind a tunnel's socket
    // the connection itself carries no server name. Without one, any certificate is accepted,
    // because the aim is only to see which one is presented.
    if (verification) {
        configuration.setCaCertificates(verification->authorities.isEmpty() ? QSslConfiguration::systemCaCertificates()
                                                                            : verification->authorities);
        configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
        socket.setPeerVerifyName(verification->name);
    } else {
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    }
    socket.setSslConfiguration(configuration);
    socket.startClientEncryption();
    Result result;
    // A failed handshake is not always an error here: if verification found problems and the
    // certificate was received, both are returned for the caller to judge. A time-out, a cancel or
    // a failure without a certificate throws.
    if (!waitFor([&](int ms) { return socket.waitForEncrypted(ms); }, timeoutMs, cancel)) {
        result.errors = socket.sslHandshakeErrors();
        if (result.errors.isEmpty() || socket.peerCertificate().isNull())
            throw probeError(socket.errorString());
    }
    result.certificate = socket.peerCertificate();
    // Drops the connection at once; the certificate has already been copied into the result.
    socket.abort();
    return result;
}

QString sha256(const QSslCertificate &certificate)
{
    return QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex(':').toUpper());
}

// Lower case and without separators, unlike sha256, whose form is meant for reading.
QByteArray sha1Hex(const QSslCertificate &certificate)
{
    return certificate.digest(QCryptographicHash::Sha1).toHex();
}

// Drops separators and evens out the case, so "ab:0c 1F" becomes "AB0C1F" and two spellings of one
// fingerprint compare equal.
QString normalized(const QString &fingerprint)
{
    QString hex;
    for (const QChar c : fingerprint) {
        if (c.isDigit() || (c.toLower() >= u'a' && c.toLower() <= u'f'))
            hex += c.toUpper();
    }
    return hex;
}

bool isSha1(const QString &fingerprint)
{
    // Twenty bytes make 40 digits, with or without colons; a SHA-256 gives 64 and so is not taken
    // for one.
    return normalized(fingerprint).size() == 40;
}

QString reason(const QList<QSslError> &errors, const QString &name)
{
    // The first error in the list with a wording of its own wins, whatever the order of the cases.
    // If none has one, the first error's own text is quoted, and an empty list gives a null
    // string.
    for (const QSslError &error : errors) {
        switch (error.error()) {
        case QSslError::HostNameMismatch:
            return QStringLiteral("el nombre «%1» no coincide con el certificado").arg(name);
        case QSslError::CertificateExpired:
            return QStringLiteral("el certificado ha caducado");
        case QSslError::CertificateNotYetValid:
            return QStringLiteral("el certificado aún no es válido");
        case QSslError::CertificateRevoked:
            return QStringLiteral("el certificado está revocado");
        default:
            break;
        }
    }
    if (!errors.isEmpty())
        return QStringLiteral("el certificado no es de confianza (%1)").arg(errors.first().errorString());
    return {};
}

} // namespace TlsProbe
