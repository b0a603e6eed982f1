#pragma once

#include "app/Aplicacion.h"
#include "app/Mensajes.h"
#include "app/UnidadMenuPrincipal.h"
#include "connection/UnidadModuloDatos.h"
#include "platform/db/mysql/MySqlConnection.h"
#include "settings/UnidadProcedimientos.h"
#include "comun/Ayudas.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <memory>

// The main window and the data module as the program creates them at start.
struct Programa
{
    std::unique_ptr<TformMenuPrincipal> ventana;
    std::unique_ptr<Tmd> modulo;

    Programa()
    {
        conexionActual = {};
        ventana = std::make_unique<TformMenuPrincipal>();
        formMenuPrincipal = ventana.get();
        modulo = std::make_unique<Tmd>();
    }
    ~Programa()
    {
        modulo.reset();
        ventana.reset();
    }
};

// The text, title and icon of a message box, then it is closed with its first button.
struct Caja
{
    QString titulo;
    QString texto;
    QMessageBox::Icon icono = QMessageBox::NoIcon;
    QStringList botones;
};

inline Caja leerYCerrar(QWidget *modal)
{
    Caja caja;
    auto *box = qobject_cast<QMessageBox *>(modal);
    if (!box)
        return caja;
    caja.titulo = box->windowTitle();
    caja.texto = box->text();
    caja.icono = box->icon();
    for (QAbstractButton *b : box->buttons())
        caja.botones << b->text();
    box->buttons().constFirst()->click();
    return caja;
}

// Answers the login dialog when it opens; error boxes shown before it (no Oracle
// client on this machine) are closed and their texts kept.
inline void alAbrirseInicioSesion(std::function<void(QDialog *)> accion, QStringList *errores = nullptr)
{
    Ayudas::mientrasHayaModales([accion, errores](QWidget *modal) {
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            const Caja caja = leerYCerrar(box);
            if (errores)
                *errores << caja.texto;
            return false;
        }
        if (modal->objectName() != QLatin1String("formIncioSesion"))
            return false;
        accion(static_cast<QDialog *>(modal));
        return true;
    });
}

inline void cancelarInicioSesion(QStringList *errores = nullptr)
{
    alAbrirseInicioSesion([](QDialog *d) { d->findChild<QPushButton *>(QStringLiteral("bCancelar"))->click(); }, errores);
}

// Closes every message box that opens while it lives and keeps its text.
class Recolector
{
public:
    Recolector()
    {
        QObject::connect(&m_temporizador, &QTimer::timeout, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                textos << leerYCerrar(box).texto;
        });
        m_temporizador.start(15);
    }
    QStringList textos;

private:
    QTimer m_temporizador;
};

// A connection of its own to the test server, beside the program's.
inline void prepararConexionDirecta(MySqlConnection &conexion)
{
    conexion.protocol = QStringLiteral("mysql-4.1");
    conexion.hostName = Ayudas::servicio("TARVENIX_MYSQL_HOST");
    conexion.port = Ayudas::servicio("TARVENIX_MYSQL_PORT").toInt();
    conexion.user = Ayudas::servicio("TARVENIX_MYSQL_USER");
    conexion.password = Ayudas::servicio("TARVENIX_MYSQL_PASSWORD");
    conexion.database = Ayudas::servicio("TARVENIX_MYSQL_DATABASE");
}
