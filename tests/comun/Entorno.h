#pragma once

#include "app/Aplicacion.h"
#include "mensajes/Mensajes.h"

#include <QRegularExpression>
#include <optional>
#include "app/UnidadMenuPrincipal.h"
#include "connection/ConexionBD.h"
#include "connection/UnidadModuloDatos.h"
#include "platform/db/Query.h"
#include "platform/db/RowStore.h"
#include "platform/db/mysql/MySqlConnection.h"
#include "platform/db/mysql/MySqlSession.h"
#include "platform/history/HistoryStore.h"
#include "platform/editor/SqlEditor.h"
#include "settings/UnidadProcedimientos.h"
#include "comun/Ayudas.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <memory>

// The main window and the data module as the program creates them at start.
struct Programa
{
    std::unique_ptr<TformMenuPrincipal> ventana;
    std::unique_ptr<Tmd> modulo;

    // With no text kept from an earlier run, unless a test wants it.
    explicit Programa(bool conTextoGuardado = false)
    {
        if (!conTextoGuardado)
            QDir(TformMenuPrincipal::carpetaRecuperacion()).removeRecursively();
        conexionActual = {};
        ventana = std::make_unique<TformMenuPrincipal>();
        formMenuPrincipal = ventana.get();
        modulo = std::make_unique<Tmd>();
        ventana->enlazar(modulo.get());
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

// The count a text shows after prefijo, written with a dot every three digits
// ("1.234.567"); nothing when the text does not begin so or the count is not written so.
inline std::optional<qint64> cuentaTras(const QString &texto, const QString &prefijo)
{
    static const QRegularExpression forma(QStringLiteral("^(\\d{1,3}(?:\\.\\d{3})*)(?!\\d)"));
    if (!texto.startsWith(prefijo))
        return std::nullopt;
    const QRegularExpressionMatch m = forma.match(QStringView(texto).mid(prefijo.size()));
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).remove(u'.').toLongLong();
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

// Waits until no connection of the data module is busy.
inline bool esperarLibre(int esperaMs = 30000)
{
    return QTest::qWaitFor([] { return md && !md->ocupado(); }, esperaMs);
}

// Places the caret on a line and presses F9 as a user would, then waits for the end:
// the boxes shown meanwhile (closed as they come).
inline QStringList ejecutar(const QString &texto, int linea = 0)
{
    SqlEditor *editor = formMenuPrincipal->txtSQL();
    editor->setText(texto);
    editor->setCursorPosition(linea, 0);
    Recolector cajas;
    // F9 is off while something ends on a connection (a look-up, a connect's last step).
    if (!esperarLibre(60000))
        return {QStringLiteral("la conexión seguía ocupada")};
    formMenuPrincipal->accion(QStringLiteral("actEjecutarSQL"))->trigger();
    // A box is shown, and closed by the collector, before the connection is free again.
    if (!esperarLibre(60000))
        return {QStringLiteral("la sentencia no terminó")};
    return cajas.textos;
}

// Runs a connect of the data module and waits for its end: the error, or empty text.
inline QString esperarConexion(const std::function<void()> &conectar)
{
    QSignalSpy bien(md, &Tmd::conectado);
    QSignalSpy mal(md, &Tmd::errorAlConectar);
    conectar();
    if (!QTest::qWaitFor([&] { return bien.count() + mal.count() > 0; }, 30000))
        return QStringLiteral("la conexión no terminó");
    return mal.isEmpty() ? QString() : mal.constFirst().constFirst().toString();
}

// Connects the data module natively to the test server with conexionActual as it
// stands (its kind set to native MySQL): the error, or empty text.
inline QString conectarMySqlDePruebas()
{
    conexionActual.nativoMySQL = true;
    return esperarConexion([] {
        md->conectarNativoMySQL(QStringLiteral("mysql-4.1"), Ayudas::servicio("TARVENIX_MYSQL_HOST"),
                                Ayudas::servicio("TARVENIX_MYSQL_DATABASE"), Ayudas::servicio("TARVENIX_MYSQL_USER"),
                                Ayudas::servicio("TARVENIX_MYSQL_PASSWORD"),
                                Ayudas::servicio("TARVENIX_MYSQL_PORT").toInt());
    });
}

// Connects the data module through the ODBC source a test variable names, as the
// test server's user: the error, or empty text.
inline QString conectarOdbcDePruebas(const char *origen)
{
    conexionActual = {};
    conexionActual.conexionODBC = true;
    conexionActual.odbc = Ayudas::servicio(origen);
    conexionActual.usuario = Ayudas::servicio("TARVENIX_MYSQL_USER");
    return esperarConexion(
        [] { md->conectarODBC(conexionActual.odbc, conexionActual.usuario, Ayudas::servicio("TARVENIX_MYSQL_PASSWORD")); });
}

// Runs a query's statement through the program's worker and waits for its end: the
// error, or empty text.
inline QString esperar(Query *consulta, bool abrir, const QString &sql)
{
    QSignalSpy fin(consulta, &Query::finished);
    QSignalSpy fallo(consulta, &Query::failed);
    QSignalSpy parada(consulta, &Query::cancelled);
    consulta->sql = {sql};
    if (abrir)
        consulta->open();
    else
        consulta->execSql();
    if (!QTest::qWaitFor([&] { return fin.count() + fallo.count() + parada.count() > 0; }, 60000))
        return QStringLiteral("la sentencia no terminó");
    return fallo.isEmpty() ? QString() : fallo.constFirst().constFirst().toString();
}

// The first column of every row a query gives, joined by commas.
inline QString columna(Query *consulta, const QString &sql)
{
    const QString error = esperar(consulta, true, sql);
    if (!error.isEmpty())
        return error;
    QStringList filas;
    for (qint64 f = 0; f < consulta->rowCount(); ++f)
        filas << consulta->text(f, 0);
    return filas.join(u',');
}

// A session of its own on the test server, beside the program's, used from the test.
inline std::unique_ptr<MySqlSession> sesionDirecta()
{
    MySqlSettings ajustes;
    ajustes.protocol = QStringLiteral("mysql-4.1");
    ajustes.hostName = Ayudas::servicio("TARVENIX_MYSQL_HOST");
    ajustes.port = Ayudas::servicio("TARVENIX_MYSQL_PORT").toInt();
    ajustes.database = Ayudas::servicio("TARVENIX_MYSQL_DATABASE");
    ajustes.user = Ayudas::servicio("TARVENIX_MYSQL_USER");
    ajustes.password = Ayudas::servicio("TARVENIX_MYSQL_PASSWORD");
    auto sesion = std::make_unique<MySqlSession>(ajustes);
    sesion->open();
    return sesion;
}

// Runs statements on a direct session; throws DbError on a failure.
inline void sql(MySqlSession &sesion, const QString &texto)
{
    const CancelFlag nada;
    sesion.execute(texto, nullptr, nada);
}

// The first column of every row, read on a direct session.
inline QStringList filasDirecto(MySqlSession &sesion, const QString &texto)
{
    struct Recogida : ResultSink
    {
        std::unique_ptr<RowStore> filas;
        RowStore &begin(const QVector<Field> &campos, qint64) override
        {
            filas = std::make_unique<RowStore>(int(campos.size()));
            return *filas;
        }
        void rowsAdded() override {}
    } recogida;
    const CancelFlag nada;
    sesion.execute(texto, &recogida, nada);
    QStringList valores;
    if (recogida.filas) {
        recogida.filas->publish();
        for (qint64 f = 0; f < recogida.filas->rowCount(); ++f)
            valores << QString::fromUtf8(recogida.filas->cell(f, 0).bytes);
    }
    return valores;
}

// The same, joined by commas.
inline QString consultarDirecto(MySqlSession &sesion, const QString &texto)
{
    return filasDirecto(sesion, texto).join(u',');
}

// What the store finds, once everything recorded before is written.
inline QVector<HistoryEntry> buscarEn(HistoryStore *almacen, const QString &palabras, const QString &conexion = {})
{
    almacen->flush();
    QVector<HistoryEntry> hallado;
    bool listo = false;
    const quint64 peticion = almacen->search(palabras, conexion, 100);
    const auto enlace = QObject::connect(almacen, &HistoryStore::found, [&](quint64 r, const QVector<HistoryEntry> &e) {
        if (r == peticion) {
            hallado = e;
            listo = true;
        }
    });
    (void)QTest::qWaitFor([&] { return listo; }, 10000);
    QObject::disconnect(enlace);
    return hallado;
}

// A test's main under the program's own application object, as QTEST_MAIN builds a plain
// one: the Spanish locale and translations it sets up are then part of what is tested.
#define TARVENIX_TEST_MAIN(Prueba)                                                                                     \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        Aplicacion app(argc, argv);                                                                                    \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        Prueba prueba;                                                                                                 \
        return QTest::qExec(&prueba, argc, argv);                                                                      \
    }
