// The native Oracle kind through the program's real loader, against the client
// stand-in of tests/oci (SQLite behind the OCI calls).
#include "app/UnidadPlan.h"
#include "comun/Dialogo.h"
#include "comun/Sesiones.h"

#include "connection/DdlObjeto.h"
#include "platform/Error.h"
#include "platform/db/Query.h"
#include "platform/db/QueryModel.h"
#include "platform/db/oci/OciConnection.h"
#include "platform/db/oci/OciLibrary.h"
#include "platform/db/oci/OciQuery.h"
#include "platform/editor/SqlEditor.h"
#include "platform/grid/ResultGrid.h"
#include "query/BotonMemoDelegate.h"
#include "query/EdicionRejilla.h"
#include "query/UnidadAplicarCambios.h"
#include "ui_UnidadAplicarCambios.h"
#include "query/HojaSQL.h"
#include "query/HojasSQL.h"
#include "templates/UnidadPeticionDatos.h"
#include "ui_UnidadPeticionDatos.h"
#include "ui_UnidadPlan.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTextBlock>
#include <QTreeWidget>

namespace {

// Connects through the same call the program uses and returns the message esperarConexion hands
// back. The callers read an empty string as success and otherwise compare the server's full text,
// so a failed login is an ordinary result here, not a test failure.
QString conectar(const QString &servicio, const QString &usuario, const QString &clave)
{
    // The whole record is reset before the fields are filled, because it is shared between tests
    // and a field left from an earlier connection would otherwise carry over. The password is not
    // kept in it; it goes only to the connect call.
    conexionActual = {};
    conexionActual.nativoOracle = true;
    conexionActual.servicio = servicio;
    conexionActual.usuario = usuario;
    conexionActual.tipoBD = QStringLiteral("Oracle");
    return esperarConexion([&] { md->conectarNativoOracle(servicio, usuario, clave); });
}


// Triggers the record count command and returns the texts of the message boxes it brought up. It
// gives up after five seconds with whatever was collected, so a command that never answers shows
// up as an empty list in the caller's comparison.
QStringList contar()
{
    // The collector has to exist before the command is triggered, or the box could open with
    // nobody there to take its text.
    Recolector cajas;
    formMenuPrincipal->accion(QStringLiteral("actNumeroRegistros"))->trigger();
    (void)QTest::qWaitFor([&] { return !cajas.textos.isEmpty(); }, 5000);
    return cajas.textos;
}

} // namespace

// Each test that needs a session builds its own Programa and logs in through conectar, so window
// state does not pass from one test to the next. Tables can: the service may still hold those of
// an earlier test, which is why many tests begin with DROP TABLE IF EXISTS. Statements go through
// ejecutar, which returns the error texts, so an empty list means the statement worked.
class PruebaOracle : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the other slots, so the application is prepared before the
    // first Programa is built.
    void initTestCase() { prepararAplicacion(*qApp); }

    // Needs neither window nor session, since both answers come from static functions of
    // OciLibrary. The list is compared with its order, so a change in how the service names are
    // sorted or read fails here too.
    void elCargadorEncuentraElCliente()
    {
        QCOMPARE(OciLibrary::serviceNames(), (QStringList{"ORCL", "VENTAS.EMPRESA", "VENTAS2"}));
        QVERIFY2(OciLibrary::loadedPath().endsWith(QLatin1String("oracle_home/lib/libclntsh.so")),
                 qPrintable(OciLibrary::loadedPath()));
    }

    // Follows one session from the state before login to the state after disconnecting, looking at
    // the title, the status panel, the grid's model and the toolbar buttons, which all have to
    // change together.
    void conectarYDesconectar()
    {
        Programa p;
        // Before any statement has run the count is -1, which keeps "nothing run yet" apart from a
        // statement that touched 0 rows.
        QCOMPARE(md->tablaNativoOracle->rowsAffected(), -1);
        QCOMPARE(conectar(QStringLiteral("ORCL"), QStringLiteral("scott"), QStringLiteral("tiger")), QString());
        QCOMPARE(p.ventana->windowTitle(), QStringLiteral("Tarvenix Administración BD - [ORCL@scott]"));
        QCOMPARE(p.ventana->panel(2), QStringLiteral("Oracle"));
        // Connecting must also hand the grid the model of the native Oracle query; otherwise
        // results would be read into a model that nobody sees.
        QCOMPARE(p.ventana->grid()->model(), md->dTablaNativoOracle);
        // The buttons depend on the kind of database: the Oracle one appears with its separator
        // while the MySQL one stays hidden.
        QVERIFY(p.ventana->bSeparador->isVisible() && p.ventana->bSQLOracle->isVisible() && !p.ventana->bSQLMysql->isVisible());
        p.ventana->accion(QStringLiteral("actDesconectar"))->trigger();
        QVERIFY(!md->bdNativoOracle->connected());
        QCOMPARE(p.ventana->windowTitle(), QStringLiteral("Tarvenix Administración BD - [No conectado]"));
        QCOMPARE(p.ventana->panel(2), QStringLiteral("No conectado"));
    }

    // The padlock follows the protocol the server says the session uses.
    void candadoSegunElProtocolo_data()
    {
        // The protocol is a QByteArray because qputenv takes bytes. The tcps row is written in
        // capitals and the other two in small letters, so the program has to recognise the name in
        // either form.
        QTest::addColumn<QByteArray>("protocolo");
        QTest::addColumn<QString>("candado");
        QTest::newRow("tcp") << QByteArray("tcp") << "Conexión sin cifrar";
        QTest::newRow("tcps") << QByteArray("TCPS") << "TLS · Oracle Net";
        QTest::newRow("beq") << QByteArray("beq") << "Conexión local, sin red";
    }
    void candadoSegunElProtocolo()
    {
        QFETCH(QByteArray, protocolo);
        QFETCH(QString, candado);
        // Set before the login, because the padlock is decided from what the session reports once
        // connected. The guard removes the variable even when a QCOMPARE leaves the function
        // early, so a failing row cannot change the protocol of later tests.
        qputenv("OCI_SUSTITUTO_PROTOCOLO", protocolo);
        const auto restaurar = qScopeGuard([] { qunsetenv("OCI_SUSTITUTO_PROTOCOLO"); });
        Programa p;
        QCOMPARE(conectar(QStringLiteral("ORCL"), QStringLiteral("scott"), QStringLiteral("tiger")), QString());
        auto *icono = p.ventana->findChild<QLabel *>(QStringLiteral("iconoSeguridad"));
        // isVisibleTo asks whether the icon would show when the window does, so the check does not
        // depend on the window really being on the screen.
        QVERIFY(icono && icono->isVisibleTo(p.ventana.get()));
        QCOMPARE(icono->toolTip(), candado);
    }

    void conexionesRechazadas_data()
    {
        QTest::addColumn<QString>("servicio");
        QTest::addColumn<QString>("clave");
        QTest::addColumn<QString>("mensaje");
        // Each row gets exactly one thing wrong: here the service exists and the password is bad,
        // in the next the password is good and the service is unknown. The message therefore
        // points to a single cause.
        QTest::newRow("clave") << "ORCL" << "mala" << "ORA-01017: invalid username/password; logon denied";
        QTest::newRow("servicio") << "NOEXISTE" << "tiger" << "ORA-12154: TNS:could not resolve the connect identifier specified";
    }
    void conexionesRechazadas()
    {
        QFETCH(QString, servicio);
        QFETCH(QString, clave);
        QFETCH(QString, mensaje);
        Programa p;
        QCOMPARE(conectar(servicio, QStringLiteral("scott"), clave), mensaje);
        // A refused login must leave nothing half open: the connection reports itself closed and
        // the panel still says so.
        QVERIFY(!md->bdNativoOracle->connected());
        QCOMPARE(p.ventana->panel(2), QStringLiteral("No conectado"));
    }

    // Takes one table through creation, insert, update and query, and checks how each kind of
    // statement is reported: affected rows in the panel for changes, an empty panel and a filled
    // grid for a query.
    void sentenciasEnLaRejilla()
    {
        Programa p;
        QCOMPARE(conectar(QStringLiteral("ORCL"), QStringLiteral("ana"), QStringLiteral("clave")), QString());
        QCOMPARE(ejecutar(QStringLiteral("DROP TABLE IF EXISTS clientes")), QStringList());
        // notas and doc are both large text types, LONG and CLOB, so that the checks below can
        // tell apart how the grid treats them.
        QCOMPARE(ejecutar(QStringLiteral("CREATE TABLE clientes (id NUMBER, nombre VARCHAR2(20), notas LONG, doc CLOB)")),
                 QStringList());
        // Opened though it returns no rows: it ran once and its count is shown.
        QCOMPARE(ejecutar(QStringLiteral("INSERT INTO clientes WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                         "WHERE i < 600) SELECT i, 'cliente ' || i, CASE WHEN i % 2 = 0 THEN 'nota larga ñ ' || i END, "
                                         "'doc' FROM n")),
                 QStringList());
        QCOMPARE(p.ventana->panel(1), QStringLiteral("Registros afectados: 600"));

        // The ids start at 1 without gaps, so id <= 10 matches exactly 10 rows.
        QCOMPARE(ejecutar(QStringLiteral("UPDATE clientes SET nombre = 'x' WHERE id <= 10")), QStringList());
        QCOMPARE(p.ventana->panel(1), QStringLiteral("Registros afectados: 10"));

        QCOMPARE(ejecutar(QStringLiteral("SELECT id, nombre, notas, doc FROM clientes ORDER BY id")), QStringList());
        // The count of the previous UPDATE must not linger in the panel once a query has been
        // opened.
        QCOMPARE(p.ventana->panel(1), QString());
        auto *modelo = qobject_cast<QueryModel *>(p.ventana->grid()->model());
        QCOMPARE(modelo->columnCount(), 4);
        QCOMPARE(modelo->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("NOTAS"));
        // Only the LONG column counts as a memo; the CLOB and the VARCHAR2 do not.
        QVERIFY(modelo->isMemoColumn(2));
        QVERIFY(!modelo->isMemoColumn(3));
        QVERIFY(!modelo->isMemoColumn(1));

        // The record count is the rows fetched so far: every row, once the worker has read them.
        QCOMPARE(contar(), QStringList{QStringLiteral("Número de registros: 600")});
        // The query is ordered by id, so grid row r holds id r + 1: row 1 is id 2, the first one
        // with a note.
        QCOMPARE(modelo->index(1, 2).data().toString(), QStringLiteral("nota larga ñ 2"));
        // A NULL LONG shows a faint NULL; its value stays empty.
        QCOMPARE(modelo->index(0, 2).data().toString(), QStringLiteral("NULL"));
        QCOMPARE(modelo->index(0, 2).data(Qt::EditRole).toString(), QString());
        // Row 0 is id 1, which the UPDATE renamed to 'x', so the grid shows the changed table and
        // not the values first inserted.
        QCOMPARE(modelo->index(0, 1).data().toString(), QStringLiteral("x"));

        // The viewer button on the LONG column.
        auto *delegado = qobject_cast<BotonMemoDelegate *>(p.ventana->grid()->itemDelegate());
        // Row 3 is id 4, which is even and so has a note. The same row is then used for the CLOB
        // column, so the only difference between the two checks is the kind of column.
        p.ventana->grid()->setCurrentIndex(modelo->index(3, 2));
        QVERIFY(delegado->tieneBoton(p.ventana->grid()->currentIndex()));
        p.ventana->grid()->setCurrentIndex(modelo->index(3, 3));
        QVERIFY(!delegado->tieneBoton(p.ventana->grid()->currentIndex()));
    }

    // A statement the server refuses must show its message, still be recorded as the last
    // statement run, and leave the session usable.
    void erroresDelServidor()
    {
        Programa p;
        QCOMPARE(conectar(QStringLiteral("ORCL"), QStringLiteral("scott"), QStringLiteral("tiger")), QString());
        QCOMPARE(ejecutar(QStringLiteral("SELECT * FROM no_existe")),
                 QStringList{QStringLiteral("ORA-00942: table or view does not exist.")});
        QCOMPARE(p.ventana->txtSQLUltima()->plainText(), QStringLiteral("SELECT * FROM no_existe"));
        // The session still serves the next statement.
        QCOMPARE(ejecutar(QStringLiteral("SELECT 1 AS uno")), QStringList());
        // The alias was written in small letters without quotes and comes back in capitals, as
        // Oracle folds unquoted names.
        QCOMPARE(p.ventana->grid()->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("UNO"));
    }

    // A conversion error at fetch time (the 301st row) shows the server's error; the rows
    // fetched before it stay and the session goes on.
    void errorAlTraerFilas()
    {
        Programa p;
        QCOMPARE(conectar(QStringLiteral("ORCL"), QStringLiteral("scott"), QStringLiteral("tiger")), QString());
        // The smallest 64-bit integer has no positive counterpart, so abs() overflows on it. It is
        // written as -9223372036854775807 - 1 because the digits 9223372036854775808 do not fit a
        // 64-bit integer and would be read as a floating number. The CASE reaches that expression
        // only when i is 301, so opening the query succeeds and the failure comes while rows are
        // being read.
        const QStringList errores = ejecutar(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
            "SELECT i, CASE WHEN i = 301 THEN abs(-9223372036854775807 - 1) ELSE i END AS v FROM n"));
        QCOMPARE(errores, QStringList{QStringLiteral("ORA-01426: numeric overflow.")});
        // Rows 1 to 300 were already delivered when row 301 failed, so exactly 300 remain in the
        // model.
        QCOMPARE(p.ventana->grid()->model()->rowCount(), 300);
        QCOMPARE(ejecutar(QStringLiteral("SELECT 2 AS dos")), QStringList());
        QCOMPARE(p.ventana->grid()->model()->index(0, 0).data().toString(), QStringLiteral("2"));
    }

    // A LONG value comes whole, in pieces, however long it is.
    void longEnteroPorPiezas()
    {
        Programa p;
        QCOMPARE(conectar(QStringLiteral("ORCL"), QStringLiteral("scott"), QStringLiteral("tiger")), QString());
        QCOMPARE(ejecutar(QStringLiteral("DROP TABLE IF EXISTS largos")), QStringList());
        QCOMPARE(ejecutar(QStringLiteral("CREATE TABLE largos (id NUMBER, texto LONG)")), QStringList());
        // printf with '%.*c' repeats the character as many times as the number says: 5,000,000 x's
        // followed by 'fin'. The second row holds NULL, to check that it does not take over
        // anything from the long value read before it.
        QCOMPARE(ejecutar(QStringLiteral("INSERT INTO largos VALUES (1, printf('%.*c', 5000000, 'x') || 'fin'), (2, NULL)")),
                 QStringList());
        QCOMPARE(ejecutar(QStringLiteral("SELECT id, texto FROM largos ORDER BY id")), QStringList());
        auto *modelo = p.ventana->grid()->model();
        const QString valor = modelo->index(0, 1).data(Qt::EditRole).toString();
        // 5,000,000 plus the 3 letters of 'fin'. The length alone would not notice pieces joined
        // in the wrong order at the end, which is why the tail is checked too.
        QCOMPARE(valor.size(), 5000003);
        QVERIFY(valor.endsWith(QLatin1String("xxfin")));
        // Read with the edit role, because the display role puts the word NULL in place of an
        // empty value.
        QCOMPARE(modelo->index(1, 1).data(Qt::EditRole).toString(), QString());
    }

    // Esc stops a long statement with a break; the session serves the next one at once.
    // A cancel that finds the statement already stopping at its flag still reaches the
    // session before it is reset: the next statement never takes the break.
    // The Oracle templates with names picked from the server's lists: plain names as
    // they are, the rest quoted, so none can end the statement.
    void plantillasConNombresHostiles()
    {
        // Builds the dictionary tables that the template dialogs list from, picks names in those
        // dialogs as a user would, and compares the first line of the statement written in the
        // editor.
        Programa p;
        QCOMPARE(conectar(QStringLiteral("ORCL"), QStringLiteral("scott"), QStringLiteral("tiger")), QString());
        QCOMPARE(ejecutar(QStringLiteral("CREATE TABLE ROLE_SYS_PRIVS (ROLE TEXT, PRIVILEGE TEXT)")), QStringList());
        // Three sorts of role: one that is plain, one with mixed case that loses its spelling
        // unless quoted, and one containing a double quote and a semicolon. The privileges
        // likewise mix real ones with one that holds a semicolon.
        QCOMPARE(ejecutar(QStringLiteral("INSERT INTO ROLE_SYS_PRIVS VALUES ('DBA', 'CREATE SESSION'), "
                                         "('MiRol', 'X TO A; DROP'), ('R\"; DROP USER A', 'SELECT ANY TABLE')")),
                 QStringList());
        QCOMPARE(ejecutar(QStringLiteral("CREATE TABLE ALL_ALL_TABLES (TABLE_NAME TEXT)")), QStringList());
        QCOMPARE(ejecutar(QStringLiteral("INSERT INTO ALL_ALL_TABLES VALUES ('CLIENTES'), ('T\"(X)')")), QStringList());
        // Prepares the answers for the next modal dialog. It has to be called before the command
        // is triggered, because the trigger does not come back until the dialog is closed. The
        // names are captured by value, since the callback runs after this function has returned.
        const auto elegir = [](const QStringList &nombres) {
            Ayudas::alAbrirseModal([nombres](QWidget *m) {
                auto *d = qobject_cast<TformPeticionDatos *>(m);
                for (int fila = 1; fila <= nombres.size(); ++fila) {
                    QComboBox *caja = d->caja(fila);
                    // The lists are filled while the dialog is open, so each box is polled until
                    // the wanted name arrives. MatchExactly keeps a name that merely contains the
                    // wanted one from being accepted.
                    const bool llego = QTest::qWaitFor([&] { return caja->findText(nombres[fila - 1], Qt::MatchExactly) >= 0; }, 15000);
                    // Gathered for the failure message only, so a name that never arrives is
                    // reported together with what the list did contain.
                    QStringList vistos;
                    for (int i = 0; i < caja->count(); ++i)
                        vistos << caja->itemText(i);
                    if (!llego) // the dialog is modal: leave it, or the test waits on it
                        QTest::mouseClick(d->ui->Button2, Qt::LeftButton);
                    // The macro returns from this callback and not from the test, so the dialog
                    // must already have been told to close by this point.
                    QVERIFY2(llego, qPrintable(QStringLiteral("fila %1: %2").arg(fila).arg(vistos.join(u'|'))));
                    caja->setCurrentIndex(caja->findText(nombres[fila - 1], Qt::MatchExactly));
                }
                QTest::mouseClick(d->ui->Button1, Qt::LeftButton);
            });
        };
        // Names are given in the order of the dialog's boxes. For the grant that is role and then
        // privilege, although the statement puts the privilege first. A double quote inside a name
        // is doubled within the quoted form: R"; DROP USER A becomes "R""; DROP USER A", one
        // single identifier. The insert template quotes its table even when the name is plain, as
        // CLIENTES shows.
        const struct
        {
            const char *accion;
            QStringList nombres;
            QString primeraLinea;
        } casos[] = {
            {"actSQLRolCrear", {QStringLiteral("DBA")}, QStringLiteral("CREATE ROLE DBA")},
            {"actSQLRolCrear", {QStringLiteral("MiRol")}, QStringLiteral("CREATE ROLE \"MiRol\"")},
            {"actSQLRolCrear", {QStringLiteral("R\"; DROP USER A")}, QStringLiteral("CREATE ROLE \"R\"\"; DROP USER A\"")},
            {"actSQLRolAsignarPriv", {QStringLiteral("DBA"), QStringLiteral("CREATE SESSION")},
             QStringLiteral("GRANT CREATE SESSION TO DBA")},
            {"actSQLRolAsignarPriv", {QStringLiteral("MiRol"), QStringLiteral("X TO A; DROP")},
             QStringLiteral("GRANT \"X TO A; DROP\" TO \"MiRol\"")},
            {"actSQLInsertarRegistroTabla", {QStringLiteral("CLIENTES")}, QStringLiteral("INSERT INTO \"CLIENTES\" (")},
            {"actSQLInsertarRegistroTabla", {QStringLiteral("T\"(X)")}, QStringLiteral("INSERT INTO \"T\"\"(X)\" (")},
        };
        for (const auto &caso : casos) {
            elegir(caso.nombres);
            // Emptied for each case, so that the first line compared below can come only from this
            // template.
            p.ventana->txtSQL()->clear();
            QVERIFY(esperarLibre()); // commands are off while a look-up ends
            p.ventana->accion(QString::fromLatin1(caso.accion))->trigger();
            // Only the first line is compared, as the rest of the template does not depend on how
            // the picked name was quoted.
            QCOMPARE(p.ventana->txtSQL()->plainText().section(u'\n', 0, 0), caso.primeraLinea);
        }
    }

    // Closing the window of a template stops the list it was still reading: the commands
    // are free again without waiting for the server's answer.
    void cerrarLaPeticionDetieneSuLista()
    {
        Programa p;
        QCOMPARE(conectar(QStringLiteral("ORCL"), QStringLiteral("scott"), QStringLiteral("tiger")), QString());
        // The last program's sessions close on their own threads: until the last one is
        // gone the service keeps its tables, the earlier test's list among them.
        QCOMPARE(ejecutar(QStringLiteral("DROP TABLE IF EXISTS ALL_ALL_TABLES")), QStringList());
        // The view would produce a trillion names, so the list cannot finish during the test.
        // Whatever frees the commands again must be the stop and not the end of the reading.
        QCOMPARE(ejecutar(QStringLiteral("CREATE VIEW ALL_ALL_TABLES AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                                         "SELECT i + 1 FROM n WHERE i < 1000000000000) SELECT 'T' || i AS TABLE_NAME FROM n")),
                 QStringList());
        bool leyendo = false;
        Ayudas::alAbrirseModal([&leyendo](QWidget *m) {
            // Noted inside the dialog, just before it is closed. It is verified afterwards,
            // because a list that had already ended would make the rest of the test prove nothing.
            leyendo = md->ocupado();
            QTest::mouseClick(qobject_cast<TformPeticionDatos *>(m)->ui->Button2, Qt::LeftButton);
        });
        p.ventana->accion(QStringLiteral("actSQLInsertarRegistroTabla"))->trigger();
        QVERIFY(leyendo);
        // Ten seconds is far less than reading the whole view would take, so passing here means
        // the reading was really stopped.
        QVERIFY(esperarLibre(10000));
        QCOMPARE(ejecutar(QStringLiteral("SELECT 4 AS cuatro")), QStringList());
        QCOMPARE(p.ventana->grid()->model()->index(0, 0).data().toString(), QStringLiteral("4"));
        // The control session reads the next list as before.
        QCOMPARE(ejecutar(QStringLiteral("DROP TABLE IF EXISTS ROLE_SYS_PRIVS")), QStringList());
        QCOMPARE(ejecutar(QStringLiteral("CREATE TABLE ROLE_SYS_PRIVS (ROLE TEXT, PRIVILEGE TEXT)")), QStringList());
        QCOMPARE(ejecutar(QStringLiteral("INSERT INTO ROLE_SYS_PRIVS VALUES ('OTRO', 'CREATE SESSION')")), QStringList());
        QStringList vistos;
        // This time the dialog is left open until its first box has something in it, its contents
        // are noted, and it is then cancelled so that no statement is written.
        Ayudas::alAbrirseModal([&vistos](QWidget *m) {
            auto *d = qobject_cast<TformPeticionDatos *>(m);
            (void)QTest::qWaitFor([d] { return d->caja(1)->count() > 0; }, 15000);
            for (int i = 0; i < d->caja(1)->count(); ++i)
                vistos << d->caja(1)->itemText(i);
            QTest::mouseClick(d->ui->Button2, Qt::LeftButton);
        });
        p.ventana->accion(QStringLiteral("actSQLRolCrear"))->trigger();
        // Exactly the one role inserted above: no 'T…' name from the stopped list may have leaked
        // into the new one.
        QCOMPARE(vistos, QStringList{QStringLiteral("OTRO")});
    }

    // Ctrl+E reads the plan from PLAN_TABLE as a tree and leaves none of its rows
    // there; without PLAN_TABLE the server's message says what to do.
    void planDeEjecucion()
    {
        Programa p;
        QCOMPARE(conectar(QStringLiteral("ORCL"), QStringLiteral("scott"), QStringLiteral("tiger")), QString());
        // PLAN_TABLE is dropped and created again so that it starts with no rows, which the count
        // further down relies on. Only the columns listed here are available to the plan's reader.
        for (const char *sql : {"DROP TABLE IF EXISTS PLAN_TABLE", "DROP TABLE IF EXISTS PLANES",
                                "CREATE TABLE PLANES (ID INTEGER PRIMARY KEY, X TEXT)",
                                "CREATE TABLE PLAN_TABLE (STATEMENT_ID TEXT, ID INTEGER, PARENT_ID INTEGER, OPERATION TEXT, "
                                "OPTIONS TEXT, OBJECT_NAME TEXT, COST NUMBER, CARDINALITY NUMBER)"})
            QCOMPARE(ejecutar(QString::fromLatin1(sql)), QStringList());
        // Puts the statement in the editor, asks for its plan and waits until the program is free.
        // The result only says that the work ended, not that it went well, so callers look at the
        // plan window for the outcome.
        const auto explicar = [&p](const QString &sentencia) {
            p.ventana->txtSQL()->setText(sentencia);
            p.ventana->accion(QStringLiteral("actExplicar"))->trigger();
            return esperarLibre();
        };
        QVERIFY(explicar(QStringLiteral("SELECT * FROM PLANES WHERE X = 'a'")));
        // The plan window is found by its object name among the main window's children. The same
        // pointer serves the second request below, so the window is expected to be reused and not
        // created anew.
        auto *plan = p.ventana->findChild<TformPlan *>(QStringLiteral("formPlan"));
        QVERIFY(plan && plan->isVisible());
        QTreeWidgetItem *raiz = plan->ui->arbol->topLevelItem(0);
        QVERIFY(raiz);
        // The tree follows ID and PARENT_ID: the statement is the root and the table access its
        // only child. Column 0 shows the operation with its option, and column 1 the object it
        // works on.
        QCOMPARE(raiz->text(0), QStringLiteral("SELECT STATEMENT"));
        QCOMPARE(raiz->childCount(), 1);
        QCOMPARE(raiz->child(0)->text(0), QStringLiteral("TABLE ACCESS FULL"));
        QCOMPARE(raiz->child(0)->text(1), QStringLiteral("PLANES"));
        // Counted through an ordinary statement, so the result is what is left in the table once
        // the plan has been shown.
        QCOMPARE(ejecutar(QStringLiteral("SELECT COUNT(*) AS QUEDAN FROM PLAN_TABLE")), QStringList());
        QCOMPARE(p.ventana->grid()->model()->index(0, 0).data().toString(), QStringLiteral("0"));

        QCOMPARE(ejecutar(QStringLiteral("DROP TABLE PLAN_TABLE")), QStringList());
        QVERIFY(explicar(QStringLiteral("SELECT * FROM PLANES")));
        const QString estado = plan->ui->lblEstado->text();
        QVERIFY2(estado.contains(QLatin1String("ORA-02402")) && estado.contains(QLatin1String("utlxplan.sql")),
                 qPrintable(estado));
        // The window still held the tree of the first plan, so an empty tree proves that a failed
        // request clears the old one and does not leave it beside the error.
        QCOMPARE(plan->ui->arbol->topLevelItemCount(), 0);
    }

    // A user who may not call DBMS_METADATA (here the stand-in has no such package)
    // gets the DDL put together from the data dictionary, marked as such: a table with
    // its key, index and foreign key, and a package's declarations and body.
    void ddlReconstruido()
    {
        // Gives the session its schema, SCOTT, and has to be set before the login. The guard takes
        // it away again however the test ends.
        qputenv("OCI_SUSTITUTO_ESQUEMA", "SCOTT");
        const auto sinEsquema = qScopeGuard([] { qunsetenv("OCI_SUSTITUTO_ESQUEMA"); });
        Programa p;
        QCOMPARE(conectar(QStringLiteral("ORCL"), QStringLiteral("scott"), QStringLiteral("tiger")), QString());
        for (const char *sql : {
                 "DROP TABLE IF EXISTS ALL_USERS", "DROP TABLE IF EXISTS ALL_OBJECTS", "DROP TABLE IF EXISTS ALL_TAB_COLUMNS",
                 "DROP TABLE IF EXISTS ALL_INDEXES", "DROP TABLE IF EXISTS ALL_IND_COLUMNS",
                 "DROP TABLE IF EXISTS ALL_CONSTRAINTS", "DROP TABLE IF EXISTS ALL_CONS_COLUMNS",
                 "DROP TABLE IF EXISTS ALL_SOURCE",
                 "CREATE TABLE ALL_USERS (USERNAME TEXT)",
                 "INSERT INTO ALL_USERS VALUES ('AAA'), ('SCOTT'), ('SYS')",
                 "CREATE TABLE ALL_OBJECTS (OWNER TEXT, OBJECT_NAME TEXT, OBJECT_TYPE TEXT)",
                 "INSERT INTO ALL_OBJECTS VALUES ('SCOTT', 'EMP', 'TABLE'), ('SCOTT', 'DEPT', 'TABLE'), "
                 "('SCOTT', 'NOMINA', 'PACKAGE'), ('SYS', 'DUAL', 'TABLE')",
                 "CREATE TABLE ALL_TAB_COLUMNS (OWNER TEXT, TABLE_NAME TEXT, COLUMN_NAME TEXT, DATA_TYPE TEXT, "
                 "DATA_LENGTH NUMBER, DATA_PRECISION NUMBER, DATA_SCALE NUMBER, NULLABLE TEXT, DATA_DEFAULT TEXT, COLUMN_ID NUMBER)",
                 "INSERT INTO ALL_TAB_COLUMNS VALUES ('SCOTT', 'EMP', 'EMPNO', 'NUMBER', 22, 4, 0, 'N', NULL, 1), "
                 "('SCOTT', 'EMP', 'ENAME', 'VARCHAR2', 10, NULL, NULL, 'Y', '''nadie'' ', 2), "
                 "('SCOTT', 'EMP', 'HIREDATE', 'DATE', 7, NULL, NULL, 'Y', 'SYSDATE', 3), "
                 "('SCOTT', 'EMP', 'DEPTNO', 'NUMBER', 22, 2, 0, 'Y', NULL, 4)",
                 "CREATE TABLE ALL_INDEXES (OWNER TEXT, INDEX_NAME TEXT, TABLE_OWNER TEXT, TABLE_NAME TEXT, UNIQUENESS TEXT)",
                 "INSERT INTO ALL_INDEXES VALUES ('SCOTT', 'PK_EMP', 'SCOTT', 'EMP', 'UNIQUE'), "
                 "('SCOTT', 'EMP_ENAME', 'SCOTT', 'EMP', 'NONUNIQUE')",
                 "CREATE TABLE ALL_IND_COLUMNS (INDEX_OWNER TEXT, INDEX_NAME TEXT, COLUMN_NAME TEXT, COLUMN_POSITION NUMBER)",
                 "INSERT INTO ALL_IND_COLUMNS VALUES ('SCOTT', 'PK_EMP', 'EMPNO', 1), ('SCOTT', 'EMP_ENAME', 'ENAME', 1)",
                 "CREATE TABLE ALL_CONSTRAINTS (OWNER TEXT, CONSTRAINT_NAME TEXT, TABLE_NAME TEXT, CONSTRAINT_TYPE TEXT, "
                 "R_OWNER TEXT, R_CONSTRAINT_NAME TEXT)",
                 "INSERT INTO ALL_CONSTRAINTS VALUES ('SCOTT', 'PK_EMP', 'EMP', 'P', NULL, NULL), "
                 "('SCOTT', 'PK_DEPT', 'DEPT', 'P', NULL, NULL), ('SCOTT', 'FK_DEPTNO', 'EMP', 'R', 'SCOTT', 'PK_DEPT')",
                 "CREATE TABLE ALL_CONS_COLUMNS (OWNER TEXT, CONSTRAINT_NAME TEXT, COLUMN_NAME TEXT, POSITION NUMBER)",
                 "INSERT INTO ALL_CONS_COLUMNS VALUES ('SCOTT', 'PK_EMP', 'EMPNO', 1), ('SCOTT', 'PK_DEPT', 'DEPTNO', 1), "
                 "('SCOTT', 'FK_DEPTNO', 'DEPTNO', 1)",
                 "CREATE TABLE ALL_SOURCE (OWNER TEXT, NAME TEXT, TYPE TEXT, LINE NUMBER, TEXT TEXT)",
                 "INSERT INTO ALL_SOURCE VALUES ('SCOTT', 'NOMINA', 'PACKAGE BODY', 2, '  PROCEDURE pagar IS BEGIN NULL; END;' || char(10)), "
                 "('SCOTT', 'NOMINA', 'PACKAGE', 1, 'PACKAGE nomina AS' || char(10)), "
                 "('SCOTT', 'NOMINA', 'PACKAGE', 2, '  PROCEDURE pagar;' || char(10)), "
                 "('SCOTT', 'NOMINA', 'PACKAGE', 3, 'END nomina;' || char(10)), "
                 "('SCOTT', 'NOMINA', 'PACKAGE BODY', 1, 'PACKAGE BODY nomina AS' || char(10)), "
                 "('SCOTT', 'NOMINA', 'PACKAGE BODY', 3, 'END nomina;' || char(10))"})
            QCOMPARE(ejecutar(QString::fromUtf8(sql)), QStringList());
        Catalogo *catalogo = md->catalogoActual();
        // The request returns the current state, and the macro repeats it until it says Listo, so
        // the same call both starts the reading and polls for its end.
        QTRY_COMPARE_WITH_TIMEOUT(catalogo->pedirEsquemas(), Catalogo::Estado::Listo, 15000);
        // The login user's schema first.
        QCOMPARE(catalogo->esquemas(), (QStringList{QStringLiteral("SCOTT"), QStringLiteral("AAA"), QStringLiteral("SYS")}));
        QTRY_COMPARE_WITH_TIMEOUT(catalogo->pedirObjetos(QStringLiteral("SCOTT")), Catalogo::Estado::Listo, 15000);
        const auto &objetos = catalogo->objetos(QStringLiteral("SCOTT"));
        // Reads the DDL of one object and waits for it. The text is returned only when it is
        // marked as rebuilt; a text obtained in another way, an error or a timeout all come back
        // starting with "error: ", so the comparisons below fail with the reason in view.
        const auto ddl = [&](const QString &nombre, Catalogo::Tipo tipo) {
            // Matched by name and type together, because a name alone need not identify one object
            // in a schema.
            const auto o = std::find_if(objetos.cbegin(), objetos.cend(),
                                        [&](const Catalogo::Objeto &x) { return x.nombre == nombre && x.tipo == tipo; });
            std::optional<DdlObjeto::Texto> texto;
            // When the object is not in the list the error is filled in at once. The reading is
            // then skipped and the wait below ends immediately, with no dereference of the end
            // iterator.
            QString error = o == objetos.cend() ? QStringLiteral("no está en el catálogo") : QString();
            if (error.isEmpty())
                DdlObjeto::leer(*catalogo, QStringLiteral("SCOTT"), *o, [&](const DdlObjeto::Texto &t) { texto = t; },
                                [&](const QString &m) { error = m; });
            (void)QTest::qWaitFor([&] { return texto || !error.isEmpty(); }, 15000);
            return texto && texto->reconstruido ? texto->texto : QStringLiteral("error: ") + error;
        };
        const QString tabla = ddl(QStringLiteral("EMP"), Catalogo::Tipo::Tabla);
        QVERIFY2(tabla.startsWith(QLatin1String("-- Reconstruido a partir del diccionario de datos")), qPrintable(tabla));
        // The first line is the marker just checked, so it is cut off. EMPNO has precision 4 and
        // scale 0 and becomes NUMBER(4,0); its byte length 22 is not used, while VARCHAR2 takes
        // its length, 10. PK_EMP is also in the index list but gets no CREATE INDEX, since the
        // primary key already brings that index. The foreign key comes after the table, and its
        // target column is found through PK_DEPT.
        QCOMPARE(tabla.section(u'\n', 1),
                 QStringLiteral("CREATE TABLE SCOTT.EMP (\n"
                                "  EMPNO NUMBER(4,0) NOT NULL,\n"
                                "  ENAME VARCHAR2(10) DEFAULT 'nadie',\n"
                                "  HIREDATE DATE DEFAULT SYSDATE,\n"
                                "  DEPTNO NUMBER(2,0),\n"
                                "  CONSTRAINT PK_EMP PRIMARY KEY (EMPNO)\n"
                                ");\n"
                                "CREATE INDEX EMP_ENAME ON SCOTT.EMP (ENAME);\n"
                                "ALTER TABLE SCOTT.EMP ADD CONSTRAINT FK_DEPTNO FOREIGN KEY (DEPTNO) REFERENCES SCOTT.DEPT (DEPTNO);"));
        const QString paquete = ddl(QStringLiteral("NOMINA"), Catalogo::Tipo::Paquete);
        // The stored source begins with PACKAGE, so CREATE OR REPLACE is put before each part.
        // Declarations come before the body, and each part ends with its own slash line.
        QCOMPARE(paquete.section(u'\n', 1),
                 QStringLiteral("CREATE OR REPLACE PACKAGE nomina AS\n  PROCEDURE pagar;\nEND nomina;\n/\n"
                                "CREATE OR REPLACE PACKAGE BODY nomina AS\n  PROCEDURE pagar IS BEGIN NULL; END;\nEND nomina;\n/"));
    }

    // The server's sessions from GV$SESSION with their statement from GV$SQL; a SID
    // that now carries another SERIAL# is not ended; V$SESSION when GV$ is not there.
    void sesionesDelServidor()
    {
        // Goes through three situations with a single reader: the GV$ views present, only the V$
        // ones, and neither. Commands sent to end or cancel a session are recorded in
        // ALTER_SYSTEM_ENVIADO, which lets the test see exactly what was sent, or that nothing
        // was.
        Programa p;
        QCOMPARE(conectar(QStringLiteral("ORCL"), QStringLiteral("scott"), QStringLiteral("tiger")), QString());
        // SERIAL# is quoted because SQLite does not accept # in a bare name. SID 5 exists in
        // instances 1 and 2 with different serials, so the instance has to be part of what
        // identifies a session.
        for (const char *sql :
             {"DROP TABLE IF EXISTS GV$SESSION", "DROP TABLE IF EXISTS GV$SQL", "DROP TABLE IF EXISTS V$SESSION",
              "DROP TABLE IF EXISTS V$SQL", "DROP TABLE IF EXISTS ALTER_SYSTEM_ENVIADO",
              "CREATE TABLE ALTER_SYSTEM_ENVIADO (TEXTO VARCHAR2(200))",
              "CREATE TABLE GV$SESSION (INST_ID NUMBER, SID NUMBER, \"SERIAL#\" NUMBER, USERNAME VARCHAR2(128), "
              "STATUS VARCHAR2(8), MACHINE VARCHAR2(64), PROGRAM VARCHAR2(64), LAST_CALL_ET NUMBER, TYPE VARCHAR2(10), "
              "SQL_ID VARCHAR2(13), SQL_CHILD_NUMBER NUMBER)",
              "CREATE TABLE GV$SQL (INST_ID NUMBER, SQL_ID VARCHAR2(13), CHILD_NUMBER NUMBER, SQL_FULLTEXT CLOB)",
              "INSERT INTO GV$SESSION VALUES (1, 5, 100, 'ANA', 'ACTIVE', 'pc1', 'sqlplus', 12, 'USER', 'abc', 0)",
              "INSERT INTO GV$SESSION VALUES (2, 5, 300, 'LUIS', 'INACTIVE', 'pc2', 'app', 600, 'USER', NULL, NULL)",
              "INSERT INTO GV$SESSION VALUES (1, 2, 1, NULL, 'ACTIVE', 'srv', 'oracle (PMON)', 9000, 'BACKGROUND', "
              "NULL, NULL)",
              // The same statement under two plans of one child comes once.
              "INSERT INTO GV$SQL VALUES (1, 'abc', 0, 'SELECT * FROM pedidos')",
              "INSERT INTO GV$SQL VALUES (1, 'abc', 0, 'SELECT * FROM pedidos')"})
            QCOMPARE(ejecutar(QString::fromLatin1(sql)), QStringList());
        SesionesServidor lector(md->actual());
        QCOMPARE(lector.dialecto(), SesionesServidor::Dialecto::Oracle);
        SesionesServidor::Lectura lectura = leerUnaVez(lector);
        QCOMPARE(lectura.error, QString());
        QVERIFY(!lectura.sinInstancias);
        // Three sessions, although the statement 'abc' is in GV$SQL twice: joining the two must
        // not list ANA's session a second time.
        QCOMPARE(lectura.sesiones.size(), size_t(3));
        // A copy, so it keeps serial 100 as first read while the table and the later readings
        // change underneath.
        const SesionServidor ana = lectura.sesiones[0];
        // The key is SID, serial and instance, in the form that KILL SESSION takes.
        QCOMPARE(ana.clave(), QStringLiteral("5,100,@1"));
        QCOMPARE(ana.sentencia, QStringLiteral("SELECT * FROM pedidos"));
        // LAST_CALL_ET is in seconds, so 12 becomes 12,000 milliseconds.
        QCOMPARE(ana.tiempoMs, 12000);
        QVERIFY(!ana.inactiva);
        QVERIFY(lectura.sesiones[1].inactiva); // INACTIVE
        QVERIFY(lectura.sesiones[2].inactiva); // a background process
        Query *tc = md->actual()->tc();

        // The SID is another session's now.
        QCOMPARE(ejecutar(QStringLiteral("UPDATE GV$SESSION SET \"SERIAL#\" = 101 WHERE INST_ID = 1 AND SID = 5")),
                 QStringList());
        const QString respuesta = enviarYEsperar(lector, SesionesServidor::Accion::TerminarSesion, ana);
        QVERIFY2(respuesta.contains(QStringLiteral("ya terminó")), qPrintable(respuesta));
        // The refusal has to come before anything is sent, so the record of commands is still
        // empty.
        QCOMPARE(columna(tc, QStringLiteral("SELECT COUNT(*) FROM ALTER_SYSTEM_ENVIADO")), QStringLiteral("0"));

        // With the serial back at 100 the same copy matches again, which shows that the earlier
        // refusal was due to the serial alone.
        QCOMPARE(ejecutar(QStringLiteral("UPDATE GV$SESSION SET \"SERIAL#\" = 100 WHERE INST_ID = 1 AND SID = 5")),
                 QStringList());
        QCOMPARE(enviarYEsperar(lector, SesionesServidor::Accion::TerminarSesion, ana), QString());
        QCOMPARE(columna(tc, QStringLiteral("SELECT TEXTO FROM ALTER_SYSTEM_ENVIADO")),
                 QStringLiteral("ALTER SYSTEM KILL SESSION '5,100,@1' IMMEDIATE"));

        // No GV$: the instance's own list.
        for (const char *sql :
             {"DROP TABLE GV$SESSION", "DELETE FROM ALTER_SYSTEM_ENVIADO",
              "CREATE TABLE V$SESSION (SID NUMBER, \"SERIAL#\" NUMBER, USERNAME VARCHAR2(128), STATUS VARCHAR2(8), "
              "MACHINE VARCHAR2(64), PROGRAM VARCHAR2(64), LAST_CALL_ET NUMBER, TYPE VARCHAR2(10), SQL_ID VARCHAR2(13), "
              "SQL_CHILD_NUMBER NUMBER)",
              "CREATE TABLE V$SQL (SQL_ID VARCHAR2(13), CHILD_NUMBER NUMBER, SQL_FULLTEXT CLOB)",
              "INSERT INTO V$SESSION VALUES (7, 9, 'ANA', 'ACTIVE', 'pc1', 'sqlplus', 3, 'USER', 'x', 0)",
              "INSERT INTO V$SQL VALUES ('x', 0, 'UPDATE t SET a = 1')"})
            QCOMPARE(ejecutar(QString::fromLatin1(sql)), QStringList());
        lectura = leerUnaVez(lector);
        QCOMPARE(lectura.error, QString());
        QVERIFY(lectura.sinInstancias);
        QCOMPARE(lectura.sesiones.size(), size_t(1));
        // Without instances the key carries 0 in that place, and the cancel command below then
        // names only the SID and the serial.
        QCOMPARE(lectura.sesiones[0].clave(), QStringLiteral("7,9,@0"));
        QCOMPARE(lectura.sesiones[0].sentencia, QStringLiteral("UPDATE t SET a = 1"));
        QCOMPARE(enviarYEsperar(lector, SesionesServidor::Accion::CancelarSentencia, lectura.sesiones[0]), QString());
        QCOMPARE(columna(tc, QStringLiteral("SELECT TEXTO FROM ALTER_SYSTEM_ENVIADO")),
                 QStringLiteral("ALTER SYSTEM CANCEL SQL '7, 9'"));

        // Neither: the server's own message.
        QCOMPARE(ejecutar(QStringLiteral("DROP TABLE V$SESSION")), QStringList());
        lectura = leerUnaVez(lector);
        QVERIFY2(lectura.error.contains(QStringLiteral("V$SESSION")), qPrintable(lectura.error));
        // A view that is not there is an error of the query, not a sign that the connection is
        // gone; taking it for the latter would drop a working session.
        QVERIFY(!lectura.conexionPerdida);
    }

    // Cancels a running query and starts another at once, over and over. A break that arrived late
    // would hit the second statement and appear as its error.
    void cancelarNoAlcanzaALaSiguiente()
    {
        Programa p;
        QCOMPARE(conectar(QStringLiteral("ORCL"), QStringLiteral("scott"), QStringLiteral("tiger")), QString());
        // Repeated because the moment at which the cancel meets the statement differs from run to
        // run; the round number goes into both the query and the failure message.
        for (int ronda = 0; ronda < 20; ++ronda) {
            p.ventana->txtSQL()->setText(QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000000) SELECT i FROM n"));
            p.ventana->accion(QStringLiteral("actEjecutarSQL"))->trigger();
            // Waits for the first rows, so that the cancel reaches a statement already delivering
            // results and not one still waiting to start.
            QTRY_VERIFY(p.ventana->grid()->model()->rowCount() > 0);
            p.ventana->accion(QStringLiteral("actCancelar"))->trigger();
            QVERIFY(esperarLibre(10000));
            const QStringList errores = ejecutar(QStringLiteral("SELECT %1 AS ronda").arg(ronda));
            QVERIFY2(errores.isEmpty(), qPrintable(QStringLiteral("ronda %1: %2").arg(ronda).arg(errores.join(u'|'))));
        }
    }

    // A sheet of its own answers while the first one streams a long result, on a session
    // of its own; Esc on the first one stops only that one.
    void dosHojasALaVez()
    {
        Programa p;
        QCOMPARE(conectar(QStringLiteral("ORCL"), QStringLiteral("scott"), QStringLiteral("tiger")), QString());
        HojasSQL *hojas = p.ventana->hojas();
        // Taken before the second sheet is created, because from then on actual() no longer refers
        // to this one.
        HojaSQL *primera = hojas->actual();
        p.ventana->txtSQL()->setText(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000000) SELECT i FROM n"));
        p.ventana->accion(QStringLiteral("actEjecutarSQL"))->trigger();
        QTRY_VERIFY(p.ventana->grid()->model()->rowCount() > 0);
        // The new sheet becomes the current one, so the execute command below runs its text and
        // the grid checked afterwards is its own.
        HojaSQL *otra = hojas->nueva();
        otra->editor()->setText(QStringLiteral("SELECT 7 AS siete FROM dual"));
        p.ventana->accion(QStringLiteral("actEjecutarSQL"))->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!otra->ocupada(), 10000);
        QCOMPARE(p.ventana->grid()->model()->index(0, 0).data().toString(), QStringLiteral("7"));
        // The second answer is worth something only if the first query is still running; had it
        // ended, the two might simply have taken turns.
        QVERIFY(primera->ejecutando());
        // The cancel command acts on the current sheet, so the first one has to be brought to the
        // front before it is triggered.
        p.ventana->findChild<QTabWidget *>(QStringLiteral("tab"))->setCurrentIndex(0);
        p.ventana->accion(QStringLiteral("actCancelar"))->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!primera->ocupada(), 10000);
        // Cancelling stops the reading but keeps the rows that had already arrived.
        QVERIFY(p.ventana->grid()->model()->rowCount() > 0);
    }

    void cancelarConUnaPausa()
    {
        Programa p;
        QCOMPARE(conectar(QStringLiteral("ORCL"), QStringLiteral("scott"), QStringLiteral("tiger")), QString());
        // COUNT(*) gives its only row at the very end, so there are no fetched rows between which
        // a stop could be noticed. The cancel has to interrupt the server while it is still
        // working on the statement.
        p.ventana->txtSQL()->setText(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000000) SELECT COUNT(*) AS c FROM n"));
        p.ventana->accion(QStringLiteral("actEjecutarSQL"))->trigger();
        QTRY_VERIFY(md->ocupado());
        // The program counts as busy from the moment the work is handed over; the pause gives the
        // statement time to be really running in the server.
        QTest::qWait(200);
        p.ventana->accion(QStringLiteral("actCancelar"))->trigger();
        QVERIFY(esperarLibre(10000));
        // A cancel is reported in the panel as such, and the next statement must then run without
        // any error.
        QCOMPARE(p.ventana->panel(1), QStringLiteral("Sentencia cancelada"));
        QCOMPARE(ejecutar(QStringLiteral("SELECT 3 AS tres")), QStringList());
        QCOMPARE(p.ventana->grid()->model()->index(0, 0).data().toString(), QStringLiteral("3"));
    }

    // A query of one table reads each row's ROWID too, never shown: its rows are changed by
    // it, with the values bound, and what F9 was given is what the user sees.
    void edicionPorRowid()
    {
        Programa p;
        QCOMPARE(conectar(QStringLiteral("ORCL"), QStringLiteral("ana"), QStringLiteral("clave")), QString());
        QCOMPARE(ejecutar(QStringLiteral("DROP TABLE IF EXISTS ed_ora")), QStringList());
        QCOMPARE(ejecutar(QStringLiteral("CREATE TABLE ed_ora (id NUMBER, nombre VARCHAR2(20), notas LONG)")), QStringList());
        QCOMPARE(ejecutar(QStringLiteral("INSERT INTO ed_ora VALUES (1, 'uno', NULL), (2, 'dos', 'x'), (3, 'tres', NULL)")),
                 QStringList());
        // Asked for again at each use, so the checks always see the model the grid has after the
        // latest statement.
        const auto modelo = [&p] { return qobject_cast<QueryModel *>(p.ventana->grid()->model()); };
        // Whether the rows can be changed is settled some time after they appear. It is settled
        // once the model is either editable or has a reason for not being so; checking earlier
        // would read an undecided state.
        const auto decidido = [&] { return modelo()->editable() || !modelo()->whyNotEditable().isEmpty(); };
        QCOMPARE(ejecutar(QStringLiteral("SELECT id, nombre || 'x' FROM ed_ora")), QStringList());
        QTRY_VERIFY(decidido());
        // The second column is an expression with no table column behind it to write to, so the
        // result stays read-only and says why.
        QCOMPARE(modelo()->whyNotEditable(), EdicionRejilla::calculada());
        QCOMPARE(ejecutar(QStringLiteral("SELECT * FROM ed_ora ORDER BY id")), QStringList());
        QTRY_VERIFY(decidido());
        QVERIFY2(modelo()->editable(), qPrintable(modelo()->whyNotEditable()));
        // The ROWID is read as well, yet the model shows just the three columns of the table.
        QCOMPARE(modelo()->columnCount(), 3);
        QCOMPARE(p.ventana->txtSQLUltima()->text(), QStringLiteral("SELECT * FROM ed_ora ORDER BY id"));
        // The new name contains single quotes on purpose: as a bound value it must reach the table
        // unchanged.
        QVERIFY(modelo()->setData(modelo()->index(0, 1), QStringLiteral("UNO 'a'")));
        modelo()->setDeleted({1}, true);
        // Rows 0 to 2 are there, so the new one is number 3. The row marked for deletion keeps its
        // place until the changes are applied.
        QCOMPARE(modelo()->addRow(), 3);
        QVERIFY(modelo()->setData(modelo()->index(3, 0), QStringLiteral("4")));
        QVERIFY(modelo()->setData(modelo()->index(3, 1), QStringLiteral("cuatro")));
        QString vista;
        // The preview is modal, so its handler is set before the command is triggered. It keeps
        // the text for the later comparison and then accepts.
        Ayudas::alAbrirseModal([&vista](QWidget *w) {
            auto *d = qobject_cast<TformAplicarCambios *>(w);
            QVERIFY(d);
            vista = d->texto();
            d->ui->bAplicar->click();
        });
        Recolector cajas;
        p.ventana->accion(QStringLiteral("actAplicarCambios"))->trigger();
        // Both conditions are needed: the sheet must have finished applying and the connection
        // must be free before the model and the table are read.
        QTRY_VERIFY(!p.ventana->hojas()->actual()->edicion()->aplicando() && !md->ocupado());
        QCOMPARE(cajas.textos, QStringList());
        // One block per change, separated by blank lines. The UPDATE binds the new name, the ROWID
        // and the old name, so it finds the row only if nobody changed that value meanwhile. The
        // DELETE compares ID and NOMBRE but not NOTAS, as Oracle does not allow a LONG in a WHERE
        // condition. The INSERT names only the columns that were filled in. Quotes are doubled
        // just in the listing of values.
        QCOMPARE(vista.split(QStringLiteral("\n\n")),
                 (QStringList{QStringLiteral("UPDATE \"ED_ORA\" SET \"NOMBRE\" = :1 WHERE ROWID = :2 AND \"NOMBRE\" = :3\n"
                                             "-- 1 = 'UNO ''a'''\n-- 2 = '1'\n-- 3 = 'uno'"),
                              QStringLiteral("DELETE FROM \"ED_ORA\" WHERE ROWID = :1 AND \"ID\" = :2 AND \"NOMBRE\" = :3\n"
                                             "-- 1 = '2'\n-- 2 = '2'\n-- 3 = 'dos'"),
                              QStringLiteral("INSERT INTO \"ED_ORA\" (\"ID\", \"NOMBRE\") VALUES (:1, :2)\n-- 1 = '4'\n-- 2 = 'cuatro'")}));
        // Three rows, less the deleted one, plus the new one. With id 2 gone, the added row moves
        // from position 3 to 2.
        QCOMPARE(modelo()->rowCount(), 3);
        QCOMPARE(modelo()->index(0, 1).data().toString(), QStringLiteral("UNO 'a'"));
        QCOMPARE(modelo()->index(2, 1).data().toString(), QStringLiteral("cuatro"));
        // Read back from the table, so that the check covers what was stored and not only what the
        // model shows.
        QCOMPARE(ejecutar(QStringLiteral("SELECT id || '=' || nombre FROM ed_ora ORDER BY id")), QStringList());
        QStringList filas;
        for (int f = 0; f < modelo()->rowCount(); ++f)
            filas << modelo()->index(f, 0).data().toString();
        QCOMPARE(filas, (QStringList{"1=UNO 'a'", "3=tres", "4=cuatro"}));
    }

    void dialogoConServiciosYConexion()
    {
        // Removed before the program starts, so that no saved connection fills the dialog and the
        // choice seen below is the default one.
        QFile::remove(rutaFicheroIni());
        Programa p;
        Recolector errores;
        // A QPointer becomes null when the dialog is destroyed, which is how the test later learns
        // that the login went through and the dialog closed itself.
        QPointer<TformIncioSesion> d = abrirInicioSesion();
        QVERIFY(d->ui->opNativoOracle->isChecked());
        QStringList servicios;
        for (int i = 0; i < d->ui->txtServicio->count(); ++i)
            servicios << d->ui->txtServicio->itemText(i);
        // The box offers the same service names, in the same order, as the loader finds in the
        // first test.
        QCOMPARE(servicios, (QStringList{"ORCL", "VENTAS.EMPRESA", "VENTAS2"}));
        QCOMPARE(errores.textos, QStringList());
        // Typed as text and not picked from the list, since the box accepts names that are not in
        // it.
        d->ui->txtServicio->setEditText(QStringLiteral("ORCL"));
        escribir(d->ui->txtUsuario, QStringLiteral("scott"));
        escribir(d->ui->txtContrasena, QStringLiteral("tiger"));
        QTest::mouseClick(d->ui->bAceptar, Qt::LeftButton);
        QTRY_VERIFY(!d);
        QVERIFY(md->bdNativoOracle->connected());
        QCOMPARE(p.ventana->windowTitle(), QStringLiteral("Tarvenix Administración BD - [ORCL@scott]"));
    }
};

// Supplies main() with a QApplication and runs the slots of the class. The moc output is included
// after it because a class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(PruebaOracle)
#include "tst_oracle.moc"
