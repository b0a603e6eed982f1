/*
 * Makes the reader's asynchronous calls blocking: the event loop runs until the callback sets a
 * flag or 30 seconds pass.
 */
#pragma once

#include "connection/SesionesServidor.h"

#include <QTest>

// Reads the list once through the window's own reader and waits for it.
inline SesionesServidor::Lectura leerUnaVez(SesionesServidor &lector)
{
    SesionesServidor::Lectura leida;
    bool llego = false;
    lector.leer([&](const SesionesServidor::Lectura &l) {
        leida = l;
        llego = true;
    });
    // A timeout is reported in the error field, so the caller checks one place.
    if (!QTest::qWaitFor([&] { return llego; }, 30000))
        leida.error = QStringLiteral("la lista no llegó");
    return leida;
}

// Returns the text the callback received, or the placeholder on a timeout.
inline QString enviarYEsperar(SesionesServidor &lector, SesionesServidor::Accion accion, const SesionServidor &s)
{
    QString resultado = QStringLiteral("(sin respuesta)");
    bool llego = false;
    lector.enviar(accion, s, [&](const QString &error) {
        resultado = error;
        llego = true;
    });
    if (!QTest::qWaitFor([&] { return llego; }, 30000))
        return QStringLiteral("(sin respuesta)");
    return resultado;
}
