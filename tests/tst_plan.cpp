// Execution plans: one reader for the MySQL family's JSON (MariaDB, MySQL 5.7, 8.0 and
// 8.4's format 2) and MySQL's tree text, Oracle's PLAN_TABLE as a tree, and Ctrl+E on
// the real MariaDB: the very statement F9 sends, drawn as a tree.
#include "app/UnidadMenuPrincipal.h"
#include "app/UnidadPlan.h"
#include "comun/Ayudas.h"
#include "comun/Entorno.h"
#include "connection/ConexionBD.h"
#include "connection/UnidadModuloDatos.h"
#include "platform/db/Connection.h"
#include "platform/db/mysql/MySqlSession.h"
#include "platform/editor/SqlEditor.h"
#include "platform/grid/ResultGrid.h"
#include "query/Explicacion.h"
#include "query/Plan.h"
#include "ui_UnidadPlan.h"

#include <QAction>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QScopeGuard>

namespace {

// A negative figure means the plan gave none and prints as nothing, whereas 0 prints as "0". Ten
// significant digits keep 1666.5 or 90000 as they are, without trailing zeros or an exponent.
QString cifra(double v)
{
    return v < 0 ? QString() : QString::number(v, 'g', 10);
}

// One line per node, indented by depth: operation | object | access | key | rows | cost.
void aplanar(const std::vector<NodoPlan> &nodos, QStringList &lineas, int nivel = 0)
{
    // A node comes before its children and siblings keep their order, so comparing the lines
    // checks the shape of the tree as well as its contents.
    for (const NodoPlan &n : nodos) {
        lineas << QString(nivel * 2, u' ')
                      + QStringList{n.operacion, n.objeto, n.acceso, n.clave, cifra(n.filas), cifra(n.coste)}.join(
                          QStringLiteral(" | "));
        aplanar(n.hijos, lineas, nivel + 1);
    }
}

// Starts the walk at the roots with depth 0; a plan with several roots gives several lines without
// indentation.
QStringList aplanar(const Plan &plan)
{
    QStringList lineas;
    aplanar(plan.raices, lineas);
    return lineas;
}

// Looks the window up by object name on every call and gives null while there is none, so a test
// has to make sure a plan was asked for before using the result.
TformPlan *ventanaPlan()
{
    return formMenuPrincipal->findChild<TformPlan *>(QStringLiteral("formPlan"));
}

// Ctrl+E (or Ctrl+Mayús+E) with the caret where it stands; waits for the plan or the
// failure. The boxes shown meanwhile, closed as they come.
QStringList explicar(bool ejecutando = false)
{
    // Must exist before the action is triggered, since it picks up the boxes that appear during
    // its lifetime.
    Recolector cajas;
    formMenuPrincipal->accion(ejecutando ? QStringLiteral("actExplicarEjecutando") : QStringLiteral("actExplicar"))
        ->trigger();
    // A timeout is reported as if it were the text of a box. Callers compare the list with what
    // they expect, so it fails them with a readable reason.
    if (!esperarLibre(60000))
        return {QStringLiteral("el plan no terminó")};
    // Lets events that are still queued run before the texts are taken.
    QTest::qWait(20);
    return cajas.textos;
}

// The rows of the plan window's tree: operation | object | access | key, and whether
// the row stands out as costly.
QStringList filasDelArbol(QStringList *caras = nullptr, QStringList *reales = nullptr)
{
    QStringList filas;
    // The iterator goes through nested items too, depth first, so the list follows the tree from
    // top to bottom without its indentation.
    for (QTreeWidgetItemIterator it(ventanaPlan()->ui->arbol); *it; ++it) {
        const QString fila = QStringList{(*it)->text(0), (*it)->text(1), (*it)->text(2), (*it)->text(3)}.join(u'|');
        filas << fila;
        // This must be exactly the background the plan window gives a costly row. If the tint
        // changes there and not here, no row is ever found costly.
        if (caras && (*it)->background(0).color() == QColor(255, 199, 199))
            *caras << fila;
        // A row counts as measured when column 6 has text, which separates an executed plan from
        // an estimated one.
        if (reales && !(*it)->text(6).isEmpty())
            *reales << fila;
    }
    return filas;
}

} // namespace

// The reader tests feed JSON, tree text or Oracle rows to leerPlanJson, leerPlanArbol and
// leerPlanOracle and need no server. The others build a Programa, connect it, put a statement in
// the editor and trigger the menu action, then inspect the plan window. Where the effect on the
// server matters, a second session from sesionDirecta() looks at it independently of the program.
// prepararTablas() has to run before a statement that uses plan_a or plan_b.
class PruebaPlan : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before any test builds a Programa.
    void initTestCase() { prepararAplicacion(*qApp); }

    void planesJsonDeMySQL_data()
    {
        QTest::addColumn<QString>("fichero");
        QTest::addColumn<QStringList>("arbol");
        // Operations that come without figures, such as the join here, end in empty cells. The
        // child order is the join order: pedidos is read in full and clientes is then looked up by
        // its primary key.
        QTest::newRow("5.7: join ordenado con tabla temporal")
            << "mysql57.json"
            << QStringList{"Consulta #1 |  |  |  |  | 3.4",
                           "  Ordenar (filesort) con tabla temporal |  |  |  |  | 2",
                           "    Bucle anidado (join) |  |  |  |  | ",
                           "      Recorrido completo | pedidos | ALL |  | 2000 | 1.4",
                           "      Búsqueda por clave única | clientes | eq_ref | PRIMARY | 1 | 2.8"};
        // The dependent subquery hangs below the table it depends on, under a "Subconsultas" node
        // that groups and has no figures of its own.
        QTest::newRow("8.0: rango con subconsulta dependiente")
            << "mysql80.json"
            << QStringList{"Consulta #1 |  |  |  |  | 12.76",
                           "  Rango de índice | c | range | idx_pais | 25 | 12.76",
                           "    Subconsultas |  |  |  |  | ",
                           "      Consulta #2 |  |  |  |  | 0.55",
                           "        Búsqueda por índice | p | ref | idx_cliente | 3 | 0.55"};
        // In format 2 the operation is the server's own English sentence, kept as it comes, while
        // table, access and key fill their own columns.
        QTest::newRow("8.4: formato 2")
            << "mysql84.json"
            << QStringList{"Nested loop inner join |  | join |  | 1666.5 | 1085.9",
                           "  Filter: (t1.a > 10) |  | filter |  | 1666.5 | 502.75",
                           "    Table scan on t1 | t1 | table |  | 5000 | 502.75",
                           "  Single-row index lookup on t2 using PRIMARY (id = t1.b) | t2 | index | PRIMARY | 1 | 0.25"};
    }
    void planesJsonDeMySQL()
    {
        QFETCH(QString, fichero);
        QFETCH(QStringList, arbol);
        QString error;
        const Plan plan = leerPlanJson(Ayudas::leerBytes(QStringLiteral(TARVENIX_FIXTURES "/planes/") + fichero), &error);
        // Checked before the tree, so that a fixture that cannot be read shows the reader's reason
        // and not a puzzling difference in lines.
        QCOMPARE(error, QString());
        QCOMPARE(aplanar(plan), arbol);
    }

    // What the reader does not know is kept as text; a full scan of a large table
    // stands out; a broken plan says why.
    void loDesconocidoSeGuarda()
    {
        QString error;
        // Estimates and measurements sit side by side here: "rows" is what the server expected,
        // and the members starting with "r_" are what it found.
        const Plan plan = leerPlanJson(
            R"({"query_block": {"select_id": 1, "nuevo_miembro": {"x": 1},
                "table": {"table_name": "t", "access_type": "ALL", "rows": 50000, "r_rows": 49000, "r_loops": 1,
                          "r_total_time_ms": 12.5, "attached_condition": "t.a = 1"}}})",
            &error);
        QCOMPARE(error, QString());
        QCOMPARE(plan.raices.size(), size_t(1));
        // An unknown member is kept under its name as compact JSON, so the blanks of the input are
        // gone: {"x": 1} becomes {"x":1}.
        QVERIFY(plan.raices[0].otros.contains(QStringLiteral("nuevo_miembro: {\"x\":1}")));
        const NodoPlan &tabla = plan.raices[0].hijos.at(0);
        // A full scan (ALL) with 50000 estimated rows is what makes the node costly.
        QCOMPARE(tabla.peso(), NodoPlan::Peso::Caro);
        QCOMPARE(tabla.filasReales, 49000.0);
        QCOMPARE(tabla.tiempoMs, 12.5);
        QVERIFY(tabla.otros.contains(QStringLiteral("attached_condition: t.a = 1")));
        // The text breaks off after the colon. The call must return a plan without roots and fill
        // error, which was still empty until now.
        QVERIFY(leerPlanJson("{\"query_block\": ", &error).raices.empty());
        QVERIFY(!error.isEmpty());
    }

    // MySQL's EXPLAIN ANALYZE: nested by indentation, with the measured figures.
    void arbolDeTextoDeMySQL()
    {
        // Four blanks of indentation make one level. The filter and the index lookup are therefore
        // both children of the join, and the table scan is a child of the filter.
        const Plan plan = leerPlanArbol(QStringLiteral(
            "-> Nested loop inner join  (cost=4.70 rows=10) (actual time=0.048..0.100 rows=10 loops=1)\n"
            "    -> Filter: (t1.b is not null)  (cost=1.25 rows=10) (actual time=0.030..0.040 rows=10 loops=1)\n"
            "        -> Table scan on t1  (cost=1.25 rows=10) (actual time=0.028..0.036 rows=10 loops=1)\n"
            "    -> Single-row index lookup on t2 using PRIMARY (id=t1.b)  (cost=0.26 rows=1) (actual time=0.005..0.005 rows=1 loops=10)\n"));
        // The text names no access type, so that column stays empty. The table is what follows
        // "on" and the key what follows "using".
        QCOMPARE(aplanar(plan), (QStringList{"Nested loop inner join |  |  |  | 10 | 4.7",
                                             "  Filter: (t1.b is not null) |  |  |  | 10 | 1.25",
                                             "    Table scan on t1 | t1 |  |  | 10 | 1.25",
                                             "  Single-row index lookup on t2 using PRIMARY (id=t1.b) | t2 |  | PRIMARY | 1 | 0.26"}));
        const NodoPlan &busqueda = plan.raices[0].hijos[1];
        QCOMPARE(busqueda.bucles, 10.0);
        // The time stays per loop, as the server prints it: 0.005 ms, not 0.05 ms for the 10 loops
        // together.
        QCOMPARE(busqueda.tiempoMs, 0.005);
    }

    // PLAN_TABLE's rows in any order; a parent missing from the table makes a root, and
    // ids that loop never hang the reader.
    void filasDeOracle()
    {
        // The last two figures of a row are cost and then rows, the reverse of the order in which
        // aplanar prints them. Row 2 comes before its parent 1, row 7 names a parent 9 that is not
        // there, and row 8 is its own parent.
        const std::vector<FilaPlanOracle> filas{
            {2, 1, "TABLE ACCESS", "FULL", "PEDIDOS", 40, 90000},
            {0, -1, "SELECT STATEMENT", "", "", 60, 100},
            {1, 0, "HASH JOIN", "", "", 60, 100},
            {3, 1, "INDEX", "RANGE SCAN", "PK_CLIENTES", 2, 10},
            {7, 9, "TABLE ACCESS", "BY INDEX ROWID", "HUERFANA", 1, 1},
            {8, 8, "VIEW", "", "BUCLE", -1, -1},
        };
        const Plan plan = leerPlanOracle(filas);
        // HUERFANA ends up as a second root. The row that points at itself can be reached from no
        // root, so BUCLE is absent from the tree.
        QCOMPARE(aplanar(plan), (QStringList{"SELECT STATEMENT |  |  |  | 100 | 60",
                                             "  HASH JOIN |  |  |  | 100 | 60",
                                             "    TABLE ACCESS FULL | PEDIDOS | FULL |  | 90000 | 40",
                                             "    INDEX RANGE SCAN | PK_CLIENTES | RANGE SCAN |  | 10 | 2",
                                             "TABLE ACCESS BY INDEX ROWID | HUERFANA | BY INDEX ROWID |  | 1 | 1"}));
        // The rule is the same as for JSON: a full scan of many rows, here 90000, is costly.
        QCOMPARE(plan.raices[0].hijos[0].hijos[0].peso(), NodoPlan::Peso::Caro);
    }

    // A plan that would run a second statement is refused before anything is sent.
    void variasSentenciasNoSeExplican_data()
    {
        QTest::addColumn<QString>("bloque");
        QTest::addColumn<bool>("varias");
        QTest::newRow("una") << "SELECT 1" << false;
        QTest::newRow("una con punto y coma") << "SELECT 1;" << false;
        // What follows the semicolon is just a comment, so there is no second statement to run.
        QTest::newRow("punto y coma y comentario") << "SELECT 1; -- fin" << false;
        // A semicolon inside quotes separates nothing.
        QTest::newRow("punto y coma en un texto") << "SELECT 'a;b' FROM t" << false;
        QTest::newRow("dos") << "SELECT 1; DROP TABLE t" << true;
        QTest::newRow("dos en líneas") << "SELECT 1;\nDELETE FROM t" << true;
    }
    void variasSentenciasNoSeExplican()
    {
        QFETCH(QString, bloque);
        QFETCH(bool, varias);
        QCOMPARE(Explicacion::variasSentencias(bloque, true), varias);
    }

    // "esperadas" lists rows that must appear, not the whole tree, so the server may add others.
    // "cara" tells whether at least one row stands out as costly.
    void planesDeMariaDB_data()
    {
        QTest::addColumn<QString>("sentencia");
        QTest::addColumn<QStringList>("esperadas");
        QTest::addColumn<bool>("cara");
        // Column c has no index, so finding the value 5 means reading all 3000 rows of plan_a.
        QTest::newRow("recorrido completo") << "SELECT * FROM plan_a WHERE c = 5"
                                            << QStringList{"Recorrido completo|plan_a|ALL|"} << true;
        QTest::newRow("rango de índice") << "SELECT * FROM plan_a WHERE id BETWEEN 10 AND 20"
                                         << QStringList{"Rango de índice|plan_a|range|PRIMARY"} << false;
        QTest::newRow("join con tabla temporal y filesort")
            << "SELECT a.c, COUNT(*) AS n FROM plan_a a JOIN plan_b b ON b.a_id = a.id GROUP BY a.c ORDER BY n"
            << QStringList{"Ordenar (filesort)|||", "Tabla temporal|||"} << true;
        // The lookup relies on the key over a_id that prepararTablas() gives plan_b; without that
        // key this row of the tree would not exist.
        QTest::newRow("subconsulta") << "SELECT id, (SELECT MAX(b.id) FROM plan_b b WHERE b.a_id = a.id) AS m FROM plan_a a"
                                     << QStringList{"Subconsultas|||", "Búsqueda por índice|b|ref|a_id"} << false;
    }
    void planesDeMariaDB()
    {
        QFETCH(QString, sentencia);
        QFETCH(QStringList, esperadas);
        QFETCH(bool, cara);
        Programa p;
        // The connection helper returns an error text, so an empty string means connected.
        QCOMPARE(conectarMySqlDePruebas(), QString());
        prepararTablas();
        p.ventana->txtSQL()->setText(sentencia);
        QCOMPARE(explicar(), QStringList());
        QVERIFY(ventanaPlan() && ventanaPlan()->isVisible());
        // The window shows the statement as it was typed, without the EXPLAIN put in front to get
        // the plan.
        QCOMPARE(ventanaPlan()->ui->txtSentencia->toPlainText(), sentencia);
        QStringList caras;
        const QStringList filas = filasDelArbol(&caras);
        for (const QString &esperada : esperadas)
            QVERIFY2(filas.contains(esperada), qPrintable(filas.join(u'\n')));
        QCOMPARE(!caras.isEmpty(), cara);
        QVERIFY(ventanaPlan()->ui->txtTexto->toPlainText().contains(QLatin1String("query_block")));
        // The grid keeps the result it had: the plan is not a statement of the sheet.
        QVERIFY(ventanaPlan()->ui->lblEstado->text().endsWith(QLatin1String("operaciones")));
    }

    // Measured for real: the rows the server read; a statement that changes data is
    // asked about first and, refused, nothing is sent.
    void explicarEjecutando()
    {
        Programa p;
        QCOMPARE(conectarMySqlDePruebas(), QString());
        prepararTablas();
        // c holds seq % 50, so the condition is true for every row and the server still has to
        // read the whole table.
        p.ventana->txtSQL()->setText(QStringLiteral("SELECT * FROM plan_a WHERE c < 100"));
        QCOMPARE(explicar(true), QStringList());
        QStringList reales;
        filasDelArbol(nullptr, &reales);
        QVERIFY2(reales.contains(QStringLiteral("Recorrido completo|plan_a|ALL|")), qPrintable(reales.join(u'\n')));

        // A session apart from the program's: its counts show what is really in the table,
        // whatever state the program's connection is in.
        auto directa = sesionDirecta();
        const QString antes = consultarDirecto(*directa, QStringLiteral("SELECT COUNT(*) FROM plan_b"));
        // plan_b has ids from 1 to 6000, so a DELETE that did run would leave 10 rows and the
        // comparison of counts would catch it.
        p.ventana->txtSQL()->setText(QStringLiteral("DELETE FROM plan_b WHERE id > 10"));
        QString pregunta;
        // Armed before the trigger, because the question opens while the action runs and has to be
        // answered for the test to go on. The lambda fills pregunta by reference, and the check
        // after the trigger reads it.
        Ayudas::alAbrirseModal([&pregunta](QWidget *m) {
            auto *caja = qobject_cast<QMessageBox *>(m);
            pregunta = caja->text();
            caja->button(QMessageBox::No)->click();
        });
        formMenuPrincipal->accion(QStringLiteral("actExplicarEjecutando"))->trigger();
        QVERIFY(pregunta.contains(QLatin1String("ejecuta la sentencia")));
        QVERIFY(esperarLibre());
        QCOMPARE(consultarDirecto(*directa, QStringLiteral("SELECT COUNT(*) FROM plan_b")), antes);
        // The window still shows the earlier SELECT: the refused statement did not replace the
        // last plan.
        QCOMPARE(ventanaPlan()->ui->txtSentencia->toPlainText(), QStringLiteral("SELECT * FROM plan_a WHERE c < 100"));
    }

    // What the server cannot explain (DDL, a syntax error) gets its message, and nothing
    // runs.
    void loQueNoSeExplica_data()
    {
        QTest::addColumn<QString>("sentencia");
        QTest::newRow("DDL") << "CREATE TABLE plan_nueva (id INT)";
        QTest::newRow("error de sintaxis") << "SELEC * FROM plan_a";
    }
    void loQueNoSeExplica()
    {
        QFETCH(QString, sentencia);
        Programa p;
        QCOMPARE(conectarMySqlDePruebas(), QString());
        auto directa = sesionDirecta();
        // Clears what an earlier run may have left; otherwise the count of 0 at the end would
        // prove nothing.
        sql(*directa, QStringLiteral("DROP TABLE IF EXISTS plan_nueva"));
        p.ventana->txtSQL()->setText(sentencia);
        // The server's message goes to the window's status label and not to a box, so no box is
        // expected.
        QCOMPARE(explicar(), QStringList());
        QVERIFY2(ventanaPlan()->ui->lblEstado->text().contains(QLatin1String("SQL syntax")),
                 qPrintable(ventanaPlan()->ui->lblEstado->text()));
        // A failed request leaves an empty tree, so no old plan can be taken for the answer.
        QCOMPARE(ventanaPlan()->ui->arbol->topLevelItemCount(), 0);
        QCOMPARE(consultarDirecto(*directa, QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE "
                                                           "TABLE_NAME = 'plan_nueva'")),
                 QStringLiteral("0"));
    }

    // Through ODBC a server of the MySQL family is explained as MySQL; another driver
    // gets a sentence.
    void porOdbc_data()
    {
        // An empty "caja" means that a plan is expected; any other text is the box that must
        // appear in its place.
        QTest::addColumn<QString>("origen");
        QTest::addColumn<QString>("caja");
        QTest::newRow("MariaDB") << "TARVENIX_ODBC_MARIADB" << QString();
        QTest::newRow("SQLite") << "TARVENIX_ODBC_SQLITE"
                                << "El plan de ejecución no está disponible para este controlador.";
    }
    void porOdbc()
    {
        QFETCH(QString, origen);
        QFETCH(QString, caja);
        Programa p;
        // The temporary byte array lives until the end of the full expression, so the pointer
        // stays valid throughout the call.
        QCOMPARE(conectarOdbcDePruebas(origen.toLatin1().constData()), QString());
        p.ventana->txtSQL()->setText(QStringLiteral("SELECT 1 AS uno"));
        QCOMPARE(explicar(), caja.isEmpty() ? QStringList() : QStringList{caja});
        // The window is consulted just when a plan was expected, since after a refusal there may
        // be no window to find.
        if (caja.isEmpty())
            QCOMPARE(ventanaPlan()->ui->arbol->topLevelItem(0)->text(0), QStringLiteral("Consulta #1"));
    }

    // Measuring a statement that runs for minutes stops at Esc, as F9 does.
    void explicarEjecutandoSeCancela()
    {
        Programa p;
        QCOMPARE(conectarMySqlDePruebas(), QString());
        p.ventana->txtSQL()->setText(QStringLiteral("SELECT SLEEP(60) AS s"));
        // Triggered directly and not through explicar(), which would wait for the statement to
        // finish and leave no moment to cancel it.
        formMenuPrincipal->accion(QStringLiteral("actExplicarEjecutando"))->trigger();
        QTRY_VERIFY(md->ocupado());
        // Gives the statement time to reach the server, so that the cancel meets one that is
        // running.
        QTest::qWait(300);
        QElapsedTimer reloj;
        reloj.start();
        formMenuPrincipal->accion(QStringLiteral("actCancelar"))->trigger();
        QVERIFY(esperarLibre(10000));
        // The statement sleeps for 60 seconds, so ending in under 5 can come from the cancel alone
        // and not from the sleep running out.
        QVERIFY2(reloj.elapsed() < 5000, qPrintable(QString::number(reloj.elapsed())));
        QCOMPARE(ventanaPlan()->ui->lblEstado->text(), QStringLiteral("Plan cancelado."));
        // The connection has to remain usable after the cancel: an ordinary statement runs without
        // a box and its 42 arrives in the grid.
        QCOMPARE(ejecutar(QStringLiteral("SELECT 41 + 1 AS r")), QStringList());
        QCOMPARE(p.ventana->grid()->model()->index(0, 0).data().toString(), QStringLiteral("42"));
    }

    // Wherever the caret stands, Ctrl+E asks the plan of exactly what F9 sends (the
    // server's general log shows both), or says the same as F9 and sends nothing.
    void mismaSentenciaQueF9_data()
    {
        QTest::addColumn<int>("linea");
        QTest::addColumn<int>("columna");
        QTest::newRow("inicio del bloque") << 0 << 0;
        QTest::newRow("mitad") << 1 << 3;
        QTest::newRow("final tras el punto y coma") << 1 << 15;
        QTest::newRow("entre bloques") << 2 << 0;
        QTest::newRow("en un comentario") << 3 << 5;
        QTest::newRow("en un texto") << 4 << 10;
        QTest::newRow("último bloque sin salto") << 7 << 4;
    }
    void mismaSentenciaQueF9()
    {
        QFETCH(int, linea);
        QFETCH(int, columna);
        Programa p;
        QCOMPARE(conectarMySqlDePruebas(), QString());
        prepararTablas();
        auto directa = sesionDirecta();
        sql(*directa, QStringLiteral("SET GLOBAL log_output = 'TABLE'"));
        sql(*directa, QStringLiteral("SET GLOBAL general_log = 1"));
        // Switches the log off even when a check fails and leaves the test early. It is declared
        // after directa, so it runs while that session is still open.
        const auto apagar = qScopeGuard([&] { sql(*directa, QStringLiteral("SET GLOBAL general_log = 0")); });
        SqlEditor *editor = p.ventana->txtSQL();
        editor->setText(QStringLiteral("SELECT id\n  FROM plan_a;\n\n-- los de 'a;b'\nSELECT 'a;b' AS t, id FROM plan_b\n"
                                       "WHERE id < 3\n\nSELECT\n  2 AS dos"));
        // The log records every session. The program's server id picks out its own statements and
        // leaves out those sent through directa.
        const QString hilo = md->actual()->conexion()->serverId();
        // Emptied after connecting, so the statements of the connection itself are not in the
        // comparison.
        sql(*directa, QStringLiteral("TRUNCATE TABLE mysql.general_log"));
        editor->setCursorPosition(linea, columna);
        Recolector cajasF9;
        formMenuPrincipal->accion(QStringLiteral("actEjecutarSQL"))->trigger();
        QVERIFY(esperarLibre());
        QTest::qWait(20);
        // Set again because running the statement may have moved the caret, and both actions must
        // start from the same place.
        editor->setCursorPosition(linea, columna);
        const QStringList cajasPlan = explicar();
        QCOMPARE(cajasPlan, cajasF9.textos);
        const QStringList enviadas = filasDirecto(
            *directa, QStringLiteral("SELECT argument FROM mysql.general_log WHERE thread_id = %1 AND command_type = "
                                     "'Query' ORDER BY event_time")
                          .arg(hilo));
        QStringList deF9, dePlan;
        for (const QString &s : enviadas) {
            // The prefix is 20 characters long, blank included, so mid(20) leaves the bare
            // statement to compare with the one F9 sent.
            if (s.startsWith(QLatin1String("EXPLAIN FORMAT=JSON ")))
                dePlan << s.mid(20).trimmed();
            else if (s != QLatin1String("SELECT VERSION()"))
                deF9 << s.trimmed();
        }
        QCOMPARE(dePlan, deF9);
        // F9 either sends something or shows a box. This also keeps two empty lists from passing
        // as equal when no box explained why nothing was sent.
        QCOMPARE(deF9.isEmpty(), !cajasF9.textos.isEmpty());
    }

private:
    // Safe to repeat before every test: the tables are created if missing and filled while plan_a
    // is empty, so later tests reuse the same rows.
    static void prepararTablas()
    {
        auto s = sesionDirecta();
        sql(*s, QStringLiteral("CREATE TABLE IF NOT EXISTS plan_a (id INT PRIMARY KEY, c INT, d VARCHAR(20))"));
        sql(*s, QStringLiteral("CREATE TABLE IF NOT EXISTS plan_b (id INT PRIMARY KEY, a_id INT, KEY (a_id))"));
        if (consultarDirecto(*s, QStringLiteral("SELECT COUNT(*) FROM plan_a")) == QLatin1String("0")) {
            // seq_1_to_3000 is a virtual table of MariaDB's sequence engine, so filling the tables
            // needs a MariaDB server. Each of the 50 values of c ends up in 60 rows.
            sql(*s, QStringLiteral("INSERT INTO plan_a SELECT seq, seq % 50, CONCAT('d', seq) FROM seq_1_to_3000"));
            // a_id runs from 1 to 3000 and each value occurs twice: seq 1 and seq 3001 both give
            // 2. Every row of plan_a therefore has two partners in the join.
            sql(*s, QStringLiteral("INSERT INTO plan_b SELECT seq, seq % 3000 + 1 FROM seq_1_to_6000"));
            // Refreshes the statistics after the bulk insert, because the optimizer chooses the
            // plans checked here by its row estimates.
            sql(*s, QStringLiteral("ANALYZE TABLE plan_a, plan_b"));
        }
    }
};

// These tests open real windows, so they need a full application object, the one initTestCase()
// receives through qApp.
QTEST_MAIN(PruebaPlan)
#include "tst_plan.moc"
