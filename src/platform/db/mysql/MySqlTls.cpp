/*
 * Turns TLS settings into options on a Connector/C handle and turns the library's TLS failures
 * into errors in Spanish. The values build up in layers on one handle: readOptionFiles puts in
 * what the option files say, then apply writes the typed settings and the mode's rules over them.
 * The order matters, since the library's read of the files overrides options set earlier.
 * needsProbe tells whether the server's certificate has to be looked at first, in which case apply
 * expects that certificate's SHA-1 as its pin. optionFileTls runs the same file read on a
 * throwaway handle, just to report what the files contain.
 */
#include "MySqlTls.h"

#include "TlsProbe.h"

#include <mysql.h>
#include <errmsg.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <initializer_list>

namespace MySqlTls {

namespace {

// A socket path that can never exist (below a file, not a folder): connecting there
// fails at once, after the library has read the option files.
constexpr char kNowhere[] = "/dev/null/tarvenix";

// The pointer obtained belongs to the handle, so the text is copied into a QString that outlives
// mysql_close. An option that is unset and one the library cannot report both come back as a null
// string.
QString optionText(MYSQL *mysql, mysql_option option)
{
    const char *value = nullptr;
    if (mysql_get_optionv(mysql, option, &value) != 0 || !value)
        return {};
    return QString::fromUtf8(value);
}

// A failed lookup counts as false, the same as a flag that is switched off.
bool optionFlag(MYSQL *mysql, mysql_option option)
{
    my_bool value = 0;
    return mysql_get_optionv(mysql, option, &value) == 0 && value;
}

QByteArray bytes(const QString &text)
{
    return text.toUtf8();
}

// A null QString clears the option, while an empty but non-null one sets it to "". The local byte
// array keeps the pointer valid for the length of the call.
void setText(MYSQL *mysql, mysql_option option, const QString &value)
{
    const QByteArray v = bytes(value);
    mysql_optionsv(mysql, option, value.isNull() ? nullptr : v.constData());
}

void setFlag(MYSQL *mysql, mysql_option option, bool value)
{
    const my_bool v = value;
    mysql_optionsv(mysql, option, &v);
}

// Code 0 and an empty SQL state mark an error found on this machine, not one reported by the
// server.
DbError fileError(const QString &step, const QString &path, const QString &why)
{
    return DbError(QStringLiteral("%1: no se puede leer «%2» (%3)").arg(step, path, why), DbError::Category::Otro, 0,
                   {}, DbError::Step::Cifrar);
}

// Opens the file instead of only testing that it exists, so a missing file and a denied permission
// both surface with the system's own reason. An empty path means the setting was not given and
// passes.
void checkReadable(const QString &step, const QString &path)
{
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw fileError(step, path, file.errorString());
}

} // namespace

// Call it before apply, or the file values would land on top of the typed ones. The connect is
// expected to fail, so its result is ignored; CLIENT_REMEMBER_OPTIONS is what keeps the options on
// the handle after that failure.
void readOptionFiles(MYSQL *mysql)
{
    mysql_optionsv(mysql, MYSQL_READ_DEFAULT_GROUP, kOptionGroup);
    // The library reads them when it connects, over anything set before; a connect that
    // cannot succeed, keeping its options, has it read them now.
    mysql_real_connect(mysql, "localhost", nullptr, nullptr, nullptr, 0, kNowhere, CLIENT_REMEMBER_OPTIONS);
}

OptionFileTls optionFileTls()
{
    OptionFileTls found;
    MYSQL *mysql = mysql_init(nullptr);
    // Without a handle the result is the default one, which looks the same as option files that
    // say nothing of TLS.
    if (!mysql)
        return found;
    readOptionFiles(mysql);
    found.caFile = optionText(mysql, MYSQL_OPT_SSL_CA);
    found.caPath = optionText(mysql, MYSQL_OPT_SSL_CAPATH);
    found.certFile = optionText(mysql, MYSQL_OPT_SSL_CERT);
    found.keyFile = optionText(mysql, MYSQL_OPT_SSL_KEY);
    found.fingerprint = optionText(mysql, MARIADB_OPT_TLS_PEER_FP);
    found.verify = optionFlag(mysql, MYSQL_OPT_SSL_VERIFY_SERVER_CERT);
    found.enforce = optionFlag(mysql, MYSQL_OPT_SSL_ENFORCE);
    mysql_close(mysql);
    return found;
}

void checkFiles(const TlsSettings &tls)
{
    // The library passes over a file it cannot read without a word.
    const QString home = qEnvironmentVariable("HOME");
    // With HOME unset there is no path to build, so this check is skipped. A ~/.my.cnf that does
    // not exist is fine; only one that exists and will not open is an error.
    if (!home.isEmpty()) {
        const QString own = home + QStringLiteral("/.my.cnf");
        if (QFileInfo::exists(own)) {
            QFile file(own);
            if (!file.open(QIODevice::ReadOnly))
                throw DbError(QStringLiteral("al leer ~/.my.cnf: %1").arg(file.errorString()), DbError::Category::Otro, 0,
                              {}, DbError::Step::Conectar);
        }
    }
    // The option file check above applies to every mode, but the certificate files play no part
    // once TLS is off.
    if (tls.mode == TlsMode::Off)
        return;
    checkReadable(QStringLiteral("al cargar las autoridades de certificación"), tls.caFile);
    checkReadable(QStringLiteral("al cargar el certificado del cliente"), tls.certFile);
    checkReadable(QStringLiteral("al cargar la clave del cliente"), tls.keyFile);
    // Certificate and key go together: both empty or both given passes, one alone throws. Only the
    // typed settings are compared, so a typed certificate needs a typed key even if an option file
    // names one.
    if (tls.keyFile.isEmpty() != tls.certFile.isEmpty())
        throw DbError(QStringLiteral("al cargar el certificado del cliente: hacen falta el certificado y su clave"),
                      DbError::Category::Otro, 0, {}, DbError::Step::Cifrar);
}

// When this is true, the pin handed to apply must be the SHA-1 of the probed certificate. Off and
// Preferred fall to the default and connect without a look beforehand.
bool needsProbe(const TlsSettings &tls, bool tunnel)
{
    switch (tls.mode) {
    case TlsMode::Required:
        return true;
    case TlsMode::Pinned:
        // A SHA-1 is the library's own pin; a SHA-256 is compared first.
        return !TlsProbe::isSha1(tls.fingerprint);
    case TlsMode::VerifyServer:
        // Through a tunnel the library would check the certificate against the name
        // "localhost"; the probe checks it against the server's own name.
        return tunnel;
    default:
        return false;
    }
}

void apply(MYSQL *mysql, const TlsSettings &tls, const QByteArray &pin, bool verifyHere)
{
    // The handle may already carry values from the option files, so turning TLS off means clearing
    // each of them, pins included, and then dropping the two flags.
    if (tls.mode == TlsMode::Off) {
        for (const mysql_option option : {MYSQL_OPT_SSL_KEY, MYSQL_OPT_SSL_CERT, MYSQL_OPT_SSL_CA, MYSQL_OPT_SSL_CAPATH,
                                          MYSQL_OPT_SSL_CIPHER, MYSQL_OPT_SSL_CRL, MYSQL_OPT_SSL_CRLPATH,
                                          MARIADB_OPT_TLS_PEER_FP, MARIADB_OPT_TLS_PEER_FP_LIST})
            mysql_optionsv(mysql, option, nullptr);
        setFlag(mysql, MYSQL_OPT_SSL_ENFORCE, false);
        setFlag(mysql, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, false);
        return;
    }
    // What the user typed goes over what the option files say.
    if (!tls.caFile.isEmpty())
        setText(mysql, MYSQL_OPT_SSL_CA, tls.caFile);
    if (!tls.certFile.isEmpty())
        setText(mysql, MYSQL_OPT_SSL_CERT, tls.certFile);
    if (!tls.keyFile.isEmpty())
        setText(mysql, MYSQL_OPT_SSL_KEY, tls.keyFile);
    if (!tls.keyPassphrase.isEmpty())
        setText(mysql, MARIADB_OPT_TLS_PASSPHRASE, tls.keyPassphrase);
    // Asking for TLS at all: the library uses it when the server offers it.
    {
        // mysql_ssl_set takes all five values in one call, so the current ones are read back and
        // handed in again; a null in their place would drop what the option files or the lines
        // above set. They are held as copies, so the call is not given pointers into the option
        // storage it is rewriting.
        const QByteArray key = bytes(optionText(mysql, MYSQL_OPT_SSL_KEY));
        const QByteArray cert = bytes(optionText(mysql, MYSQL_OPT_SSL_CERT));
        const QByteArray ca = bytes(optionText(mysql, MYSQL_OPT_SSL_CA));
        const QByteArray capath = bytes(optionText(mysql, MYSQL_OPT_SSL_CAPATH));
        const QByteArray cipher = bytes(optionText(mysql, MYSQL_OPT_SSL_CIPHER));
        const auto orNull = [](const QByteArray &b) { return b.isEmpty() ? nullptr : b.constData(); };
        mysql_ssl_set(mysql, orNull(key), orNull(cert), orNull(ca), orNull(capath), orNull(cipher));
    }
    switch (tls.mode) {
    // Adds no enforcement, check or pin of its own, so a server without TLS is not refused on
    // account of this mode.
    case TlsMode::Preferred:
        break;
    case TlsMode::Required:
    case TlsMode::Pinned:
        // Both modes end in a pin. Required depends on the probe's SHA-1, as its fingerprint may
        // be blank. Pinned uses the probe's SHA-1 when the user typed a SHA-256; for a typed SHA-1
        // the pin is empty and the typed text, reduced to its 40 hex digits, is used.
        setFlag(mysql, MYSQL_OPT_SSL_ENFORCE, true);
        // The fingerprint alone decides in this mode, so the library's check of authorities and
        // name is turned off; a self-signed certificate that matches is accepted.
        if (tls.mode == TlsMode::Pinned)
            setFlag(mysql, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, false);
        // The library then refuses a link without TLS, or with another certificate.
        mysql_optionsv(mysql, MARIADB_OPT_TLS_PEER_FP,
                       (pin.isEmpty() ? TlsProbe::normalized(tls.fingerprint).toLatin1() : pin).constData());
        break;
    case TlsMode::VerifyServer:
        setFlag(mysql, MYSQL_OPT_SSL_ENFORCE, true);
        setFlag(mysql, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, verifyHere);
        // When the library does not check the certificate itself, the link is tied to the one
        // already examined, so pin must hold its SHA-1 here.
        if (!verifyHere)
            mysql_optionsv(mysql, MARIADB_OPT_TLS_PEER_FP, pin.constData());
        break;
    case TlsMode::Off:
        break;
    }
}

DbError failure(const DbError &libraryError, const QString &host)
{
    // Other failures, such as a refused login, pass through untouched.
    if (libraryError.nativeCode() != CR_SSL_CONNECTION_ERROR)
        return libraryError;
    QString text = libraryError.message();
    // The prefix is 11 characters long, counting its final space.
    if (text.startsWith(QLatin1String("SQL Error: ")))
        text = text.mid(11);
    QString step = QStringLiteral("al verificar el certificado del servidor");
    QString why;
    // The order of the tests matters because the texts overlap: "self-signed certificate" and the
    // failed validation message both contain "certificate", so the broad test for "key" or
    // "certificate", which blames the client's own files, has to come after them.
    if (text.contains(QLatin1String("does not support it"))) {
        step = QStringLiteral("al iniciar el cifrado");
        why = QStringLiteral("el servidor no ofrece TLS");
    } else if (text.contains(QLatin1String("Fingerprint verification"))) {
        why = QStringLiteral("la huella no coincide");
    } else if (text.contains(QLatin1String("expired"))) {
        why = QStringLiteral("el certificado ha caducado");
    } else if (text.contains(QLatin1String("not yet valid"))) {
        why = QStringLiteral("el certificado aún no es válido");
    } else if (text.contains(QLatin1String("self-signed")) || text.contains(QLatin1String("issuer"))
               || text.contains(QLatin1String("unable to verify")) || text.contains(QLatin1String("verify failed"))) {
        why = QStringLiteral("el certificado no es de confianza");
    } else if (text.contains(QLatin1String("Validation of SSL server certificate failed"))) {
        why = QStringLiteral("el nombre «%1» no coincide con el certificado").arg(host);
    } else if (text.contains(QLatin1String("key")) || text.contains(QLatin1String("certificate"))) {
        step = QStringLiteral("al cargar el certificado del cliente");
        why = text;
    } else {
        step = QStringLiteral("al iniciar el cifrado");
        why = text;
    }
    // Where no reason was recognised, why is the library's text itself and is shown once.
    // Otherwise the text follows in brackets, as in "al verificar el certificado del servidor: el
    // certificado ha caducado (…)".
    const QString message = why == text ? step + QStringLiteral(": ") + why
                                        : QStringLiteral("%1: %2 (%3)").arg(step, why, text);
    return DbError(message, DbError::Category::Otro, libraryError.nativeCode(), libraryError.sqlState(),
                   DbError::Step::Cifrar);
}

} // namespace MySqlTls
