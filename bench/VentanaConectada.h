#pragma once

#include "Esperar.h"
#include "app/UnidadMenuPrincipal.h"
#include "connection/UnidadModuloDatos.h"
#include "settings/UnidadProcedimientos.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTimer>

// The real window shown, with its data module connected natively to the test server
// (TARVENIX_MYSQL_* variables); false when it did not connect.
inline bool mostrarVentanaConectada(TformMenuPrincipal &ventana, Tmd &modulo)
{
    // The login dialog the window opens when it shows is closed as it comes.
    QTimer cerrarDialogos;
    QObject::connect(&cerrarDialogos, &QTimer::timeout, [] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            d->reject();
    });
    cerrarDialogos.start(20);
    formMenuPrincipal = &ventana;
    ventana.enlazar(&modulo);
    ventana.resize(1000, 700);
    ventana.show();
    esperar([] { return false; }, 300);
    cerrarDialogos.stop();

    conexionActual = {};
    conexionActual.nativoMySQL = true;
    conexionActual.tipoBD = QStringLiteral("MySQL");
    bool conectado = false;
    QObject::connect(&modulo, &Tmd::conectado, [&] { conectado = true; });
    modulo.conectarNativoMySQL(QStringLiteral("mysql-4.1"), qEnvironmentVariable("TARVENIX_MYSQL_HOST"),
                               qEnvironmentVariable("TARVENIX_MYSQL_DATABASE"), qEnvironmentVariable("TARVENIX_MYSQL_USER"),
                               qEnvironmentVariable("TARVENIX_MYSQL_PASSWORD"),
                               qEnvironmentVariableIntValue("TARVENIX_MYSQL_PORT"));
    if (!esperar([&] { return conectado; }, 60000))
        return false;
    // The sheets an earlier run left come back with the window, and the one on top may
    // still be busy for a moment after connecting: nothing runs until it is free, as
    // for a user.
    QAction *ejecutar = ventana.accion(QStringLiteral("actEjecutarSQL"));
    return esperar([ejecutar] { return ejecutar->isEnabled(); }, 60000);
}
