// The data module against the real MariaDB server and its ODBC data sources.
#include "comun/Ayudas.h"
#include "comun/Entorno.h"

#include "platform/Error.h"
#include "platform/db/QueryModel.h"
#include "platform/db/mysql/MySqlConnection.h"
#include "platform/db/oci/OciConnection.h"
#include "platform/db/odbc/OdbcConnection.h"
#include "platform/db/odbc/OdbcQuery.h"
#include "platform/grid/ResultGrid.h"

#include <QAction>

namespace {

// The three tool buttons whose visibility depends on the kind of connection. The defaulted
// comparison lets one QCOMPARE check them together, so a button left showing by mistake fails the
// test just as a missing one does.
struct Visibles
{
    bool separador, oracle, mysql;
    bool operator==(const Visibles &) const = default;
};

// isVisible() also needs every ancestor to be shown, so a true here tells both that the button was
// switched on and that the main window is on screen.
Visibles visibles()
{
    return {formMenuPrincipal->bSeparador->isVisible(), formMenuPrincipal->bSQLOracle->isVisible(),
            formMenuPrincipal->bSQLMysql->isVisible()};
}

// Fills the global conexionActual before connecting, since the tests compare the window's texts
// with its fields afterwards. Password, port and protocol travel as arguments only, so a caller
// can spoil one and leave the others good. The result is the error text, empty when the connection
// opened.
QString conectarMySQL(const QString &contrasena = Ayudas::servicio("TARVENIX_MYSQL_PASSWORD"),
                   int puerto = Ayudas::servicio("TARVENIX_MYSQL_PORT").toInt(),
                   const QString &protocolo = QStringLiteral("mysql-4.1"))
{
    conexionActual.servidor = Ayudas::servicio("TARVENIX_MYSQL_HOST");
    conexionActual.usuario = Ayudas::servicio("TARVENIX_MYSQL_USER");
    conexionActual.tipoBD = QStringLiteral("MySQL");
    conexionActual.nativoMySQL = true;
    return esperarConexion([&] {
        md->conectarNativoMySQL(protocolo, conexionActual.servidor, Ayudas::servicio("TARVENIX_MYSQL_DATABASE"),
                                conexionActual.usuario, contrasena, puerto);
    });
}

// Same contract as conectarMySQL. It sets only the fields an ODBC connection uses and leaves
// nativoMySQL as it finds it, so a test that goes from a native connection to this one must reset
// conexionActual in between.
QString conectarODBC(const QString &dsn, const QString &tipoBD,
                     const QString &contrasena = Ayudas::servicio("TARVENIX_MYSQL_PASSWORD"))
{
    conexionActual.odbc = dsn;
    conexionActual.usuario = Ayudas::servicio("TARVENIX_MYSQL_USER");
    conexionActual.tipoBD = tipoBD;
    conexionActual.conexionODBC = true;
    return esperarConexion([&] { md->conectarODBC(dsn, conexionActual.usuario, contrasena); });
}

} // namespace

class PruebaModuloDatos : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        prepararAplicacion(*qApp);
    }

    void conectarMySQLNativo()
    {
        Programa p;
        QCOMPARE(conectarMySQL(), QString());
        QVERIFY(md->bdNativoMySQL->connected());
        QCOMPARE(p.ventana->windowTitle(), QStringLiteral("Tarvenix Administración BD - [%1@%2]")
                                               .arg(conexionActual.servidor, conexionActual.usuario));
        QCOMPARE(p.ventana->panel(2), QStringLiteral("MySQL"));
        QCOMPARE(p.ventana->grid()->model(), md->dTablaNativoMySQL);
        // The values follow the order of the fields: separator, Oracle, MySQL. A native MySQL
        // connection shows the separator too, while the same kind through ODBC does not, as
        // odbcBotonesSegunTipo expects.
        QCOMPARE(visibles(), (Visibles{true, false, true}));

        // Disconnecting resets the texts only.
        p.ventana->accion(QStringLiteral("actDesconectar"))->trigger();
        QVERIFY(!md->bdNativoMySQL->connected());
        QCOMPARE(p.ventana->windowTitle(), QStringLiteral("Tarvenix Administración BD - [No conectado]"));
        QCOMPARE(p.ventana->panel(2), QStringLiteral("No conectado"));
        QCOMPARE(visibles(), (Visibles{true, false, true}));
        QCOMPARE(p.ventana->grid()->model(), md->dTablaNativoMySQL);
    }

    // An empty password or a port of 0 stands for the good one from the environment, so each row
    // spoils one thing at most. An empty mensaje marks a row that must connect.
    void fallosAlConectar_data()
    {
        QTest::addColumn<QString>("contrasena");
        QTest::addColumn<int>("puerto");
        QTest::addColumn<QString>("protocolo");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("clave erronea") << "no-es-la-clave" << 0 << "mysql-4.1" << "Access denied for user";
        QTest::newRow("puerto sin servidor") << QString() << 1 << "mysql-4.1" << "Can't connect";
        // The older protocol name is still accepted: with the good password and port this row ends
        // connected, unlike the two names below, which match no driver.
        QTest::newRow("otra version") << QString() << 0 << "mysql-3.23" << "";
        QTest::newRow("protocolo desconocido") << QString() << 0 << "postgresql" << "Requested database driver was not found";
        QTest::newRow("protocolo vacio") << QString() << 0 << "" << "Requested database driver was not found";
    }
    void fallosAlConectar()
    {
        QFETCH(QString, contrasena);
        QFETCH(int, puerto);
        QFETCH(QString, protocolo);
        QFETCH(QString, mensaje);
        Programa p;
        // Puts the good values back where the row gave none. The row "puerto sin servidor" keeps
        // its port 1 but gets the real password, so the failure can come from the port alone.
        const QString clave = contrasena.isEmpty() ? Ayudas::servicio("TARVENIX_MYSQL_PASSWORD") : contrasena;
        const int destino = puerto ? puerto : Ayudas::servicio("TARVENIX_MYSQL_PORT").toInt();
        const QString error = conectarMySQL(clave, destino, protocolo);
        if (mensaje.isEmpty()) {
            QCOMPARE(error, QString());
            QVERIFY(md->bdNativoMySQL->connected());
            return;
        }
        QVERIFY2(error.contains(mensaje), qPrintable(error));
        // The message goes on to the user, so the real password must not be in it, whichever
        // argument caused the failure.
        QVERIFY(!error.contains(Ayudas::servicio("TARVENIX_MYSQL_PASSWORD")));
        QVERIFY(!md->bdNativoMySQL->connected());
        QCOMPARE(p.ventana->windowTitle(), QStringLiteral("Tarvenix Administración BD - [No conectado]"));
        QCOMPARE(p.ventana->panel(2), QStringLiteral("No conectado"));
        QCOMPARE(visibles(), (Visibles{false, false, false}));
    }

    // Without an Oracle client every Oracle operation says so, and the other kinds go on working.
    void sinClienteOracle()
    {
        Programa p;
        conexionActual.servicio = QStringLiteral("ORCL");
        const QString error = esperarConexion(
            [] { md->conectarNativoOracle(QStringLiteral("ORCL"), QStringLiteral("scott"), QStringLiteral("tiger")); });
        // The comparison is exact, with the message spelled as the program gives it. The test
        // needs a machine where no Oracle client can be loaded; with one installed the error would
        // be another.
        QCOMPARE(error, QStringLiteral("NOE1/INIT - OCI not properly istalled on this machine"));
        QVERIFY(!md->bdNativoOracle->connected());
        QCOMPARE(p.ventana->panel(2), QStringLiteral("No conectado"));
        QCOMPARE(conectarMySQL(), QString());
        QVERIFY(md->bdNativoMySQL->connected());
    }

    // Puts marks of its own in the title and the panel. Had closing gone through the disconnection
    // texts with nothing open, "No conectado" would have replaced them.
    void cerrarSinNadaAbiertoNoCambiaTextos()
    {
        Programa p;
        p.ventana->setWindowTitle(QStringLiteral("titulo"));
        p.ventana->ponerPanel(2, QStringLiteral("panel"));
        md->cerrarConexiones();
        QCOMPARE(p.ventana->windowTitle(), QStringLiteral("titulo"));
        QCOMPARE(p.ventana->panel(2), QStringLiteral("panel"));
    }

    // The connection takes the data source, user and password it is given, works in
    // auto-commit (a change is seen at once by another session) and shows itself.
    void odbcConectaConSusParametros()
    {
        Programa p;
        const QString dsn = Ayudas::servicio("TARVENIX_ODBC_MARIADB");
        // The wrong password goes first: being refused shows that the argument reaches the server,
        // and that a password kept in the data source does not take its place.
        QVERIFY(conectarODBC(dsn, QStringLiteral("MySQL"), QStringLiteral("no-es-la-clave")).contains(QLatin1String("Access denied")));
        QVERIFY(!md->bd->connected());
        QCOMPARE(conectarODBC(dsn, QStringLiteral("MySQL")), QString());
        QVERIFY(md->bd->connected());
        QCOMPARE(md->bd->aliasName, dsn);
        QCOMPARE(p.ventana->panel(2), dsn + u'@' + conexionActual.usuario);
        QCOMPARE(p.ventana->windowTitle(), QStringLiteral("Tarvenix Administración BD - [%1@%2]").arg(dsn, conexionActual.usuario));
        QCOMPARE(p.ventana->grid()->model(), md->dTabla);

        // A second session, apart from the program's. It creates the table and later reads the row
        // that md->tabla inserts; with no commit in between, it would find nothing if the insert
        // were still in an open transaction.
        auto directa = sesionDirecta();
        sql(*directa, QStringLiteral("DROP TABLE IF EXISTS modulo_autocommit; CREATE TABLE modulo_autocommit (a INT)"));
        QCOMPARE(esperar(md->tabla, false, QStringLiteral("INSERT INTO modulo_autocommit VALUES (7)")), QString());
        QCOMPARE(consultarDirecto(*directa, QStringLiteral("SELECT a FROM modulo_autocommit")), QStringLiteral("7"));
    }

    // The type is compared letter for letter: "MySQL" shows its button and "mysql" shows none.
    // Oracle is the one row here that brings the separator with it.
    void odbcBotonesSegunTipo_data()
    {
        QTest::addColumn<QString>("tipoBD");
        QTest::addColumn<bool>("separador");
        QTest::addColumn<bool>("oracle");
        QTest::addColumn<bool>("mysql");
        QTest::newRow("MySQL") << "MySQL" << false << false << true;
        QTest::newRow("Oracle") << "Oracle" << true << true << false;
        QTest::newRow("mysql en minusculas") << "mysql" << false << false << false;
        QTest::newRow("MS Access") << "MS Access" << false << false << false;
        QTest::newRow("vacio") << "" << false << false << false;
    }
    void odbcBotonesSegunTipo()
    {
        QFETCH(QString, tipoBD);
        QFETCH(bool, separador);
        QFETCH(bool, oracle);
        QFETCH(bool, mysql);
        Programa p;
        // Every row opens the same SQLite source, so the buttons can only depend on the tipoBD
        // given and not on the database that answers.
        QCOMPARE(conectarODBC(Ayudas::servicio("TARVENIX_ODBC_SQLITE"), tipoBD), QString());
        QCOMPARE(visibles(), (Visibles{separador, oracle, mysql}));
    }

    void odbcOrigenInexistente()
    {
        Programa p;
        const QString error = conectarODBC(QStringLiteral("NoExiste"), QStringLiteral("MySQL"));
        // This text comes from the ODBC driver manager, which finds no such source before any
        // server is contacted.
        QVERIFY2(error.contains(QLatin1String("Data source name not found")), qPrintable(error));
        QVERIFY(!md->bd->connected());
        QCOMPARE(p.ventana->panel(2), QStringLiteral("No conectado"));
    }

    // The old connection closes first, then the new one's texts replace its own.
    void conectarConOtraConexionAbierta()
    {
        Programa p;
        QCOMPARE(conectarMySQL(), QString());
        QStringList paneles;
        // Notes what the panel says at the moment of the signal, not after the test has moved on.
        // By then the texts must already be those of no connection.
        connect(md->bdNativoMySQL, &Connection::afterDisconnect, this, [&] { paneles << formMenuPrincipal->panel(2); });
        md->cerrarConexiones();
        // Clears nativoMySQL and the server name left by conectarMySQL, which conectarODBC does
        // not touch.
        conexionActual = {};
        QCOMPARE(conectarODBC(Ayudas::servicio("TARVENIX_ODBC_MARIADB"), QStringLiteral("MySQL")), QString());
        // One entry exactly: the old connection announced its end once, and opening the new one
        // did not announce it again.
        QCOMPARE(paneles, QStringList{QStringLiteral("No conectado")});
        QVERIFY(!md->bdNativoMySQL->connected());
        QVERIFY(md->bd->connected());
        QCOMPARE(p.ventana->panel(2), Ayudas::servicio("TARVENIX_ODBC_MARIADB") + u'@' + conexionActual.usuario);
    }
};

// The moc output is included below because the Q_OBJECT class lives in this .cpp; without it the
// test's meta-object would not be linked.
QTEST_MAIN(PruebaModuloDatos)
#include "tst_modulo_datos.moc"
