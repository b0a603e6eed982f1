// "Ejecutar SQL", the grid and the memo viewer against MariaDB (native and ODBC) and SQLite (ODBC):
// statements run on the connection's worker while the window goes on working.
#include "comun/Ayudas.h"
#include "comun/Entorno.h"

#include "platform/Error.h"
#include "platform/db/Query.h"
#include "platform/db/QueryModel.h"
#include "platform/db/mysql/MySqlConnection.h"
#include "platform/db/mysql/MySqlQuery.h"
#include "platform/db/odbc/OdbcConnection.h"
#include "platform/db/odbc/OdbcQuery.h"
#include "platform/editor/SqlEditor.h"
#include "platform/grid/ResultGrid.h"
#include "query/BotonMemoDelegate.h"
#include "query/Ejecucion.h"
#include "query/UnidadMostrarMemo.h"
#include "query/VisorTexto.h"

#include <QAction>
#include <QClipboard>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>

namespace {

enum class Tipo { MySQL, ODBCMariaDB, ODBCSQLite, ODBCPostgreSQL };

QString conectar(Tipo tipo)
{
    conexionActual = {};
    conexionActual.usuario = Ayudas::servicio("TARVENIX_MYSQL_USER");
    if (tipo == Tipo::MySQL) {
        conexionActual.tipoBD = QStringLiteral("MySQL");
        return conectarMySqlDePruebas();
    }
    conexionActual.conexionODBC = true;
    conexionActual.odbc = Ayudas::servicio(tipo == Tipo::ODBCMariaDB    ? "TARVENIX_ODBC_MARIADB"
                                           : tipo == Tipo::ODBCPostgreSQL ? "TARVENIX_ODBC_PG"
                                                                          : "TARVENIX_ODBC_SQLITE");
    return esperarConexion(
        [] { md->conectarODBC(conexionActual.odbc, conexionActual.usuario, Ayudas::servicio("TARVENIX_MYSQL_PASSWORD")); });
}


// Presses F9 on a statement and returns at once, while it still runs.
void lanzar(const QString &texto)
{
    formMenuPrincipal->txtSQL()->setText(texto);
    formMenuPrincipal->accion(QStringLiteral("actEjecutarSQL"))->trigger();
}

QAbstractItemModel *rejilla()
{
    return formMenuPrincipal->grid()->model();
}

QStringList titulos()
{
    QStringList t;
    for (int c = 0; c < rejilla()->columnCount(); ++c)
        t << rejilla()->headerData(c, Qt::Horizontal).toString();
    return t;
}

QStringList fila(int r)
{
    QStringList t;
    for (int c = 0; c < rejilla()->columnCount(); ++c)
        t << rejilla()->index(r, c).data(Qt::EditRole).toString();
    return t;
}

QStringList contar()
{
    Recolector cajas;
    formMenuPrincipal->accion(QStringLiteral("actNumeroRegistros"))->trigger();
    // The count waits for the whole result, which takes a while under the sanitizers.
    (void)QTest::qWaitFor([&] { return !cajas.textos.isEmpty(); }, 60000);
    return cajas.textos;
}

const char *const kCrear =
    "DROP TABLE IF EXISTS prueba_ejec;\n"
    "CREATE TABLE prueba_ejec (id INT, nombre VARCHAR(20), nota TEXT, descripcion TEXT);\n"
    "INSERT INTO prueba_ejec VALUES (1, 'uno', 'texto largo\nen dos líneas', NULL), (2, NULL, NULL, 'año'), (3, 'tres', 'x', 'y')";

} // namespace

class PruebaEjecucion : public QObject
{
    Q_OBJECT

    void prepararTabla()
    {
        for (const QString &s : QString::fromUtf8(kCrear).split(QStringLiteral(";\n")))
            QCOMPARE(esperar(md->marcadas().constFirst()->tabla(), false, s), QString());
    }

private slots:
    void initTestCase() { prepararAplicacion(*qApp); }
    void init() { QFile::remove(TformMenuPrincipal::rutaUltimaSQL()); }

    // Counts in the panels and boxes carry a dot every three digits.
    void cuentasConPuntos_data()
    {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("texto");
        QTest::newRow("cero") << qint64(0) << "0";
        QTest::newRow("tres cifras") << qint64(999) << "999";
        QTest::newRow("mil") << qint64(1000) << "1.000";
        QTest::newRow("millones") << qint64(12'345'678) << "12.345.678";
        QTest::newRow("negativo") << qint64(-1) << "-1";
        QTest::newRow("negativo con miles") << qint64(-123'456) << "-123.456";
        QTest::newRow("enorme") << qint64(9'000'000'000) << "9.000.000.000";
    }
    void cuentasConPuntos()
    {
        QFETCH(qint64, n);
        QFETCH(QString, texto);
        QCOMPARE(Ejecucion::numero(n), texto);
        if (n >= 0)
            QCOMPARE(cuentaTras(QStringLiteral("tras ") + texto + QStringLiteral(" registros"), QStringLiteral("tras ")),
                     std::optional<qint64>(n));
    }

    void mensajesSinConexion()
    {
        Programa p;
        QCOMPARE(ejecutar(QString()), QStringList{QStringLiteral("Debe conectarse a la BD.")});
        QCOMPARE(ejecutar(QStringLiteral("SELECT 1")), QStringList{QStringLiteral("Debe conectarse a la BD.")});
        QCOMPARE(conectar(Tipo::MySQL), QString());
        p.ventana->accion(QStringLiteral("actDesconectar"))->trigger();
        QCOMPARE(ejecutar(QStringLiteral("SELECT 1")), QStringList{QStringLiteral("Debe conectarse a la BD.")});
    }

    void mensajesDelEditor()
    {
        Programa p;
        QCOMPARE(conectar(Tipo::MySQL), QString());
        p.ventana->ponerPanel(1, QStringLiteral("antes"));
        QCOMPARE(ejecutar(QString()), QStringList{QStringLiteral("Debe introducir una consulta SQL.")});
        QCOMPARE(ejecutar(QStringLiteral("SELECT 1\r\n"), 1), QStringList{QStringLiteral("Sitúe el cursor en una sentencia SQL válida.")});
        QCOMPARE(ejecutar(QStringLiteral("A\r\n\r\n\r\nB"), 2),
                 QStringList{QStringLiteral("Debe introducir una consulta SQL o situar el cursor en una existente.")});
        QCOMPARE(p.ventana->panel(1), QStringLiteral("antes"));
        QCOMPARE(p.ventana->txtSQLUltima()->plainText(), QString());
    }

    void consultaYActualizacion_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::newRow("mysql nativo") << int(Tipo::MySQL);
        QTest::newRow("odbc mariadb") << int(Tipo::ODBCMariaDB);
        QTest::newRow("odbc sqlite") << int(Tipo::ODBCSQLite);
        QTest::newRow("odbc postgresql") << int(Tipo::ODBCPostgreSQL);
    }
    void consultaYActualizacion()
    {
        QFETCH(int, tipo);
        Programa p;
        QCOMPARE(conectar(Tipo(tipo)), QString());
        prepararTabla();

        QCOMPARE(ejecutar(QStringLiteral("UPDATE prueba_ejec SET id = id + 10\nWHERE id < 3")), QStringList());
        QCOMPARE(p.ventana->panel(1), QStringLiteral("Registros afectados: 2"));
        QCOMPARE(rejilla()->columnCount(), 0);

        QCOMPARE(ejecutar(QStringLiteral("-- otra\n\nSELECT id, nombre, nota, descripcion\nFROM prueba_ejec ORDER BY id\n\nDELETE FROM x"), 3),
                 QStringList());
        QCOMPARE(p.ventana->panel(1), QString());
        QCOMPARE(p.ventana->txtSQLUltima()->plainText(),
                 QStringLiteral("SELECT id, nombre, nota, descripcion\nFROM prueba_ejec ORDER BY id\n"));
        QCOMPARE(titulos(), (QStringList{"id", "nombre", "nota", "descripcion"}));
        QCOMPARE(rejilla()->rowCount(), 3);
        QCOMPARE(fila(0), (QStringList{"3", "tres", "x", "y"}));
        QCOMPARE(fila(1), (QStringList{"11", "uno", "texto largo\nen dos líneas", ""}));
        QCOMPARE(fila(2), (QStringList{"12", "", "", "año"}));
        // The grid shows a cell on one line.
        QCOMPARE(rejilla()->index(1, 2).data().toString(), QStringLiteral("texto largo en dos líneas"));
        auto *modelo = qobject_cast<QueryModel *>(rejilla());
        QVERIFY(!modelo->isMemoColumn(0));
        QVERIFY(!modelo->isMemoColumn(1));
        QVERIFY(modelo->isMemoColumn(2));
        QVERIFY(modelo->isMemoColumn(3));

        // The count is what the driver says; the SQLite driver says 0 of any result, and
        // then the rows read are the count.
        QCOMPARE(contar(), QStringList{QStringLiteral("Número de registros: 3")});
    }

    // A statement opened though it returns no rows has run once and says how many rows it changed.
    void enviadasDelOtroModo_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::newRow("mysql nativo") << int(Tipo::MySQL);
        QTest::newRow("odbc mariadb") << int(Tipo::ODBCMariaDB);
        QTest::newRow("odbc sqlite") << int(Tipo::ODBCSQLite);
    }
    void enviadasDelOtroModo()
    {
        QFETCH(int, tipo);
        Programa p;
        QCOMPARE(conectar(Tipo(tipo)), QString());
        prepararTabla();
        QCOMPARE(ejecutar(QStringLiteral("UPDATE prueba_ejec SET descripcion = 'z'")), QStringList());
        QCOMPARE(p.ventana->panel(1), QStringLiteral("Registros afectados: 3"));
        QCOMPARE(rejilla()->columnCount(), 0);
        // Rows of a statement that was only executed are read and dropped.
        const bool sqlite = Tipo(tipo) == Tipo::ODBCSQLite;
        QCOMPARE(ejecutar(sqlite ? QStringLiteral("PRAGMA table_info(prueba_ejec)") : QStringLiteral("CHECK TABLE prueba_ejec")),
                 QStringList());
        QCOMPARE(p.ventana->panel(1), sqlite ? QStringLiteral("Registros afectados: 4") : QStringLiteral("Registros afectados: 1"));
        // The connection still serves the next statement.
        QCOMPARE(ejecutar(QStringLiteral("SELECT COUNT(*) FROM prueba_ejec WHERE descripcion = 'z'")), QStringList());
        QCOMPARE(fila(0), QStringList{QStringLiteral("3")});
    }

    void variasSentenciasEnUnBloque()
    {
        Programa p;
        QCOMPARE(conectar(Tipo::MySQL), QString());
        prepararTabla();
        QCOMPARE(ejecutar(QStringLiteral("DELETE FROM prueba_ejec WHERE id = 1;\nUPDATE prueba_ejec SET id = 5;")), QStringList());
        QCOMPARE(p.ventana->panel(1), QStringLiteral("Registros afectados: 3"));
        QCOMPARE(ejecutar(QStringLiteral("UPDATE prueba_ejec SET id = 6; SELECT id FROM prueba_ejec; SELECT 'otra'")), QStringList());
        QCOMPARE(titulos(), QStringList{QStringLiteral("id")});
        QCOMPARE(rejilla()->rowCount(), 2);
        // The first failure stops the rest.
        const QStringList errores = ejecutar(QStringLiteral("UPDATE prueba_ejec SET id = 7; UPDATE no_existe SET a = 1; UPDATE prueba_ejec SET id = 8"));
        QCOMPARE(errores.size(), 1);
        QVERIFY2(errores[0].contains(QLatin1String("no_existe")), qPrintable(errores[0]));
        QCOMPARE(ejecutar(QStringLiteral("SELECT DISTINCT id FROM prueba_ejec")), QStringList());
        QCOMPARE(fila(0), QStringList{QStringLiteral("7")});
    }

    void errorDelServidor()
    {
        Programa p;
        QCOMPARE(conectar(Tipo::MySQL), QString());
        p.ventana->ponerPanel(1, QStringLiteral("Registros afectados: 9"));
        const QStringList errores = ejecutar(QStringLiteral("SELEC mal escrito"));
        QCOMPARE(errores.size(), 1);
        QVERIFY2(errores[0].startsWith(QLatin1String("SQL Error: You have an error in your SQL syntax")), qPrintable(errores[0]));
        QCOMPARE(p.ventana->txtSQLUltima()->plainText(), QStringLiteral("SELEC mal escrito"));
        QCOMPARE(p.ventana->panel(1), QStringLiteral("Registros afectados: 9"));
        QCOMPARE(ejecutar(QStringLiteral("SELECT 1")), QStringList());
        QCOMPARE(fila(0), QStringList{QStringLiteral("1")});
    }

    // A no-break space inside a literal reaches the server as typed, byte for byte, and a
    // line separator inside a line neither splits the block nor moves the caret's block.
    void caracteresExactos()
    {
        Programa p;
        QCOMPARE(conectar(Tipo::MySQL), QString());
        auto directa = sesionDirecta();
        sql(*directa, QStringLiteral("SET GLOBAL log_output = 'TABLE'; SET GLOBAL general_log = 1"));
        const QString conEspacioDuro = QStringLiteral("SELECT '12\u00A0500' AS importe");
        QCOMPARE(ejecutar(conEspacioDuro), QStringList());
        QCOMPARE(fila(0), QStringList{QStringLiteral("12\u00A0500")});
        const QString registrado = consultarDirecto(
            *directa, QStringLiteral("SELECT HEX(argument) FROM mysql.general_log WHERE argument LIKE 'SELECT ''12%' "
                                     "ORDER BY event_time DESC LIMIT 1"));
        sql(*directa, QStringLiteral("SET GLOBAL general_log = 0; TRUNCATE mysql.general_log"));
        QCOMPARE(registrado, QString::fromLatin1(conEspacioDuro.toUtf8().toHex().toUpper()));

        // The caret on the third line: the U+2028 inside the first line is no line break.
        QCOMPARE(ejecutar(QStringLiteral("SELECT 'a\u2028b' AS x\r\n\r\nSELECT 'segundo' AS y"), 2), QStringList());
        QCOMPARE(titulos(), QStringList{QStringLiteral("y")});
        QCOMPARE(ejecutar(QStringLiteral("SELECT 'a\u2028b' AS x\r\n\r\nSELECT 'segundo' AS y"), 0), QStringList());
        QCOMPARE(fila(0), QStringList{QStringLiteral("a\u2028b")});
    }

    // A statement's lines reach the server and "Última SQL ejecutada" with the line breaks
    // the editor holds, byte for byte: a literal that spans lines is stored as typed.
    void saltosDeLineaTalCual()
    {
        Programa p;
        QCOMPARE(conectar(Tipo::MySQL), QString());
        QCOMPARE(ejecutar(QStringLiteral("CREATE OR REPLACE TABLE prueba_saltos (v TEXT)")), QStringList());
        const QByteArray valor("uno\r\ndos\ntres\rcuatro");
        const QString insertar = QStringLiteral("INSERT INTO prueba_saltos\r\nVALUES ('%1')").arg(QString::fromLatin1(valor));
        QCOMPARE(ejecutar(insertar + QStringLiteral("\r\n\r\nSELECT 1"), 2), QStringList());
        QCOMPARE(p.ventana->txtSQLUltima()->bytes(), (insertar + QStringLiteral("\r\n")).toUtf8());
        QCOMPARE(ejecutar(QStringLiteral("SELECT HEX(v) FROM prueba_saltos")), QStringList());
        QCOMPARE(fila(0), QStringList{QString::fromLatin1(valor.toHex().toUpper())});
    }

    // The server drops an idle session: the next F9 opens a new one without a word and runs.
    void conexionCaidaSeRestablece()
    {
        Programa p;
        QCOMPARE(conectar(Tipo::MySQL), QString());
        QCOMPARE(ejecutar(QStringLiteral("SELECT CONNECTION_ID()")), QStringList());
        const QString id = fila(0)[0];
        auto otra = sesionDirecta();
        sql(*otra, QStringLiteral("KILL ") + id);
        QCOMPARE(ejecutar(QStringLiteral("SELECT CONNECTION_ID()")), QStringList());
        QVERIFY(fila(0)[0] != id);
        QCOMPARE(p.ventana->panel(1), QStringLiteral("Conexión restablecida"));
        QCOMPARE(p.ventana->panel(2), QStringLiteral("MySQL"));
    }

    // A large result shows its first rows while the rest still arrives; the window
    // goes on working and "Contar registros" waits for the whole result.
    void resultadoGrandeSeMuestraMientrasLlega()
    {
        Programa p;
        QCOMPARE(conectar(Tipo::MySQL), QString());
        lanzar(QStringLiteral("SELECT seq, CONCAT('fila ', seq) FROM seq_1_to_3000000"));
        QVERIFY(QTest::qWaitFor([] { return rejilla()->rowCount() > 0; }, 10000));
        QVERIFY(md->ocupado());
        QCOMPARE(fila(0), (QStringList{"1", "fila 1"}));
        QVERIFY2(p.ventana->panel(1).startsWith(QLatin1String("Leyendo")), qPrintable(p.ventana->panel(1)));
        // Busy: the sheet's next statement waits; connecting again, disconnecting and the
        // templates' look-ups (on the control session) do not.
        QVERIFY(!p.ventana->accion(QStringLiteral("actEjecutarSQL"))->isEnabled());
        QVERIFY(!p.ventana->accion(QStringLiteral("actMySQLNativoScript"))->isEnabled());
        QVERIFY(p.ventana->accion(QStringLiteral("actConectar"))->isEnabled());
        QVERIFY(p.ventana->accion(QStringLiteral("actDesconectar"))->isEnabled());
        QVERIFY(p.ventana->accion(QStringLiteral("actSQLMySQLDescripcionTabla"))->isEnabled());
        QVERIFY(p.ventana->accion(QStringLiteral("actCancelar"))->isEnabled());
        QVERIFY(p.ventana->accion(QStringLiteral("actNumeroRegistros"))->isEnabled());
        QVERIFY(p.ventana->accion(QStringLiteral("actGuardarSQL"))->isEnabled());
        QCOMPARE(contar(), QStringList{QStringLiteral("Número de registros: 3000000")});
        QVERIFY(esperarLibre());
        QCOMPARE(rejilla()->rowCount(), 3000000);
        QCOMPARE(fila(2999999), (QStringList{"3000000", "fila 3000000"}));
        QCOMPARE(p.ventana->panel(1), QString());
        QVERIFY(p.ventana->accion(QStringLiteral("actEjecutarSQL"))->isEnabled());
        QVERIFY(!p.ventana->accion(QStringLiteral("actCancelar"))->isEnabled());
    }

    // Esc stops a long statement within a moment, and the next F9 works at once.
    void escCancelaUnaSentenciaLarga_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::newRow("mysql nativo") << int(Tipo::MySQL);
        QTest::newRow("odbc mariadb") << int(Tipo::ODBCMariaDB);
    }
    void escCancelaUnaSentenciaLarga()
    {
        QFETCH(int, tipo);
        Programa p;
        QCOMPARE(conectar(Tipo(tipo)), QString());
        cancelarInicioSesion();
        p.ventana->show();
        QVERIFY(QTest::qWaitForWindowExposed(p.ventana.get()));
        lanzar(QStringLiteral("SELECT SLEEP(60)"));
        QTRY_VERIFY(md->ocupado());
        QTest::qWait(300);
        QElapsedTimer reloj;
        reloj.start();
        QTest::keyClick(p.ventana->txtSQL(), Qt::Key_Escape);
        QVERIFY(esperarLibre(10000));
        QVERIFY2(reloj.elapsed() < 5000, qPrintable(QString::number(reloj.elapsed())));
        QVERIFY2(p.ventana->panel(1).startsWith(QLatin1String("Cancelado")) || p.ventana->panel(1) == QLatin1String("Sentencia cancelada"),
                 qPrintable(p.ventana->panel(1)));
        QCOMPARE(ejecutar(QStringLiteral("SELECT 5")), QStringList());
        QCOMPARE(fila(0), QStringList{QStringLiteral("5")});
    }

    // Cancel while a large result fills: the rows read so far stay.
    void cancelarMientrasLlenaConservaLasFilas()
    {
        Programa p;
        QCOMPARE(conectar(Tipo::MySQL), QString());
        lanzar(QStringLiteral("SELECT a.seq, b.seq FROM seq_1_to_100000 a, seq_1_to_100 b"));
        QVERIFY(QTest::qWaitFor([] { return rejilla()->rowCount() > 0; }, 10000));
        p.ventana->accion(QStringLiteral("actCancelar"))->trigger();
        // A second press does nothing more.
        p.ventana->accion(QStringLiteral("actCancelar"))->trigger();
        QVERIFY(esperarLibre(10000));
        const int filas = rejilla()->rowCount();
        QVERIFY(filas > 0 && filas < 10000000);
        QString miles = QString::number(filas);
        for (qsizetype i = miles.size() - 3; i > 0; i -= 3)
            miles.insert(i, u'.');
        QCOMPARE(p.ventana->panel(1), QStringLiteral("Cancelado: %1 registros leídos").arg(miles));
        QCOMPARE(fila(0), (QStringList{"1", "1"}));
        QCOMPARE(ejecutar(QStringLiteral("SELECT 6")), QStringList());
        QCOMPARE(fila(0), QStringList{QStringLiteral("6")});
        // Cancel with nothing running does nothing.
        p.ventana->accion(QStringLiteral("actCancelar"))->trigger();
        QVERIFY(!md->ocupado());
    }

    // The server kills the session while the grid fills: the error shows, the rows stay.
    void conexionMataDaMientrasLlena()
    {
        Programa p;
        QCOMPARE(conectar(Tipo::MySQL), QString());
        QCOMPARE(ejecutar(QStringLiteral("SELECT CONNECTION_ID()")), QStringList());
        const QString id = fila(0)[0];
        {
            Recolector cajas;
            lanzar(QStringLiteral("SELECT a.seq, REPEAT('x', 100) FROM seq_1_to_100000 a, seq_1_to_100 b"));
            QVERIFY(QTest::qWaitFor([] { return rejilla()->rowCount() > 0; }, 10000));
            auto otra = sesionDirecta();
            sql(*otra, QStringLiteral("KILL ") + id);
            QVERIFY(esperarLibre(20000));
            QTRY_COMPARE(cajas.textos.size(), 1);
            // The step and the rows read so far are named, then the client's own text.
            const QString prefijo = QStringLiteral("Conexión perdida al leer filas, tras ");
            QCOMPARE(cuentaTras(cajas.textos[0], prefijo), std::optional<qint64>(rejilla()->rowCount()));
            QVERIFY2(cajas.textos[0].contains(QStringLiteral(" registros: SQL Error: ")), qPrintable(cajas.textos[0]));
        }
        QVERIFY(rejilla()->rowCount() > 0);
        QCOMPARE(rejilla()->index(0, 1).data().toString(), QString(100, u'x'));
        // The next statement runs on a new session; the one that failed is not sent again.
        QCOMPARE(ejecutar(QStringLiteral("SELECT 3")), QStringList());
        QCOMPARE(fila(0), QStringList{QStringLiteral("3")});
    }

    // A row that fails part-way on ODBC shows the error; the rows read before it stay and
    // the program goes on.
    void errorAlLeerFilasPorODBC()
    {
        Programa p;
        QCOMPARE(conectar(Tipo::ODBCSQLite), QString());
        const QStringList errores = ejecutar(QStringLiteral(
            "SELECT i, CASE WHEN i = 301 THEN abs(-9223372036854775807 - 1) ELSE i END AS v FROM "
            "(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) SELECT i FROM n)"));
        QCOMPARE(errores.size(), 1);
        QVERIFY2(errores[0].contains(QLatin1String("overflow")), qPrintable(errores[0]));
        QVERIFY(rejilla()->rowCount() > 0 && rejilla()->rowCount() <= 300);
        QCOMPARE(fila(0), (QStringList{"1", "1"}));
        QCOMPARE(ejecutar(QStringLiteral("SELECT 7")), QStringList());
        QCOMPARE(fila(0), QStringList{QStringLiteral("7")});
    }

    // Values of 10 MB: the grid shows their start, the viewer the whole value.
    void valoresDeDiezMegas()
    {
        Programa p;
        QCOMPARE(conectar(Tipo::MySQL), QString());
        QCOMPARE(ejecutar(QStringLiteral("SELECT seq, REPEAT(CONCAT('ñ', seq), 5000000) AS largo FROM seq_1_to_3")), QStringList());
        QCOMPARE(rejilla()->rowCount(), 3);
        QCOMPARE(rejilla()->index(0, 1).data().toString().size(), QueryModel::kMaxShownChars);
        QString visto;
        p.ventana->grid()->setCurrentIndex(rejilla()->index(2, 1));
        Ayudas::alAbrirseModal([&](QWidget *m) {
            visto = m->findChild<VisorTexto *>(QStringLiteral("txtMemo"))->texto();
            m->findChild<QPushButton *>(QStringLiteral("bCerrar"))->click();
        });
        p.ventana->gridEditButtonClick();
        QCOMPARE(visto.size(), 10000000);
        QVERIFY(visto.startsWith(QStringLiteral("ñ3ñ3")));
    }

    // Values longer than the piece a driver hands over at once, on every row of a block of
    // rows and on rows of their own, come whole: the rest is read on the value's own row.
    void valoresLargosEnterosEnCadaFila_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("preparar");
        QTest::addColumn<QString>("consulta");
        QTest::newRow("odbc mariadb") << int(Tipo::ODBCMariaDB) << QString()
                                      << "SELECT seq, IF(seq % 7 = 0, NULL, REPEAT(CONCAT('ñ', seq), seq * 37 % 1500)), "
                                         "REPEAT('x', seq * 11 % 5000) FROM seq_1_to_1000";
        // TEXT columns come in blocks, bound whole: the longest value a latin1 TEXT holds
        // takes three times its size in UTF-8.
        QTest::newRow("odbc mariadb, text")
            << int(Tipo::ODBCMariaDB)
            << "DROP TABLE IF EXISTS prueba_largos;\n"
               "CREATE TABLE prueba_largos (id INT PRIMARY KEY, a TEXT, b TEXT, c TEXT CHARACTER SET latin1) CHARSET utf8mb4;\n"
               "INSERT INTO prueba_largos SELECT seq, IF(seq % 7 = 0, NULL, REPEAT(CONCAT('ñ', seq), seq * 37 % 1500)), "
               "REPEAT('x', seq * 11 % 5000), IF(seq % 50 = 1, REPEAT('€', 65535), '€') FROM seq_1_to_1000"
            << "SELECT id, a, b, c FROM prueba_largos ORDER BY id";
        QTest::newRow("odbc postgresql") << int(Tipo::ODBCPostgreSQL) << QString()
                                         << "SELECT g, CASE WHEN g % 7 = 0 THEN NULL ELSE repeat('ñ' || g, g * 37 % 1500) END, "
                                            "repeat('x', g * 11 % 5000) FROM generate_series(1, 1000) g";
        QTest::newRow("odbc sqlite") << int(Tipo::ODBCSQLite) << QString()
                                     << "SELECT g, CASE WHEN g % 7 = 0 THEN NULL ELSE replace(hex(zeroblob(g * 37 % 1500)), '00', 'ñ' || g) END, "
                                        "replace(hex(zeroblob(g * 11 % 5000)), '00', 'x') FROM "
                                        "(WITH RECURSIVE n(g) AS (SELECT 1 UNION ALL SELECT g + 1 FROM n WHERE g < 1000) SELECT g FROM n)";
    }
    void valoresLargosEnterosEnCadaFila()
    {
        QFETCH(int, tipo);
        QFETCH(QString, preparar);
        QFETCH(QString, consulta);
        Programa p;
        QCOMPARE(conectar(Tipo(tipo)), QString());
        for (const QString &s : preparar.split(u'\n', Qt::SkipEmptyParts))
            QCOMPARE(esperar(md->marcadas().constFirst()->tabla(), false, s), QString());
        const QStringList errores = ejecutar(consulta);
        QVERIFY2(errores.isEmpty(), qPrintable(errores.join(u'\n')));
        QCOMPARE(rejilla()->rowCount(), 1000);
        for (int r = 0; r < 1000; ++r) {
            const int g = r + 1;
            const QModelIndex largo = rejilla()->index(r, 1);
            QCOMPARE(largo.data(QueryModel::kNullRole).toBool(), g % 7 == 0);
            if (g % 7 != 0)
                QCOMPARE(largo.data(Qt::EditRole).toString(), (u'ñ' + QString::number(g)).repeated(g * 37 % 1500));
            QCOMPARE(rejilla()->index(r, 2).data(Qt::EditRole).toString(), QString(g * 11 % 5000, u'x'));
            if (rejilla()->columnCount() > 3)
                QCOMPARE(rejilla()->index(r, 3).data(Qt::EditRole).toString(), QString(g % 50 == 1 ? 65535 : 1, u'€'));
        }
    }

    void botonYVisorDeMemo()
    {
        Programa p;
        QCOMPARE(conectar(Tipo::MySQL), QString());
        prepararTabla();
        cancelarInicioSesion();
        p.ventana->show();
        QVERIFY(QTest::qWaitForWindowExposed(p.ventana.get()));
        QCOMPARE(ejecutar(QStringLiteral("SELECT id, nombre, nota FROM prueba_ejec ORDER BY id")), QStringList());
        ResultGrid *grid = p.ventana->grid();
        auto *delegado = qobject_cast<BotonMemoDelegate *>(grid->itemDelegate());
        grid->setCurrentIndex(rejilla()->index(0, 1));
        QVERIFY(!delegado->tieneBoton(grid->currentIndex()));

        // A click on the right edge of a memo cell that was not current opens nothing.
        // The viewer is modal: had it opened, it would be open while the click is handled.
        bool abierto = false;
        QTimer vigia;
        connect(&vigia, &QTimer::timeout, [&] {
            if (QWidget *m = QApplication::activeModalWidget()) {
                abierto = true;
                QTest::keyClick(m, Qt::Key_Escape);
            }
        });
        vigia.start(10);
        const QRect otraCelda = grid->visualRect(rejilla()->index(1, 2));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, BotonMemoDelegate::rectBoton(otraCelda).center());
        vigia.stop();
        QVERIFY(!abierto);
        QCOMPARE(grid->currentIndex(), rejilla()->index(1, 2));

        grid->setCurrentIndex(rejilla()->index(0, 2));
        QVERIFY(delegado->tieneBoton(grid->currentIndex()));
        QString visto;
        Ayudas::alAbrirseModal([&](QWidget *m) {
            QCOMPARE(m->windowTitle(), QStringLiteral("Datos de campos de texto"));
            auto *memo = m->findChild<QPlainTextEdit *>(QStringLiteral("txtMemo"));
            visto = memo->toPlainText();
            memo->setPlainText(QStringLiteral("editado"));
            QTest::keyClick(m, Qt::Key_Escape);
        });
        const QRect celda = grid->visualRect(grid->currentIndex());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, BotonMemoDelegate::rectBoton(celda).center());
        QCOMPARE(visto, QStringLiteral("texto largo\nen dos líneas"));
        QTRY_VERIFY(!formMostrarMemo);

        // Ctrl+Enter opens it too; Enter on the focused "Cerrar" closes it. Edits are lost;
        // a NULL shows as empty text, in a fresh window.
        grid->setCurrentIndex(rejilla()->index(1, 2));
        visto = QStringLiteral("sin abrir");
        Ayudas::alAbrirseModal([&](QWidget *m) {
            visto = m->findChild<QPlainTextEdit *>(QStringLiteral("txtMemo"))->toPlainText();
            auto *cerrar = m->findChild<QPushButton *>(QStringLiteral("bCerrar"));
            cerrar->setFocus();
            QTest::keyClick(cerrar, Qt::Key_Return);
        });
        QTest::keyClick(grid, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(visto, QString());
        QTRY_VERIFY(!formMostrarMemo);
        QCOMPARE(fila(0)[2], QStringLiteral("texto largo\nen dos líneas"));
    }

    // Numbers line up on the right; NULL shows as a faint NULL, apart from an empty
    // text; a finished statement tells its rows and time in panel 1's tooltip.
    void rejillaLegible()
    {
        Programa p;
        QCOMPARE(conectar(Tipo::MySQL), QString());
        cancelarInicioSesion();
        p.ventana->show();
        QVERIFY(QTest::qWaitForWindowExposed(p.ventana.get()));
        QCOMPARE(ejecutar(QStringLiteral("SELECT 12 AS n, 3.5 AS d, 'texto' AS t, '' AS vacio, NULL AS nulo")), QStringList());
        const auto alineacion = [](int c) {
            return Qt::Alignment(rejilla()->index(0, c).data(Qt::TextAlignmentRole).toInt()) & Qt::AlignHorizontal_Mask;
        };
        QCOMPARE(alineacion(0), Qt::AlignRight);
        QCOMPARE(alineacion(1), Qt::AlignRight);
        QCOMPARE(alineacion(2), Qt::AlignLeft);
        QCOMPARE(rejilla()->index(0, 3).data().toString(), QString());
        QCOMPARE(rejilla()->index(0, 4).data().toString(), QStringLiteral("NULL"));
        QVERIFY(rejilla()->index(0, 4).data(Qt::ForegroundRole).isValid());
        QVERIFY(!rejilla()->index(0, 3).data(Qt::ForegroundRole).isValid());
        // Its value stays empty: copying and exporting never write "NULL".
        QCOMPARE(rejilla()->index(0, 4).data(Qt::EditRole).toString(), QString());
        const QString resumen = p.ventana->findChild<QLabel *>(QStringLiteral("panel1"))->toolTip();
        // Its tip: the figures of the last statement, then whether the grid takes changes.
        QVERIFY2(QRegularExpression(QStringLiteral("^1 registro en \\d+,\\d s\nSolo lectura: columna calculada$")).match(resumen).hasMatch(),
                 qPrintable(resumen));
        // A double click on a column's edge fits the column to what it shows.
        ResultGrid *grid = p.ventana->grid();
        grid->setColumnWidth(2, 5);
        emit grid->horizontalHeader()->sectionHandleDoubleClicked(2);
        QVERIFY(grid->columnWidth(2) > 5);
        QCOMPARE(ejecutar(QStringLiteral("DO 1")), QStringList());
        QVERIFY2(p.ventana->findChild<QLabel *>(QStringLiteral("panel1"))->toolTip().startsWith(QLatin1String("0 registros afectados en ")),
                 qPrintable(p.ventana->findChild<QLabel *>(QStringLiteral("panel1"))->toolTip()));
    }

    // Ctrl+C copies the selected cells' whole values as tab-separated text.
    void copiarCeldas()
    {
        Programa p;
        QCOMPARE(conectar(Tipo::MySQL), QString());
        prepararTabla();
        QCOMPARE(ejecutar(QStringLiteral("SELECT id, nombre, nota FROM prueba_ejec ORDER BY id")), QStringList());
        ResultGrid *grid = p.ventana->grid();
        grid->selectionModel()->select(QItemSelection(rejilla()->index(0, 0), rejilla()->index(1, 2)),
                                       QItemSelectionModel::ClearAndSelect);
        QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("1\tuno\t\"texto largo\nen dos líneas\"\n2\t\t\n"));
        p.ventana->accion(QStringLiteral("actCopiarConCabeceras"))->trigger();
        QCOMPARE(QApplication::clipboard()->text(),
                 QStringLiteral("id\tnombre\tnota\n1\tuno\t\"texto largo\nen dos líneas\"\n2\t\t\n"));
    }

    // A whole column of a large result: Ctrl+C comes back at once, the text is written
    // off the window thread with its progress in panel 1, Esc stops it and leaves the
    // clipboard as it was; left alone, it ends with every row.
    void copiarColumnaGrande()
    {
        Programa p;
        QCOMPARE(conectar(Tipo::MySQL), QString());
        cancelarInicioSesion();
        p.ventana->show();
        QVERIFY(QTest::qWaitForWindowExposed(p.ventana.get()));
        QCOMPARE(ejecutar(QStringLiteral("SELECT seq, MD5(seq) AS h FROM seq_1_to_1000000")), QStringList());
        ResultGrid *grid = p.ventana->grid();
        QAction *cancelar = p.ventana->accion(QStringLiteral("actCancelar"));
        QApplication::clipboard()->setText(QStringLiteral("antes"));
        grid->selectColumn(1);
        QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
        QVERIFY2(p.ventana->panel(1).startsWith(QStringLiteral("Copiando… ")), qPrintable(p.ventana->panel(1)));
        QVERIFY(cancelar->isEnabled());
        QTest::keyClick(grid, Qt::Key_Escape);
        QTRY_COMPARE(p.ventana->panel(1), QStringLiteral("Copia cancelada"));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("antes"));
        QTRY_VERIFY(!cancelar->isEnabled());

        QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(p.ventana->panel(1), QStringLiteral("Copiados 1.000.000 registros"), 60000);
        const QString texto = QApplication::clipboard()->text();
        QCOMPARE(texto.count(u'\n'), 1000000);
        QVERIFY(texto.startsWith(QStringLiteral("c4ca4238a0b923820dcc509a6f75849b\n")));
        QVERIFY(texto.endsWith(QStringLiteral("\n%1\n").arg(QString::fromLatin1(
            QCryptographicHash::hash("1000000", QCryptographicHash::Md5).toHex()))));
    }

    void contarSinResultadoNoMuestraNada()
    {
        Programa p;
        QCOMPARE(conectar(Tipo::MySQL), QString());
        Recolector cajas;
        // The box would be shown, and closed by the collector, before trigger() returns.
        p.ventana->accion(QStringLiteral("actNumeroRegistros"))->trigger();
        QCOMPARE(cajas.textos, QStringList());
    }

    // Closing the program while a statement runs cancels it, then closes and saves the last statement.
    void cerrarMientrasSeEjecuta()
    {
        QFile::remove(TformMenuPrincipal::rutaUltimaSQL());
        Programa p;
        QCOMPARE(conectar(Tipo::MySQL), QString());
        cancelarInicioSesion();
        p.ventana->show();
        QVERIFY(QTest::qWaitForWindowExposed(p.ventana.get()));
        lanzar(QStringLiteral("SELECT SLEEP(60)"));
        QTRY_VERIFY(md->ocupado());
        p.ventana->close();
        QVERIFY(esperarLibre(10000));
        QTRY_VERIFY(!p.ventana->isVisible());
        QCOMPARE(Ayudas::leerBytes(TformMenuPrincipal::rutaUltimaSQL()), QByteArray("SELECT SLEEP(60)"));
    }
};

QTEST_MAIN(PruebaEjecucion)
#include "tst_ejecucion.moc"
