// Links and servers that fail, for real: a proxy between the program and the test server
// that freezes or cuts the link, a server stopped, killed and started again, a script
// cancelled at random moments. Nothing hangs, nothing read is lost, and the next
// statement works.
#include "comun/Ayudas.h"
#include "comun/Dialogo.h"
#include "comun/Entorno.h"
#include "comun/Proxy.h"
#include "comun/Registro.h"
#include "connection/Catalogo.h"
#include "objetos/ModeloObjetos.h"
#include "objetos/PanelObjetos.h"

#include "platform/db/Connection.h"
#include "platform/db/mysql/MySqlQuery.h"
#include "platform/db/mysql/MySqlScript.h"
#include "platform/db/odbc/OdbcConnection.h"
#include "platform/editor/SqlEditor.h"
#include "platform/grid/ResultGrid.h"
#include "query/Ejecucion.h"
#include "query/Exportacion.h"
#include "platform/BackgroundOwner.h"

#include <QAction>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTreeView>
#include <QTemporaryDir>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

enum class Tipo { MySQL, ODBC };

// Connects the data module through the proxy: the error, or empty text.
QString conectarPorProxy(Tipo tipo)
{
    conexionActual = {};
    conexionActual.usuario = Ayudas::servicio("TARVENIX_MYSQL_USER");
    conexionActual.tipoBD = QStringLiteral("MySQL");
    if (tipo == Tipo::MySQL) {
        conexionActual.nativoMySQL = true;
        return esperarConexion([] {
            md->conectarNativoMySQL(QStringLiteral("mysql-4.1"), Ayudas::servicio("TARVENIX_MYSQL_HOST"),
                                    Ayudas::servicio("TARVENIX_MYSQL_DATABASE"), Ayudas::servicio("TARVENIX_MYSQL_USER"),
                                    Ayudas::servicio("TARVENIX_MYSQL_PASSWORD"),
                                    Ayudas::servicio("TARVENIX_PROXY_PUERTO").toInt());
        });
    }
    conexionActual.conexionODBC = true;
    conexionActual.odbc = Ayudas::servicio("TARVENIX_ODBC_PROXY");
    return esperarConexion([] {
        md->conectarODBC(conexionActual.odbc, conexionActual.usuario, Ayudas::servicio("TARVENIX_MYSQL_PASSWORD"));
    });
}

// The login dialog, filled in to connect through the proxy.
TformIncioSesion *inicioSesionPorProxy(Tipo tipo)
{
    TformIncioSesion *d = abrirInicioSesion();
    if (tipo == Tipo::MySQL) {
        elegirMySQL(d);
        escribir(d->ui->txtPuerto, Ayudas::servicio("TARVENIX_PROXY_PUERTO"));
    } else {
        QTest::mouseClick(d->ui->opODBC, Qt::LeftButton);
        d->ui->txtODBC->setEditText(Ayudas::servicio("TARVENIX_ODBC_PROXY"));
        escribir(d->ui->txtUsuario, Ayudas::servicio("TARVENIX_MYSQL_USER"));
        escribir(d->ui->txtContrasena, Ayudas::servicio("TARVENIX_MYSQL_PASSWORD"));
    }
    return d;
}

void lanzar(const QString &texto)
{
    formMenuPrincipal->txtSQL()->setText(texto);
    formMenuPrincipal->accion(QStringLiteral("actEjecutarSQL"))->trigger();
}


qint64 filasEnRejilla()
{
    return formMenuPrincipal->grid()->model()->rowCount();
}

// The test server, as the test services run it.
void servidor(const char *accion)
{
    const QString dir = Ayudas::servicio("TARVENIX_MARIADB_DIR");
    QStringList argumentos{QString::fromLatin1(accion), dir};
    if (qstrcmp(accion, "start") == 0)
        argumentos << Ayudas::servicio("TARVENIX_MYSQL_PORT");
    QProcess proceso;
    proceso.start(QStringLiteral(TARVENIX_FUENTES "/scripts/mariadb-temporal.sh"), argumentos);
    if (!proceso.waitForFinished(120000) || proceso.exitCode() != 0)
        qFatal("No se pudo hacer %s con el servidor de pruebas: %s", accion, proceso.readAllStandardError().constData());
}

void matarServidor()
{
    const QByteArray pid = Ayudas::leerBytes(Ayudas::servicio("TARVENIX_MARIADB_DIR") + QStringLiteral("/mysqld.pid"));
    const pid_t proceso = pid_t(pid.trimmed().toInt());
    if (proceso <= 0 || ::kill(proceso, SIGKILL) != 0)
        qFatal("No se pudo matar el servidor de pruebas");
    while (::kill(proceso, 0) == 0)
        QTest::qWait(50);
}

} // namespace

class PruebaFallos : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { prepararAplicacion(*qApp); }
    void init() { proxy("pasar"); }

    // A server that takes the connection and never answers: the login says so within the
    // connect time-out, and the dialog can be used all the while.
    void inicioSesionAnteUnServidorMudo_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::newRow("mysql nativo") << int(Tipo::MySQL);
        QTest::newRow("odbc mariadb") << int(Tipo::ODBC);
    }
    void inicioSesionAnteUnServidorMudo()
    {
        QFETCH(int, tipo);
        Programa p;
        ProxyAbierto abierto;
        Recolector cajas;
        QPointer<TformIncioSesion> d = inicioSesionPorProxy(Tipo(tipo));
        proxy("congelar");
        QElapsedTimer reloj;
        reloj.start();
        QTest::mouseClick(d->ui->bAceptar, Qt::LeftButton);
        QTest::qWait(500);
        // Still the user's: the boxes take typing while the connect waits.
        QVERIFY(d && d->isVisible());
        escribir(d->ui->txtUsuario, QStringLiteral("otro"));
        QCOMPARE(d->ui->txtUsuario->text(), QStringLiteral("otro"));
        // (The box about the missing Oracle client, when the dialog opened, comes first.)
        const auto sinRespuesta = [&] {
            return !cajas.textos.filter(QStringLiteral("El servidor no respondió en 10 s")).isEmpty();
        };
        QTRY_VERIFY_WITH_TIMEOUT(sinRespuesta(), 15000);
        QVERIFY2(reloj.elapsed() <= 11500, qPrintable(QString::number(reloj.elapsed())));
        QVERIFY(d && d->isVisible());
        QVERIFY(d->ui->bAceptar->isEnabled());
        QVERIFY(!md->ocupado());
        d->close();
    }

    // Cancelar while a connect waits gives the dialog back at once; the late answer of
    // the abandoned attempt is dropped.
    void cancelarMientrasConecta()
    {
        Programa p;
        ProxyAbierto abierto;
        Recolector cajas;
        QPointer<TformIncioSesion> d = abrirInicioSesion();
        elegirMySQL(d);
        escribir(d->ui->txtPuerto, Ayudas::servicio("TARVENIX_PROXY_PUERTO"));
        proxy("congelar");
        QTest::mouseClick(d->ui->bAceptar, Qt::LeftButton);
        QTest::qWait(300);
        QVERIFY(md->ocupado());
        QElapsedTimer reloj;
        reloj.start();
        QTest::mouseClick(d->ui->bCancelar, Qt::LeftButton);
        QVERIFY(!md->ocupado());
        QVERIFY(reloj.elapsed() < 500);
        QVERIFY(d && d->isVisible());
        QVERIFY(d->ui->bAceptar->isEnabled());
        QVERIFY(p.ventana->accion(QStringLiteral("actConectar"))->isEnabled());
        // With the link back, the same dialog connects.
        proxy("pasar");
        QTest::mouseClick(d->ui->bAceptar, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!d, 15000);
        QVERIFY(md->bdNativoMySQL->connected());
        QCOMPARE(cajas.textos, QStringList());
    }

    // Logins cancelled while the server does not answer leave nothing behind: once the
    // server answers, every session they opened is closed and every thread has ended.
    void inicioCanceladoNoDejaNada_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<int>("intentos");
        QTest::newRow("mysql nativo") << int(Tipo::MySQL) << 20;
        QTest::newRow("odbc mariadb") << int(Tipo::ODBC) << 7;
    }
    void inicioCanceladoNoDejaNada()
    {
        QFETCH(int, tipo);
        QFETCH(int, intentos);
        Programa p;
        ProxyAbierto abierto;
        Recolector cajas;
        auto directa = sesionDirecta();
        const auto sesiones = [&] {
            return consultarDirecto(*directa, QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                                             "WHERE USER = '%1' AND ID <> CONNECTION_ID()")
                                                  .arg(Ayudas::servicio("TARVENIX_MYSQL_USER")))
                .toInt();
        };
        const auto hilos = [] { return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); };
        QPointer<TformIncioSesion> d = inicioSesionPorProxy(Tipo(tipo));
        const auto intentar = [&] {
            QTest::mouseClick(d->ui->bAceptar, Qt::LeftButton);
            QTest::qWait(100);
            QVERIFY(md->ocupado());
            QTest::mouseClick(d->ui->bCancelar, Qt::LeftButton);
            QVERIFY(!md->ocupado());
        };
        // One attempt first, so that what Qt starts once (D-Bus, the credential store)
        // is running before the threads are counted.
        proxy("congelar");
        intentar();
        proxy("pasar");
        QTest::qWait(5000);
        QCOMPARE(sesiones(), 0);
        const qsizetype hilosAntes = hilos();

        proxy("congelar");
        for (int i = 0; i < intentos; ++i)
            intentar();
        QVERIFY(hilos() > hilosAntes);
        proxy("pasar");
        // The late logins reach the server now; 5 s later none of them is left.
        QTest::qWait(5000);
        QCOMPARE(sesiones(), 0);
        QVERIFY2(hilos() <= hilosAntes, qPrintable(QStringLiteral("%1 hilos, antes %2").arg(hilos()).arg(hilosAntes)));
        QVERIFY(d && d->isVisible());
        d->close();
    }

    // A link that freezes while a statement runs: Esc gives the window back within a
    // second, and once the link is back the next F9 runs on a new session.
    void escConElEnlaceCongelado_data() { inicioSesionAnteUnServidorMudo_data(); }
    void escConElEnlaceCongelado()
    {
        QFETCH(int, tipo);
        Programa p;
        ProxyAbierto abierto;
        QCOMPARE(conectarPorProxy(Tipo(tipo)), QString());
        lanzar(QStringLiteral("SELECT SLEEP(20)"));
        QTRY_VERIFY(md->ocupado());
        proxy("congelar");
        QTest::qWait(300);
        QElapsedTimer reloj;
        reloj.start();
        p.ventana->accion(QStringLiteral("actCancelar"))->trigger();
        // A second press starts nothing more.
        p.ventana->accion(QStringLiteral("actCancelar"))->trigger();
        QVERIFY(esperarLibre(5000));
        QVERIFY2(reloj.elapsed() <= 1200, qPrintable(QString::number(reloj.elapsed())));
        QCOMPARE(p.ventana->panel(1), QStringLiteral("Sentencia abandonada"));
        QVERIFY(p.ventana->accion(QStringLiteral("actEjecutarSQL"))->isEnabled());
        proxy("pasar");
        QCOMPARE(ejecutar(QStringLiteral("SELECT 41 + 1")), QStringList());
        QCOMPARE(p.ventana->grid()->model()->index(0, 0).data().toString(), QStringLiteral("42"));
        QCOMPARE(p.ventana->panel(1), QStringLiteral("Conexión restablecida"));
    }

    // The link broke and the next F9 reconnects to a server that does not answer: Esc
    // gives the window back within a second there too, and the statement after it runs.
    void escMientrasReconecta_data() { inicioSesionAnteUnServidorMudo_data(); }
    void escMientrasReconecta()
    {
        QFETCH(int, tipo);
        Programa p;
        ProxyAbierto abierto;
        QCOMPARE(conectarPorProxy(Tipo(tipo)), QString());
        QCOMPARE(ejecutar(QStringLiteral("SELECT 1")), QStringList());
        proxy("cortar");
        // The ODBC driver finds the broken link only when it sends: that statement fails
        // and the next one reconnects.
        if (Tipo(tipo) == Tipo::ODBC)
            QCOMPARE(ejecutar(QStringLiteral("SELECT 2")).size(), 1);
        Recolector cajas;
        proxy("congelar");
        lanzar(QStringLiteral("SELECT 3"));
        QTRY_VERIFY(md->ocupado());
        QTest::qWait(1000);
        QVERIFY(md->ocupado());
        QElapsedTimer reloj;
        reloj.start();
        p.ventana->accion(QStringLiteral("actCancelar"))->trigger();
        QVERIFY(esperarLibre(5000));
        QVERIFY2(reloj.elapsed() <= 1000, qPrintable(QString::number(reloj.elapsed())));
        proxy("pasar");
        QCOMPARE(ejecutar(QStringLiteral("SELECT 41 + 1")), QStringList());
        QCOMPARE(p.ventana->grid()->model()->index(0, 0).data().toString(), QStringLiteral("42"));
    }

    // The link frozen while the object browser reads a schema: the level says
    // "Leyendo…" and the window stays free; Esc stops it and closes it at once; opened
    // again once the link is back, it is read.
    void arbolConElEnlaceCongelado()
    {
        Programa p;
        ProxyAbierto abierto;
        // The tree reads what a shown view asks for.
        cancelarInicioSesion();
        p.ventana->show();
        QCOMPARE(conectarPorProxy(Tipo::MySQL), QString());
        p.ventana->accion(QStringLiteral("actObjetos"))->trigger();
        auto *panel = p.ventana->findChild<PanelObjetos *>();
        ModeloObjetos *m = panel->modelo();
        const QString base = Ayudas::servicio("TARVENIX_MYSQL_DATABASE");
        const auto esquema = [&] {
            const QModelIndex conexion = m->index(0, 0);
            for (int r = 0; r < m->rowCount(conexion); ++r) {
                if (m->index(r, 0, conexion).data().toString() == base)
                    return m->index(r, 0, conexion);
            }
            return QModelIndex();
        };
        panel->arbol()->expand(m->index(0, 0));
        QTRY_VERIFY_WITH_TIMEOUT(esquema().isValid(), 15000);
        proxy("congelar");
        panel->arbol()->expand(esquema());
        QTRY_COMPARE(m->index(0, 0, esquema()).data().toString(), QStringLiteral("Leyendo…"));
        QVERIFY(!md->ocupado());
        panel->arbol()->setCurrentIndex(esquema());
        QElapsedTimer reloj;
        reloj.start();
        QTest::keyClick(panel->arbol(), Qt::Key_Escape);
        QCOMPARE(m->rowCount(esquema()), 0);
        QVERIFY(!panel->arbol()->isExpanded(esquema()));
        QVERIFY(reloj.elapsed() < 1000);
        proxy("pasar");
        QTRY_VERIFY_WITH_TIMEOUT(esquema().isValid(), 30000);
        panel->arbol()->expand(esquema());
        QTRY_VERIFY_WITH_TIMEOUT(m->rowCount(esquema()) > 0
                                     && m->index(0, 0, esquema()).data().toString().startsWith(QLatin1String("Tablas")),
                                 30000);
    }

    // Frozen while completion reads the names: the window stays free, a statement sent
    // meanwhile waits behind the reading and Esc gives the window back within a second;
    // once the link is back the names are read again on the new session.
    void catalogoConElEnlaceCongelado()
    {
        Programa p;
        ProxyAbierto abierto;
        sql(*sesionDirecta(), QStringLiteral("CREATE OR REPLACE TABLE fallos_catalogo (columna_f INT)"));
        QCOMPARE(conectarPorProxy(Tipo::MySQL), QString());
        Catalogo *catalogo = md->catalogoActual();
        QVERIFY(catalogo);
        proxy("congelar");
        QCOMPARE(catalogo->pedirColumnas(QString()), Catalogo::Estado::Cargando);
        QTest::qWait(300);
        QVERIFY(!md->ocupado());
        lanzar(QStringLiteral("SELECT 1"));
        QTRY_VERIFY(md->ocupado());
        QElapsedTimer reloj;
        reloj.start();
        p.ventana->accion(QStringLiteral("actCancelar"))->trigger();
        QVERIFY(esperarLibre(5000));
        QVERIFY2(reloj.elapsed() <= 1200, qPrintable(QString::number(reloj.elapsed())));
        proxy("pasar");
        QCOMPARE(ejecutar(QStringLiteral("SELECT 41 + 1")), QStringList());
        QCOMPARE(p.ventana->grid()->model()->index(0, 0).data().toString(), QStringLiteral("42"));
        catalogo->pedirColumnas(QString());
        QTRY_VERIFY_WITH_TIMEOUT(catalogo->pedirColumnas(QString()) == Catalogo::Estado::Listo, 15000);
        const auto *columnas = catalogo->columnas(QString(), QStringLiteral("fallos_catalogo"));
        QVERIFY(columnas);
        QCOMPARE(columnas->front().nombre, QStringLiteral("columna_f"));
    }

    // Frozen while rows stream: Esc still answers within a second, and the rows stay.
    void escMientrasLleganConElEnlaceCongelado()
    {
        Programa p;
        ProxyAbierto abierto;
        QCOMPARE(conectarPorProxy(Tipo::MySQL), QString());
        lanzar(QStringLiteral("SELECT a.seq, REPEAT('x', 200) FROM seq_1_to_100000 a, seq_1_to_100 b"));
        QTRY_VERIFY_WITH_TIMEOUT(filasEnRejilla() > 0, 30000);
        proxy("congelar");
        QTest::qWait(500);
        const qint64 filas = filasEnRejilla();
        QElapsedTimer reloj;
        reloj.start();
        p.ventana->accion(QStringLiteral("actCancelar"))->trigger();
        QVERIFY(esperarLibre(5000));
        QVERIFY2(reloj.elapsed() <= 1200, qPrintable(QString::number(reloj.elapsed())));
        QVERIFY(filasEnRejilla() >= filas);
        QCOMPARE(cuentaTras(p.ventana->panel(1), QStringLiteral("Abandonada: ")), std::optional<qint64>(filasEnRejilla()));
        QVERIFY(p.ventana->panel(1).endsWith(QStringLiteral(" registros leídos")));
    }

    // The program's end with a statement stuck on a frozen link and an export of its rows
    // on the way: one budget for all of it. The export stops and leaves no file, half or
    // whole; the stuck session is abandoned by name.
    void cierreConTodoAtascado()
    {
        BackgroundOwner trabajoDeFondo;
        Programa p;
        ProxyAbierto abierto;
        QCOMPARE(conectarPorProxy(Tipo::MySQL), QString());
        lanzar(QStringLiteral("SELECT a.seq, REPEAT('x', 200) FROM seq_1_to_100000 a, seq_1_to_100 b"));
        QTRY_VERIFY_WITH_TIMEOUT(filasEnRejilla() > 0, 30000);
        QTemporaryDir carpeta;
        QObject dueno;
        new Exportacion(md->tablaNativoMySQL, carpeta.filePath(QStringLiteral("informe.csv")),
                        Exportacion::Formato::CsvComa, &dueno);
        proxy("congelar");
        QTest::qWait(300);
        QElapsedTimer reloj;
        reloj.start();
        md->cerrarConexiones();
        const QStringList abandonado = trabajoDeFondo.finish(BackgroundOwner::Clock::now() + std::chrono::seconds(1));
        const qint64 ms = reloj.elapsed();
        QVERIFY2(ms <= 1200, qPrintable(QString::number(ms)));
        QVERIFY2(!abandonado.isEmpty() && abandonado.filter(QStringLiteral("exportar")).isEmpty(),
                 qPrintable(abandonado.join(u'|')));
        QVERIFY2(abandonado.filter(QStringLiteral("la sesión de")).size() == 1, qPrintable(abandonado.join(u'|')));
        QCOMPARE(QDir(carpeta.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        proxy("pasar");
    }

    // Frozen while rows stream, and nobody presses Esc: the link is found dead, the
    // error names the step, the rows stay.
    void enlaceCongeladoSeDetecta()
    {
        Programa p;
        ProxyAbierto abierto;
        QCOMPARE(conectarPorProxy(Tipo::MySQL), QString());
        Recolector cajas;
        lanzar(QStringLiteral("SELECT a.seq, REPEAT('x', 200) FROM seq_1_to_100000 a, seq_1_to_100 b"));
        QTRY_VERIFY_WITH_TIMEOUT(filasEnRejilla() > 0, 30000);
        proxy("congelar");
        QElapsedTimer reloj;
        reloj.start();
        QVERIFY(esperarLibre(70000));
        QVERIFY2(reloj.elapsed() <= 60000, qPrintable(QString::number(reloj.elapsed())));
        QTRY_COMPARE(cajas.textos.size(), 1);
        QCOMPARE(cuentaTras(cajas.textos[0], QStringLiteral("Conexión perdida al leer filas, tras ")),
                 std::optional<qint64>(filasEnRejilla()));
        QVERIFY2(cajas.textos[0].contains(QStringLiteral(" registros: ")), qPrintable(cajas.textos[0]));
        QVERIFY(filasEnRejilla() > 0);
        proxy("pasar");
        QCOMPARE(ejecutar(QStringLiteral("SELECT 7")), QStringList());
    }

    // A link cut while rows stream: the error names the step, the rows stay, the next
    // F9 works.
    void enlaceCortadoMientrasLlegan_data() { inicioSesionAnteUnServidorMudo_data(); }
    void enlaceCortadoMientrasLlegan()
    {
        QFETCH(int, tipo);
        Programa p;
        QCOMPARE(conectarPorProxy(Tipo(tipo)), QString());
        Recolector cajas;
        lanzar(QStringLiteral("SELECT a.seq, REPEAT('x', 200) FROM seq_1_to_100000 a, seq_1_to_100 b"));
        // The ODBC driver hands over rows only once it has them all.
        if (Tipo(tipo) == Tipo::MySQL)
            QTRY_VERIFY_WITH_TIMEOUT(filasEnRejilla() > 0, 30000);
        else
            QTest::qWait(300);
        proxy("cortar");
        QVERIFY(esperarLibre(30000));
        QTRY_COMPARE(cajas.textos.size(), 1);
        // The ODBC driver may still wait for the first answer: the statement was sent.
        const QString esperado = Tipo(tipo) == Tipo::MySQL ? QStringLiteral("Conexión perdida al leer filas")
                                                           : QStringLiteral("Conexión perdida ");
        QVERIFY2(cajas.textos[0].startsWith(esperado), qPrintable(cajas.textos[0]));
        if (Tipo(tipo) == Tipo::MySQL)
            QVERIFY(filasEnRejilla() > 0);
        QCOMPARE(ejecutar(QStringLiteral("SELECT 8")), QStringList());
        QCOMPARE(p.ventana->grid()->model()->index(0, 0).data().toString(), QStringLiteral("8"));
    }

    // A link cut while the server runs the statement: the message says it may have run,
    // not that it could not be sent.
    void enlaceCortadoTrasEnviar_data() { inicioSesionAnteUnServidorMudo_data(); }
    void enlaceCortadoTrasEnviar()
    {
        QFETCH(int, tipo);
        Programa p;
        QCOMPARE(conectarPorProxy(Tipo(tipo)), QString());
        Recolector cajas;
        lanzar(QStringLiteral("SELECT SLEEP(3)"));
        QTest::qWait(1000);
        proxy("cortar");
        QVERIFY(esperarLibre(30000));
        QTRY_COMPARE(cajas.textos.size(), 1);
        QVERIFY2(cajas.textos[0].startsWith(
                     QStringLiteral("Conexión perdida tras enviar la sentencia: puede que se haya ejecutado: ")),
                 qPrintable(cajas.textos[0]));
    }

    // The server stopped and started again between two F9: the second just works.
    void servidorReiniciadoEntreDosSentencias()
    {
        Programa p;
        QCOMPARE(conectarMySqlDePruebas(), QString());
        QCOMPARE(ejecutar(QStringLiteral("SELECT 1")), QStringList());
        servidor("stop");
        servidor("start");
        QCOMPARE(ejecutar(QStringLiteral("SELECT 2")), QStringList());
        QCOMPARE(p.ventana->grid()->model()->index(0, 0).data().toString(), QStringLiteral("2"));
        QCOMPARE(p.ventana->panel(1), QStringLiteral("Conexión restablecida"));
    }

    // A reconnect that fails does not give up: the window shows it is not connected,
    // without the padlock, and each F9 tries again until the server is back.
    void reconexionFallidaSeReintenta()
    {
        RegistroCapturado registro;
        Programa p;
        QCOMPARE(conectarMySqlDePruebas(), QString());
        const QString panelConectado = p.ventana->panel(2);
        auto *candado = p.ventana->findChild<QWidget *>(QStringLiteral("iconoSeguridad"));
        QVERIFY(candado && !candado->isHidden());
        servidor("stop");
        for (int intento = 0; intento < 2; ++intento) {
            const QStringList errores = ejecutar(QStringLiteral("SELECT 2"));
            QCOMPARE(errores.size(), 1);
            QVERIFY2(errores[0].startsWith(QStringLiteral("No se pudo restablecer la conexión")), qPrintable(errores[0]));
            QCOMPARE(p.ventana->panel(2), QStringLiteral("No conectado"));
            QVERIFY(candado->isHidden());
        }
        servidor("start");
        QCOMPARE(ejecutar(QStringLiteral("SELECT 3")), QStringList());
        QCOMPARE(p.ventana->grid()->model()->index(0, 0).data().toString(), QStringLiteral("3"));
        QCOMPARE(p.ventana->panel(1), QStringLiteral("Conexión restablecida"));
        QCOMPARE(p.ventana->panel(2), panelConectado);
        QVERIFY(!candado->isHidden());
        // A report says what happened to the link, and never the password.
        const QStringList lineas = registro.lineas();
        QVERIFY2(lineas.filter(QRegularExpression(QStringLiteral("^tarvenix\\.red: No se pudo restablecer la conexión"))).size() >= 2,
                 qPrintable(lineas.join(u'\n')));
        QVERIFY2(!lineas.filter(QStringLiteral("tarvenix.red: Sesión perdida: otra abierta en su lugar")).isEmpty(),
                 qPrintable(lineas.join(u'\n')));
        QVERIFY(lineas.filter(Ayudas::servicio("TARVENIX_MYSQL_PASSWORD")).isEmpty());
    }

    // With the details on, each statement is logged with its passwords masked.
    void registroDeSentenciasSinContrasenas()
    {
        RegistroCapturado registro;
        QLoggingCategory::setFilterRules(QStringLiteral("tarvenix.db.debug=true"));
        const auto apagar = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
        Programa p;
        QCOMPARE(conectarMySqlDePruebas(), QString());
        QCOMPARE(ejecutar(QStringLiteral("CREATE USER IF NOT EXISTS 'tarvenix_registro'@'localhost' "
                                         "IDENTIFIED BY 'clave-que-no-se-ve'")),
                 QStringList());
        QCOMPARE(ejecutar(QStringLiteral("DROP USER 'tarvenix_registro'@'localhost'")), QStringList());
        const QStringList lineas = registro.lineas();
        QVERIFY2(!lineas.filter(QStringLiteral("tarvenix.db: ")).filter(QStringLiteral("CREATE USER")).isEmpty(),
                 qPrintable(lineas.join(u'\n')));
        QVERIFY(lineas.filter(QStringLiteral("clave-que-no-se-ve")).isEmpty());
    }

    // The server killed while rows stream, then started again: the error, the rows,
    // then the next F9 works with no dialog.
    void servidorMuertoMientrasLlegan()
    {
        Programa p;
        QCOMPARE(conectarMySqlDePruebas(), QString());
        Recolector cajas;
        lanzar(QStringLiteral("SELECT a.seq, REPEAT('x', 200) FROM seq_1_to_100000 a, seq_1_to_100 b"));
        QTRY_VERIFY_WITH_TIMEOUT(filasEnRejilla() > 0, 30000);
        matarServidor();
        QVERIFY(esperarLibre(30000));
        QTRY_COMPARE(cajas.textos.size(), 1);
        QVERIFY2(cajas.textos[0].startsWith(QStringLiteral("Conexión perdida al leer filas")), qPrintable(cajas.textos[0]));
        QVERIFY(filasEnRejilla() > 0);
        servidor("start");
        QCOMPARE(ejecutar(QStringLiteral("SELECT 3")), QStringList());
        QCOMPARE(p.ventana->grid()->model()->index(0, 0).data().toString(), QStringLiteral("3"));
    }

    // A script of many statements without GO goes in requests of many statements;
    // cancelled at any moment it gives control back within half a second, no statement
    // runs after the stop, the count it gives is what the server finished, and the next
    // statement works.
    void cancelarScriptEnCualquierMomento()
    {
        Programa p;
        QCOMPARE(conectarMySqlDePruebas(), QString());
        QCOMPARE(ejecutar(QStringLiteral("CREATE OR REPLACE TABLE fallos_script (n INT) ENGINE=InnoDB")), QStringList());
        QByteArray texto;
        for (int i = 0; i < 20000; ++i)
            texto += "INSERT INTO fallos_script VALUES (" + QByteArray::number(i) + ");\r\n";
        MySqlScript *script = md->tNativoMySQLScript;
        auto *azar = QRandomGenerator::global();
        auto directa = sesionDirecta();
        const auto filas = [&] { return consultarDirecto(*directa, QStringLiteral("SELECT COUNT(*) FROM fallos_script")).toLongLong(); };
        for (int ronda = 0; ronda < 30; ++ronda) {
            sql(*directa, QStringLiteral("TRUNCATE TABLE fallos_script"));
            QSignalSpy cancelado(script, &MySqlScript::cancelled);
            QSignalSpy terminado(script, &MySqlScript::finished);
            QSignalSpy fallado(script, &MySqlScript::failed);
            script->setScript(texto);
            script->execute();
            QTest::qWait(int(azar->bounded(50, 1500)));
            QElapsedTimer reloj;
            reloj.start();
            script->cancel();
            QVERIFY2(QTest::qWaitFor([&] { return !script->running() && !md->ocupado(); }, 10000),
                     qPrintable(QStringLiteral("ronda %1").arg(ronda)));
            QVERIFY2(reloj.elapsed() <= 500, qPrintable(QStringLiteral("ronda %1: %2 ms").arg(ronda).arg(reloj.elapsed())));
            QCOMPARE(cancelado.size() + terminado.size(), 1);
            // The statement that committed as the stop arrived may not have told so.
            const qint64 hechas = (cancelado.isEmpty() ? terminado : cancelado).at(0).at(0).toLongLong();
            const qint64 enLaTabla = filas();
            QVERIFY2(enLaTabla - hechas >= 0 && enLaTabla - hechas <= 1,
                     qPrintable(QStringLiteral("ronda %1: %2 sentencias, %3 filas").arg(ronda).arg(hechas).arg(enLaTabla)));
            QTest::qWait(200);
            QCOMPARE(filas(), enLaTabla);
            const QStringList despues = ejecutar(QStringLiteral("SELECT %1").arg(ronda));
            QVERIFY2(despues.isEmpty(), qPrintable(QStringLiteral("ronda %1: %2").arg(ronda).arg(despues.join(u'|'))));
            QCOMPARE(p.ventana->grid()->model()->index(0, 0).data().toString(), QString::number(ronda));
        }
    }
};

QTEST_MAIN(PruebaFallos)
#include "tst_fallos.moc"
