/*
 * Opens the login dialog without a modal loop and fills it in by simulated clicks and keys, so the
 * dialog's own signals fire as for a user. abrirInicioSesion comes first: the other helpers need a
 * visible dialog.
 */
#pragma once

#include "comun/Entorno.h"
#include "connection/UnidadPeticionUsuario.h"
#include "ui_UnidadPeticionUsuario.h"

#include <QTest>

// The login dialog opened as the connect action opens it, but without blocking.
inline TformIncioSesion *abrirInicioSesion()
{
    auto *dialogo = new TformIncioSesion();
    formIncioSesion = dialogo;
    dialogo->show();
    return dialogo;
}

inline void escribir(QLineEdit *caja, const QString &texto)
{
    caja->setFocus();
    caja->selectAll();
    QTest::keyClick(caja, Qt::Key_Delete);
    QTest::keyClicks(caja, texto);
}

inline void elegirMySQL(TformIncioSesion *d)
{
    QTest::mouseClick(d->ui->opNativoMySQL, Qt::LeftButton);
    escribir(d->ui->txtUsuario, Ayudas::servicio("TARVENIX_MYSQL_USER"));
    escribir(d->ui->txtContrasena, Ayudas::servicio("TARVENIX_MYSQL_PASSWORD"));
    escribir(d->ui->txtServidor, Ayudas::servicio("TARVENIX_MYSQL_HOST"));
    escribir(d->ui->txtBD, Ayudas::servicio("TARVENIX_MYSQL_DATABASE"));
    escribir(d->ui->txtPuerto, Ayudas::servicio("TARVENIX_MYSQL_PORT"));
    // Chosen by its text; findText gives -1 when it is missing, which leaves nothing selected.
    d->ui->txtProtocolo->setCurrentIndex(d->ui->txtProtocolo->findText(QStringLiteral("mysql-4.1")));
}
