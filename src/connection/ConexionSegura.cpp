/*
 * Moves the link's protection settings between memory and the settings file, and checks them
 * before a connection is tried. leer() and escribir() use the same keys, with the TLS mode stored
 * as the text kModos gives it. comprobar() throws at the first problem it finds, while
 * ajustesTunel() hands the tunnel its part of the settings.
 */
#include "ConexionSegura.h"

#include "platform/db/mysql/TlsProbe.h"
#include "platform/ssh/SshTunnel.h"
#include "settings/UnidadProcedimientos.h"

#include <QStandardPaths>

// These are the names in the settings file: with another one, leer() would no longer find what was
// stored under the old.
const QString ConexionSegura::kSeccion = QStringLiteral("Conexión segura");
const QString ConexionSegura::kClaveFrase = QStringLiteral("Frase de la clave");

namespace {

struct NombreModo
{
    TlsMode modo;
    const char16_t *texto;
};

// The one table for both directions. A mode missing here would be written as an empty text, and
// seccionEscrita() would then take the section for unwritten.
constexpr NombreModo kModos[] = {
    {TlsMode::Off, u"Sin cifrar"},
    {TlsMode::Preferred, u"Preferido"},
    {TlsMode::Required, u"Obligatorio"},
    {TlsMode::VerifyServer, u"Verificar servidor"},
    {TlsMode::Pinned, u"Huella"},
};

} // namespace

QString ConexionSegura::textoModo(TlsMode modo)
{
    for (const NombreModo &m : kModos) {
        if (m.modo == modo)
            return QString::fromUtf16(m.texto);
    }
    return {};
}

// Case does not matter, so "preferido" gives Preferred; a text that is not in the table, the empty
// one included, gives nullopt.
std::optional<TlsMode> ConexionSegura::modoDeTexto(const QString &texto)
{
    for (const NombreModo &m : kModos) {
        if (texto.compare(QString::fromUtf16(m.texto), Qt::CaseInsensitive) == 0)
            return m.modo;
    }
    return std::nullopt;
}

bool ConexionSegura::porDefecto() const
{
    // Comparing with a fresh object keeps the default mode defined in one place. A field added to
    // the struct must be added here, in leer() and in escribir().
    const ConexionSegura nueva;
    return tls.mode == nueva.tls.mode && tls.caFile.isEmpty() && tls.fingerprint.isEmpty() && tls.certFile.isEmpty()
           && tls.keyFile.isEmpty() && tls.keyPassphrase.isEmpty() && !tunel && servidorSsh.isEmpty()
           && usuarioSsh.isEmpty() && puertoSsh == 0;
}

std::optional<SshTunnelSettings> ConexionSegura::ajustesTunel() const
{
    if (!tunel)
        return std::nullopt;
    SshTunnelSettings ajustes;
    ajustes.host = servidorSsh.trimmed();
    ajustes.user = usuarioSsh.trimmed();
    ajustes.port = puertoSsh;
    return ajustes;
}

bool ConexionSegura::seccionEscrita()
{
    // The mode serves as the mark because escribir() puts a non-empty text there for each mode of
    // kModos.
    return !leerIniCadena(kSeccion, QStringLiteral("Modo TLS"), QString()).isEmpty();
}

ConexionSegura ConexionSegura::leer()
{
    ConexionSegura s;
    // A missing or unknown mode leaves the one a new object starts with.
    if (const auto modo = modoDeTexto(leerIniCadena(kSeccion, QStringLiteral("Modo TLS"), QString())))
        s.tls.mode = *modo;
    s.tls.caFile = leerIniCadena(kSeccion, QStringLiteral("Autoridades (CA)"), QString());
    s.tls.fingerprint = leerIniCadena(kSeccion, QStringLiteral("Huella"), QString());
    s.tls.certFile = leerIniCadena(kSeccion, QStringLiteral("Certificado del cliente"), QString());
    s.tls.keyFile = leerIniCadena(kSeccion, QStringLiteral("Clave del cliente"), QString());
    s.tls.keyPassphrase = leerIniCadena(kSeccion, kClaveFrase, QString());
    s.tunel = leerIniBool(kSeccion, QStringLiteral("Túnel SSH"), false);
    s.servidorSsh = leerIniCadena(kSeccion, QStringLiteral("Servidor SSH"), QString());
    s.usuarioSsh = leerIniCadena(kSeccion, QStringLiteral("Usuario SSH"), QString());
    s.puertoSsh = textoAEntero(leerIniCadena(kSeccion, QStringLiteral("Puerto SSH"), QString())).value_or(0);
    return s;
}

void ConexionSegura::escribir(const QString &fraseGuardada) const
{
    escribirIniCadena(kSeccion, QStringLiteral("Modo TLS"), textoModo(tls.mode));
    escribirIniCadena(kSeccion, QStringLiteral("Autoridades (CA)"), tls.caFile);
    escribirIniCadena(kSeccion, QStringLiteral("Huella"), tls.fingerprint);
    escribirIniCadena(kSeccion, QStringLiteral("Certificado del cliente"), tls.certFile);
    escribirIniCadena(kSeccion, QStringLiteral("Clave del cliente"), tls.keyFile);
    escribirIniCadena(kSeccion, kClaveFrase, fraseGuardada);
    // The SSH fields below are written even when the tunnel is off, so switching it off does not
    // lose them.
    escribirIniBool(kSeccion, QStringLiteral("Túnel SSH"), tunel);
    escribirIniCadena(kSeccion, QStringLiteral("Servidor SSH"), servidorSsh);
    escribirIniCadena(kSeccion, QStringLiteral("Usuario SSH"), usuarioSsh);
    escribirIniCadena(kSeccion, QStringLiteral("Puerto SSH"), puertoSsh > 0 ? QString::number(puertoSsh) : QString());
}

void ConexionSegura::comprobar() const
{
    MySqlTls::checkFiles(tls);
    // A SHA-256 is 32 bytes, hence 64 hexadecimal digits. The digits are counted after
    // normalizing, and only Pinned mode looks at the count.
    if (const qsizetype cifras = TlsProbe::normalized(tls.fingerprint).size();
        tls.mode == TlsMode::Pinned && cifras != 64 && cifras != 40)
        throw Error(QStringLiteral("al verificar el certificado del servidor: la huella debe ser el SHA-256 del "
                                   "certificado (64 cifras hexadecimales)"));
    if (tunel) {
        // Trimmed as in ajustesTunel(), so a host made of spaces counts as missing here too.
        if (servidorSsh.trimmed().isEmpty())
            throw Error(QStringLiteral("al abrir el túnel SSH: falta el servidor SSH"));
        if (QStandardPaths::findExecutable(QStringLiteral("ssh")).isEmpty())
            throw Error(QStringLiteral("al abrir el túnel SSH: no se encuentra el programa ssh (paquete openssh-client)"));
        if (const QString carpeta = SshTunnel::runtimeFolder(); !SshTunnel::isPrivate(carpeta))
            throw Error(QStringLiteral("al abrir el túnel SSH: la carpeta %1 no es privada de este usuario").arg(carpeta));
    }
}
