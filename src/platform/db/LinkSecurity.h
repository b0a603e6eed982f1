#pragma once

#include <QString>

// What protects a connection's link, as its session found out after opening.
struct LinkSecurity
{
    enum class Kind {
        Desconocido, // the kind's client does not tell
        Local,       // no network: a file, or a socket on this machine
        SinCifrar,
        Cifrado,
    };
    Kind kind = Kind::Desconocido;
    QString protocol; // "TLSv1.3"
    QString cipher;   // "TLS_AES_256_GCM_SHA384"
    // How the server's certificate was trusted: "certificado verificado", "huella
    // comprobada", "servidor sin verificar".
    QString trust;
    // The SSH host the link goes through, if any.
    QString tunnel;
    // TLS was asked for when offered and the server did not offer it.
    bool tlsRefused = false;

    // The status bar's words for it.
    QString describe() const
    {
        QString text;
        switch (kind) {
        case Kind::Cifrado:
            text = protocol + QStringLiteral(" · ") + cipher;
            if (!trust.isEmpty())
                text += QStringLiteral(" · ") + trust;
            break;
        case Kind::SinCifrar:
            text = QStringLiteral("Conexión sin cifrar");
            break;
        case Kind::Local:
            text = QStringLiteral("Conexión local, sin red");
            break;
        case Kind::Desconocido:
            text = QStringLiteral("El controlador no dice si la conexión va cifrada");
            break;
        }
        if (!tunnel.isEmpty())
            text += QStringLiteral(" · por el túnel SSH a %1").arg(tunnel);
        return text;
    }
};
