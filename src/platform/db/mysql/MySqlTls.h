#pragma once

#include "platform/db/DbError.h"

#include <QByteArray>
#include <QString>

struct st_mysql;

// How a native MySQL connection protects its link.
enum class TlsMode {
    Off,          // no TLS, whatever the option files say
    Preferred,    // TLS when the server offers it
    Required,     // TLS or no connection
    VerifyServer, // TLS, and the server's certificate checked against the authorities and its name
    Pinned,       // TLS, and the server's certificate is the one with the fingerprint given
};

struct TlsSettings
{
    TlsMode mode = TlsMode::Preferred;
    QString caFile;      // the authorities to trust; empty: the option files', or the system's
    QString fingerprint; // the server certificate's SHA-256 (a SHA-1 is taken too)
    QString certFile;    // a client certificate and its key, optional
    QString keyFile;
    QString keyPassphrase;
};

// The TLS values the user's option files give, as the client library reads them.
struct OptionFileTls
{
    QString caFile;
    QString caPath;
    QString certFile;
    QString keyFile;
    QString fingerprint;
    bool verify = false;
    bool enforce = false;

    bool any() const
    {
        return !caFile.isEmpty() || !caPath.isEmpty() || !certFile.isEmpty() || !keyFile.isEmpty()
               || !fingerprint.isEmpty() || verify || enforce;
    }
};

namespace MySqlTls {

// The group of the option files that is this program's own, besides [client] and
// [client-mariadb].
inline constexpr char kOptionGroup[] = "tarvenix";

// Has the client library read the user's option files (~/.my.cnf and the files it
// includes) into the handle now, so what the user typed can be set over them.
void readOptionFiles(st_mysql *mysql);
// What the option files say of TLS, for showing where a value comes from.
OptionFileTls optionFileTls();
// Throws DbError when ~/.my.cnf is there and cannot be read, or a file the settings
// name cannot be read.
void checkFiles(const TlsSettings &tls);

// Sets the handle's TLS options for the mode over what the option files set. pin: the
// SHA-1 of the certificate a probe found, when the mode needs one; verifyHere: whether
// the client library checks the certificate and the host name itself.
void apply(st_mysql *mysql, const TlsSettings &tls, const QByteArray &pin, bool verifyHere);

// The modes that look at the server's certificate before the client library connects.
bool needsProbe(const TlsSettings &tls, bool tunnel);

// A client library failure to set up TLS, said with its step and reason in Spanish.
DbError failure(const DbError &libraryError, const QString &host);

} // namespace MySqlTls
