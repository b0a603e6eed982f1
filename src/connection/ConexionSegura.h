#pragma once

#include "platform/db/mysql/MySqlTls.h"
#include "platform/ssh/SshTunnel.h"

#include <QString>

#include <optional>

// How a native MySQL connection protects its link: TLS and an SSH tunnel, as the
// "Seguridad…" dialog sets them and the section "Conexión segura" of the settings file
// keeps them. The section is written only when the user set something there.
struct ConexionSegura
{
    TlsSettings tls;
    bool tunel = false;
    QString servidorSsh;
    QString usuarioSsh;
    int puertoSsh = 0; // 0: what ssh would choose

    // Nothing differs from a new profile.
    bool porDefecto() const;
    // The tunnel's settings, when there is one.
    std::optional<SshTunnelSettings> ajustesTunel() const;

    // The section as the settings file has it; "Frase de la clave" comes back as the
    // stored reference, which the caller turns into the passphrase.
    static ConexionSegura leer();
    static bool seccionEscrita();
    // Writes the section; fraseGuardada is what goes under "Frase de la clave".
    void escribir(const QString &fraseGuardada) const;

    static QString textoModo(TlsMode modo);
    static std::optional<TlsMode> modoDeTexto(const QString &texto);
    static const QString kSeccion;
    static const QString kClaveFrase;

    // What can be found wrong before connecting: a file that cannot be read, ~/.my.cnf
    // unreadable, no ssh program. Throws Error naming the step.
    void comprobar() const;
};
