// Editing results in the grid against MariaDB (native and ODBC): when a result can be
// edited, the statements shown before anything is sent, one transaction that changes
// only the rows the user saw, and changes made meanwhile by another session caught.
#include "comun/Ayudas.h"
#include "comun/Entorno.h"
#include "comun/Proxy.h"

#include "platform/db/QueryModel.h"
#include "platform/db/RowEdits.h"
#include "platform/grid/ResultGrid.h"
#include "query/CopiaRejilla.h"
#include "query/EdicionRejilla.h"
#include "query/HojaSQL.h"
#include "query/HojasSQL.h"
#include "query/UnidadAplicarCambios.h"
#include "query/UnidadMostrarMemo.h"
#include "query/VisorTexto.h"
#include "ui_UnidadAplicarCambios.h"
#include "ui_UnidadMostrarMemo.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

namespace {

// Looks the model up afresh on each call, so a test sees whatever the grid holds at that moment,
// even after a new query. It gives null when the grid has no model or one of another class, and it
// needs the main window to exist.
QueryModel *modelo()
{
    return qobject_cast<QueryModel *>(formMenuPrincipal->grid()->model());
}

HojaSQL *hoja()
{
    return formMenuPrincipal->hojas()->actual();
}

QAction *accion(const char *nombre)
{
    return formMenuPrincipal->accion(QString::fromLatin1(nombre));
}

// The grid has decided whether its result takes changes.
bool decidido()
{
    // Three states are told apart: editable, refused with a reason, and still undecided. An empty
    // reason or one that begins with "se está" counts as undecided, so a caller that waits on this
    // never takes a passing notice for the final refusal.
    const QueryModel *m = modelo();
    return m && (m->editable() || (!m->whyNotEditable().isEmpty() && !m->whyNotEditable().startsWith(QStringLiteral("se está"))));
}

// F9 on a statement, then the grid's decision: the boxes shown.
QStringList consultar(const QString &sql)
{
    // A timeout is added to the same list as the boxes, so the usual comparison with an empty
    // QStringList fails both when the statement raised a box and when the grid did not decide
    // within ten seconds.
    QStringList cajas = ejecutar(sql);
    if (!QTest::qWaitFor(decidido, 10000))
        cajas << QStringLiteral("la rejilla no decidió si se puede editar");
    return cajas;
}

// The cell editor the grid has open, once the one closed before has gone.
QLineEdit *editorAbierto()
{
    // One closed a moment ago may still be there until its deletion comes round.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Exactly one line edit must be there. With none, or with two because an old editor lingers,
    // the answer is null and the caller's QVERIFY stops the test before any key goes to the wrong
    // editor.
    const QList<QLineEdit *> lineas = formMenuPrincipal->grid()->viewport()->findChildren<QLineEdit *>();
    return lineas.size() == 1 ? lineas.constFirst() : nullptr;
}

void pulsar(QMessageBox *caja, const QString &texto)
{
    // The text has to match whole, including the ampersand of the shortcut, as in "&Cancelar". The
    // function leaves at the first match, so the buttons are not touched again after a click that
    // may close the box.
    for (QAbstractButton *b : caja->buttons()) {
        if (b->text() == texto)
            return b->click();
    }
    QFAIL(qPrintable(QStringLiteral("no hay botón %1").arg(texto)));
}

void poner(int fila, int columna, const QVariant &valor)
{
    // A QVERIFY in a helper leaves only the helper: the test is marked as failed but its remaining
    // lines still run. The indexes count from 0, so row 0 is the first row of the result.
    QVERIFY(modelo()->setData(modelo()->index(fila, columna), valor, Qt::EditRole));
}

// What "Aplicar cambios" showed and the boxes that came after.
struct Envio
{
    // Stays false when no dialog opened or when the one that opened was not the preview, which an
    // empty vista alone could not tell.
    bool mostrada = false;
    QString vista;
    QString resumen;
    QStringList cajas;
};

// "Aplicar cambios", answered with Aplicar (or Cancelar), then waited for.
Envio aplicar(bool aceptar = true)
{
    // The handler holds its own share of the result, so it would still write to live memory if a
    // dialog opened after this function had returned.
    auto envio = std::make_shared<Envio>();
    Ayudas::alAbrirseModal([envio, aceptar](QWidget *w) {
        // A dialog of another class is left unanswered and mostrada stays false.
        auto *d = qobject_cast<TformAplicarCambios *>(w);
        if (!d)
            return;
        envio->mostrada = true;
        // Text and summary are read before the button is pressed, while the dialog is still open
        // with its contents.
        envio->vista = d->texto();
        envio->resumen = d->ui->lblResumen->text();
        (aceptar ? d->ui->bAplicar : d->ui->bCancelar)->click();
    });
    // The collector must exist before the action is triggered, or a box raised during the trigger
    // itself would be missed.
    Recolector cajas;
    // The handler above has to be in place first, because a modal dialog runs its own event loop
    // inside this call. The result of the wait that follows is dropped on purpose: after thirty
    // seconds the caller's own checks show what did not finish.
    accion("actAplicarCambios")->trigger();
    (void)QTest::qWaitFor([] { return !hoja()->edicion()->aplicando() && !hoja()->ocupada(); }, 30000);
    // One more short turn of the event loop lets a box that appears just after the sheet becomes
    // free still reach the collector.
    QTest::qWait(50);
    envio->cajas = cajas.textos;
    return *envio;
}

QString conectarOdbc()
{
    return conectarOdbcDePruebas("TARVENIX_ODBC_MARIADB");
}

QString conectarPorProxy()
{
    // The connection data starts from a blank value so that nothing from an earlier connection
    // stays in it. Host, database and account come from the MySQL settings and only the port is
    // the proxy's, which lets a test cut or freeze this session's link with proxy().
    conexionActual = {};
    conexionActual.usuario = Ayudas::servicio("TARVENIX_MYSQL_USER");
    conexionActual.nativoMySQL = true;
    return esperarConexion([] {
        md->conectarNativoMySQL(QStringLiteral("mysql-4.1"), Ayudas::servicio("TARVENIX_MYSQL_HOST"),
                                Ayudas::servicio("TARVENIX_MYSQL_DATABASE"), Ayudas::servicio("TARVENIX_MYSQL_USER"),
                                Ayudas::servicio("TARVENIX_MYSQL_PASSWORD"), Ayudas::servicio("TARVENIX_PROXY_PUERTO").toInt());
    });
}

void crear(MySqlSession &directa, const QString &guion)
{
    // Statements are separated by a semicolon followed by a line break, not by a semicolon alone,
    // so one inside a line does not split. The last statement needs no ending. kTablaLenta, for
    // example, goes out as four statements: drop, table, trigger and insert.
    for (const QString &s : guion.split(QStringLiteral(";\n"), Qt::SkipEmptyParts))
        sql(directa, s);
}

// An edit step: "f,c:=texto" sets a cell, "f,c:null" NULLs it, "del f" marks a row,
// "ins" adds one.
void paso(const QString &p)
{
    if (p == QLatin1String("ins")) {
        // A new row goes after the last one shown. With two rows read it gets index 2, which is
        // the row number later steps must use.
        QVERIFY(modelo()->addRow() >= 0);
        return;
    }
    if (p.startsWith(QLatin1String("del "))) {
        // The row is only marked and keeps its place until the changes are applied, so the indexes
        // in the following steps do not shift.
        modelo()->setDeleted({p.mid(4).toInt()}, true);
        return;
    }
    // The first colon ends the address, so the value may hold colons of its own. "2,1:=tres" gives
    // row 2, column 1 and "=tres", whose first character is dropped. "0,1:=" sets an empty text,
    // "0,1:null" sets NULL, and "0,1:=null" would set the four letters.
    const int dos = int(p.indexOf(u':'));
    const QStringList fc = p.left(dos).split(u',');
    const QString resto = p.mid(dos + 1);
    poner(fc[0].toInt(), fc[1].toInt(), resto == QLatin1String("null") ? QVariant() : QVariant(resto.mid(1)));
}

// Two rows whose every update takes three seconds on the server.
const QString kTablaLenta = QStringLiteral("DROP TABLE IF EXISTS ed;\nCREATE TABLE ed (id INT PRIMARY KEY, v INT);\n"
                                           "CREATE TRIGGER ed_lento BEFORE UPDATE ON ed FOR EACH ROW SET @espera = SLEEP(3);\n"
                                           "INSERT INTO ed VALUES (1, 1), (2, 2)");

// Transactions open on the server but the asking session's, and updates still running.
QString transaccionesAbiertas(MySqlSession &directa)
{
    // GROUP_CONCAT over no rows gives NULL and CONCAT_WS skips NULLs, so the text is empty exactly
    // when nothing is open. The second part cannot find this query itself, which begins with
    // SELECT. Transactions of every other session on the server count, so the tests need a server
    // nobody else is writing to.
    return consultarDirecto(directa, QStringLiteral("SELECT CONCAT_WS(' | ', (SELECT GROUP_CONCAT(CONCAT(trx_mysql_thread_id, ' ', "
                                                    "trx_state)) FROM information_schema.INNODB_TRX WHERE trx_mysql_thread_id "
                                                    "<> CONNECTION_ID()), (SELECT GROUP_CONCAT(ID) FROM "
                                                    "information_schema.PROCESSLIST WHERE INFO LIKE 'UPDATE%ed%'))"));
}

// Waits for the transactions open to be as asked. InnoDB refreshes its list only when it
// was not read for 0.1 s.
bool terminaCon(MySqlSession &directa, const std::function<bool(const QString &)> &como)
{
    // The pause inside the condition spaces the reads 200 ms apart, beyond the 0.1 s InnoDB needs
    // to refresh. Without it the same old list could be read again and again until the twenty
    // seconds ran out.
    return QTest::qWaitFor([&] {
        QTest::qWait(200);
        return como(transaccionesAbiertas(directa));
    }, 20000);
}

// The table read into the grid and its first two rows' v changed to 10 and 20.
void cambiarDosFilas()
{
    // The order by id fixes row 0 as id 1 and row 1 as id 2. Two changed rows mean two UPDATE
    // statements, so an interruption during the first one leaves another still to be sent.
    QCOMPARE(consultar(QStringLiteral("SELECT * FROM ed ORDER BY id")), QStringList());
    poner(0, 1, QStringLiteral("10"));
    poner(1, 1, QStringLiteral("20"));
}

} // namespace

// Each test builds its tables through m_directa, edits through its own Programa and reads the
// outcome through m_directa again, so what is checked comes from the server and not from the grid.
// The same session also plays the other user. Most tests share the table name ed, so two runs
// against one database at the same time would disturb each other.
class PruebaEdicion : public QObject
{
    Q_OBJECT

    std::unique_ptr<MySqlSession> m_directa;

private slots:
    void initTestCase()
    {
        prepararAplicacion(*qApp);
        m_directa = sesionDirecta();
    }
    void cleanupTestCase() { m_directa.reset(); }

    // Results whose rows could not be told apart, or that are not one table's rows, stay
    // read-only and say why; the keys that edit do nothing but say it.
    void soloLectura_data()
    {
        QTest::addColumn<QString>("consulta");
        QTest::addColumn<QString>("porQue");
        // Expected reasons are taken from EdicionRejilla itself, so a change of wording there does
        // not break these cases, while a change of which reason is given does.
        const QString sinClave = EdicionRejilla::sinClave();
        QTest::newRow("filas repetidas sin clave") << "SELECT * FROM ed_sin" << sinClave;
        // The table has a primary key, but id is not in the result, so the grid has nothing to
        // name the row with.
        QTest::newRow("la clave fuera del resultado") << "SELECT nombre FROM ed_uno" << sinClave;
        QTest::newRow("dos tablas") << "SELECT ed_uno.id, ed_sin.b FROM ed_uno JOIN ed_sin ON ed_sin.a = ed_uno.id"
                                    << EdicionRejilla::variasTablas();
        QTest::newRow("columna calculada") << "SELECT id, UPPER(nombre) FROM ed_uno" << EdicionRejilla::calculada();
        // The table behind the view has a primary key and the view returns it, yet the expected
        // answer is the one for a result without a key.
        QTest::newRow("vista") << "SELECT * FROM ed_vista" << sinClave;
        // A UNIQUE column may hold NULL in many rows at once, so a NULL in it does not point to
        // one row.
        QTest::newRow("única que admite NULL") << "SELECT * FROM ed_unica_nula" << sinClave;
        // No table at all is reported with the same reason as a calculated column.
        QTest::newRow("sin tabla") << "SELECT 1" << EdicionRejilla::calculada();
    }
    void soloLectura()
    {
        QFETCH(QString, consulta);
        QFETCH(QString, porQue);
        // This runs again for each data row. The tables are dropped and made anew, while the view,
        // which DROP TABLE does not remove, is replaced.
        crear(*m_directa, QStringLiteral("DROP TABLE IF EXISTS ed_sin, ed_uno, ed_unica_nula;\n"
                                         "CREATE TABLE ed_sin (a INT, b INT);\n"
                                         "INSERT INTO ed_sin VALUES (1, 1), (1, 1);\n"
                                         "CREATE TABLE ed_uno (id INT PRIMARY KEY, nombre VARCHAR(20));\n"
                                         "INSERT INTO ed_uno VALUES (1, 'uno');\n"
                                         "CREATE OR REPLACE VIEW ed_vista AS SELECT id, nombre FROM ed_uno;\n"
                                         "CREATE TABLE ed_unica_nula (a INT UNIQUE, b INT);\n"
                                         "INSERT INTO ed_unica_nula VALUES (NULL, 1)"));
        Programa p;
        QCOMPARE(conectarMySqlDePruebas(), QString());
        QCOMPARE(consultar(consulta), QStringList());
        QVERIFY(!modelo()->editable());
        QCOMPARE(modelo()->whyNotEditable(), porQue);
        QVERIFY(!(modelo()->flags(modelo()->index(0, 0)) & Qt::ItemIsEditable));
        QVERIFY2(p.ventana->findChild<QLabel *>(QStringLiteral("panel1"))->toolTip().contains(QStringLiteral("Solo lectura: ") + porQue),
                 qPrintable(p.ventana->findChild<QLabel *>(QStringLiteral("panel1"))->toolTip()));
        ResultGrid *rejilla = p.ventana->grid();
        rejilla->setCurrentIndex(modelo()->index(0, 0));
        for (int tecla : {int(Qt::Key_Delete), int(Qt::Key_Insert), int(Qt::Key_F2)}) {
            // The panel is emptied before each key so that the message left by the previous one
            // cannot pass for this one's.
            p.ventana->findChild<QLabel *>(QStringLiteral("panel0"))->clear();
            QTest::keyClick(rejilla, Qt::Key(tecla));
            QCOMPARE(p.ventana->panel(0), QStringLiteral("No se puede editar: ") + porQue);
        }
        // Ctrl+0, which sets NULL in an editable grid, must leave no edit here. The row count is
        // then compared with the query's own, which would show a row added by Ins.
        QTest::keyClick(rejilla, Qt::Key_0, Qt::ControlModifier);
        QVERIFY(!modelo()->hasEdits());
        QCOMPARE(modelo()->rowCount(), int(modelo()->query()->rowCount()));
        QVERIFY(!accion("actAplicarCambios")->isEnabled());
    }

    // A unique key over columns that are never NULL serves as well as a primary key.
    void claveUnicaNoNula()
    {
        // The key is the second column of the result, so this also covers a key that does not come
        // first. Column 0 is v, and row 1 in order of codigo is 'y', hence the expected "y=20".
        crear(*m_directa, QStringLiteral("DROP TABLE IF EXISTS ed_unica;\n"
                                         "CREATE TABLE ed_unica (codigo VARCHAR(5) NOT NULL UNIQUE, v INT);\n"
                                         "INSERT INTO ed_unica VALUES ('x', 1), ('y', 2)"));
        Programa p;
        QCOMPARE(conectarMySqlDePruebas(), QString());
        QCOMPARE(consultar(QStringLiteral("SELECT v, codigo FROM ed_unica ORDER BY codigo")), QStringList());
        QVERIFY(modelo()->editable());
        QVERIFY(p.ventana->findChild<QLabel *>(QStringLiteral("panel1"))->toolTip().contains(QStringLiteral("Se puede editar")));
        poner(1, 0, QStringLiteral("20"));
        const Envio e = aplicar();
        QCOMPARE(e.cajas, QStringList());
        QCOMPARE(consultarDirecto(*m_directa, QStringLiteral("SELECT CONCAT(codigo, '=', v) FROM ed_unica ORDER BY codigo")),
                 QStringLiteral("x=1,y=20"));
    }

    // Each case: the table, the edits, what another session does between the read and
    // the apply, and what the table holds afterwards; nothing else changes.
    void cambios_data()
    {
        // tabla is a script for crear, pasos are written in the notation of paso, and entreMedias
        // runs in the other session once the edits are made. caja is only the beginning of the
        // expected message, since the rest may name rows and values.
        QTest::addColumn<QString>("tabla");
        QTest::addColumn<QString>("consulta");
        QTest::addColumn<QStringList>("pasos");
        QTest::addColumn<QString>("entreMedias");
        QTest::addColumn<QString>("comprobar");
        QTest::addColumn<QString>("esperado");
        QTest::addColumn<QString>("caja"); // empty: applied without a word

        const QString dos = QStringLiteral("CREATE TABLE ed (id INT PRIMARY KEY, v VARCHAR(20));\n"
                                           "INSERT INTO ed VALUES (1, 'uno'), (2, 'dos')");
        const QString todo = QStringLiteral("SELECT * FROM ed ORDER BY id");
        // CONCAT gives NULL as soon as one argument is NULL, so COALESCE is needed to keep the
        // row. It also tells the cases apart: NULL is printed as "1|NULL" and an empty text as
        // "1|".
        const QString ver = QStringLiteral("SELECT CONCAT(id, '|', COALESCE(v, 'NULL')) FROM ed ORDER BY id");
        const QString conflicto = QStringLiteral("No se ha aplicado ningún cambio: otra sesión");

        QTest::newRow("un valor") << dos << todo << QStringList{"1,1:=DOS"} << "" << ver << "1|uno,2|DOS" << "";
        QTest::newRow("de NULL a valor y de valor a NULL")
            << "CREATE TABLE ed (id INT PRIMARY KEY, v VARCHAR(20));\nINSERT INTO ed VALUES (1, NULL), (2, 'dos')" << todo
            << QStringList{"0,1:=uno", "1,1:null"} << "" << ver << "1|uno,2|NULL" << "";
        QTest::newRow("texto vacío, no NULL") << dos << todo << QStringList{"0,1:="} << "" << ver << "1|,2|dos" << "";
        // The default lies in 2001, so the comparison with 2002 gives 1 only if the server itself
        // set the column during the UPDATE. A statement that wrote the old value back would leave
        // 2001 there and give 0.
        QTest::newRow("columna ON UPDATE")
            << "CREATE TABLE ed (id INT PRIMARY KEY, v VARCHAR(20), cambiado TIMESTAMP NOT NULL DEFAULT '2001-01-01 00:00:00' "
               "ON UPDATE CURRENT_TIMESTAMP);\nINSERT INTO ed (id, v) VALUES (1, 'uno')"
            << todo << QStringList{"0,1:=otro"} << ""
            << "SELECT CONCAT(id, '|', v, '|', cambiado > '2002-01-01') FROM ed" << "1|otro|1" << "";
        // 0.1 stored as FLOAT is not the same number as 0.1 taken as DOUBLE, so a plain numeric
        // comparison with the value shown would find no row and look like a conflict. The UPDATE
        // has to match the old FLOAT in row 1 and the DELETE both kinds in row 2.
        QTest::newRow("FLOAT y DOUBLE escritos y borrados")
            << "CREATE TABLE ed (id INT PRIMARY KEY, f FLOAT, d DOUBLE, v VARCHAR(5));\n"
               "INSERT INTO ed VALUES (1, 1.23456789, 3.141592653589793, 'a'), (2, 0.1, 0.1, 'b')"
            << todo << QStringList{"0,1:=2.5", "del 1"} << ""
            << "SELECT CONCAT(id, '|', f, '|', d, '|', v) FROM ed ORDER BY id" << "1|2.5|3.141592653589793|a" << "";
        // In the binary collation 'A' sorts before 'a', so row 0 is the one that holds 2. Only
        // that one may become 20, and a key comparison that ignored case would reach both rows.
        QTest::newRow("clave binaria: 'A' y 'a' son dos filas")
            << "CREATE TABLE ed (k VARCHAR(5) COLLATE utf8mb4_bin PRIMARY KEY, v INT);\n"
               "INSERT INTO ed VALUES ('a', 1), ('A', 2)"
            << "SELECT * FROM ed ORDER BY k" << QStringList{"0,1:=20"} << ""
            << "SELECT CONCAT(k, '|', v) FROM ed ORDER BY k" << "A|20,a|1" << "";
        // Under this collation 'a' equals 'A', so comparing the old value with the column's own
        // rules would overlook the other session's change and overwrite it.
        QTest::newRow("sin mayúsculas: otra sesión cambió 'a' por 'A'")
            << "CREATE TABLE ed (id INT PRIMARY KEY, v VARCHAR(20) COLLATE utf8mb4_general_ci);\n"
               "INSERT INTO ed VALUES (1, 'a')"
            << todo << QStringList{"0,1:=b"} << "UPDATE ed SET v = 'A' WHERE id = 1" << ver << "1|A" << conflicto;
        // Collations that pad with spaces take 'a' and 'a ' as equal, so the old value has to be
        // compared more strictly. The check reads HEX to make the space visible: 61 is the letter
        // and 20 the space.
        QTest::newRow("un espacio al final es otro valor")
            << "CREATE TABLE ed (id INT PRIMARY KEY, v VARCHAR(20));\nINSERT INTO ed VALUES (1, 'a')" << todo
            << QStringList{"0,1:=b"} << "UPDATE ed SET v = 'a ' WHERE id = 1"
            << "SELECT CONCAT(id, '|', HEX(v)) FROM ed" << "1|6120" << conflicto;
        // A row written by the trigger must not upset the check that one row was changed.
        // GROUP_CONCAT would give "7,7" if the UPDATE had run twice, so "7|7" also shows that it
        // ran once.
        QTest::newRow("disparador que cambia otra tabla")
            << "CREATE TABLE ed (id INT PRIMARY KEY, v INT);\nCREATE TABLE ed_registro (n INT);\n"
               "CREATE TRIGGER ed_tras AFTER UPDATE ON ed FOR EACH ROW INSERT INTO ed_registro VALUES (NEW.v);\n"
               "INSERT INTO ed VALUES (1, 1)"
            << todo << QStringList{"0,1:=7"} << ""
            << "SELECT CONCAT((SELECT v FROM ed), '|', (SELECT GROUP_CONCAT(n) FROM ed_registro))" << "7|7" << "";
        // The change to id 1 could go through by itself, but the one to id 2 no longer finds the
        // old 'dos'. The whole transaction is undone, so id 1 still has 'uno' afterwards.
        QTest::newRow("otra sesión cambió un valor: nada se aplica")
            << dos << todo << QStringList{"0,1:=UNO", "1,1:=DOS"} << "UPDATE ed SET v = 'otro' WHERE id = 2" << ver
            << "1|uno,2|otro" << conflicto;
        QTest::newRow("otra sesión borró la fila") << dos << todo << QStringList{"0,1:=UNO", "1,1:=DOS"}
                                                   << "DELETE FROM ed WHERE id = 2" << ver << "1|uno" << conflicto;
        // An UPDATE tests and writes only the columns the user changed, besides testing the key.
        // The other session's 2 in w therefore neither stops the change nor is overwritten by the
        // 1 the grid had read.
        QTest::newRow("otra sesión cambió una columna no tocada: no es conflicto")
            << "CREATE TABLE ed (id INT PRIMARY KEY, v VARCHAR(20), w INT);\nINSERT INTO ed VALUES (1, 'uno', 1)" << todo
            << QStringList{"0,1:=UNO"} << "UPDATE ed SET w = 2 WHERE id = 1"
            << "SELECT CONCAT(id, '|', v, '|', w) FROM ed" << "1|UNO|2" << "";
        // A DELETE does compare columns the user never touched, because the row would go with a
        // value nobody here has seen.
        QTest::newRow("borrar que otra sesión cambió") << dos << todo << QStringList{"del 1"}
                                                       << "UPDATE ed SET v = 'otro' WHERE id = 2" << ver << "1|uno,2|otro"
                                                       << conflicto;
        // "del 0" leaves the row in place, so the first new row is row 2 and "2,1:=tres" reaches
        // it. The second one is sent with nothing filled in and takes both defaults. The automatic
        // keys go on from 2, which gives 3 and 4.
        QTest::newRow("borrar y añadir con clave automática y valores por defecto")
            << "CREATE TABLE ed (id INT AUTO_INCREMENT PRIMARY KEY, v VARCHAR(20) DEFAULT 'sin nombre', n INT DEFAULT 5);\n"
               "INSERT INTO ed VALUES (1, 'uno', 1), (2, 'dos', 2)"
            << todo << QStringList{"del 0", "ins", "2,1:=tres", "ins"} << ""
            << "SELECT CONCAT(id, '|', v, '|', n) FROM ed ORDER BY id" << "2|dos|2,3|tres|5,4|sin nombre|5" << "";
        // The edits are made to row 1 first and row 0 second, yet the failure is reported for
        // statement 1, row 1. Statements go in row order, not in the order of typing, and messages
        // count rows from 1. The valid change to the other row is not kept either.
        QTest::newRow("un valor que el servidor no admite")
            << "CREATE TABLE ed (id INT PRIMARY KEY, v INT);\nINSERT INTO ed VALUES (1, 1), (2, 2)" << todo
            << QStringList{"1,1:=3", "0,1:=uno"} << "" << "SELECT CONCAT(id, '|', v) FROM ed ORDER BY id" << "1|1,2|2"
            << "No se ha aplicado ningún cambio. Sentencia 1 (fila 1): SQL Error: Incorrect integer value";
        // The backslash and zero in the step are replaced by a real null character, so the
        // expected HEX is put together from the text before it, "00" and the text after it. The
        // clef takes four bytes in UTF-8, which needs utf8mb4. The bytes in b are not valid UTF-8,
        // so the row to delete must be matched as binary.
        QTest::newRow("comillas, barras, un nulo y letras")
            << "CREATE TABLE ed (id INT PRIMARY KEY, v TEXT, b VARBINARY(8));\n"
               "INSERT INTO ed VALUES (1, 'x', 0xFF00FE), (2, 'y', 0xFFFE)"
            << todo << QStringList{QStringLiteral("0,1:=a'b\\\"c\\\\%_\\0ñ€𝄞`").replace(QStringLiteral("\\0"), QString(QChar(0))), "del 1"} << ""
            << "SELECT CONCAT(id, '|', HEX(v), '|', HEX(b)) FROM ed ORDER BY id"
            << "1|" + QString::fromLatin1(QStringLiteral("a'b\\\"c\\\\%_").toUtf8().toHex().toUpper()) + "00"
                   + QString::fromLatin1(QStringLiteral("ñ€𝄞`").toUtf8().toHex().toUpper()) + "|FF00FE"
            << "";
    }
    void cambios()
    {
        QFETCH(QString, tabla);
        QFETCH(QString, consulta);
        QFETCH(QStringList, pasos);
        QFETCH(QString, entreMedias);
        QFETCH(QString, comprobar);
        QFETCH(QString, esperado);
        QFETCH(QString, caja);
        // ed_registro is dropped as well because one case creates it. The line break after the
        // semicolon matters, since crear splits there and the case's own script follows directly.
        crear(*m_directa, QStringLiteral("DROP TABLE IF EXISTS ed, ed_registro;\n") + tabla);
        Programa p;
        QCOMPARE(conectarMySqlDePruebas(), QString());
        QCOMPARE(consultar(consulta), QStringList());
        QVERIFY2(modelo()->editable(), qPrintable(modelo()->whyNotEditable()));
        for (const QString &p : pasos)
            paso(p);
        QVERIFY(accion("actAplicarCambios")->isEnabled());
        // The other session writes after the grid has read and the user has edited, but before
        // anything is sent. That is the gap the comparison with the old values has to close.
        if (!entreMedias.isEmpty())
            sql(*m_directa, entreMedias);
        const Envio e = aplicar();
        QVERIFY(e.mostrada);
        // The table is checked first and in both outcomes, so a refusal that had still changed
        // something would fail here whatever its message says.
        QCOMPARE(consultarDirecto(*m_directa, comprobar), esperado);
        if (caja.isEmpty()) {
            QCOMPARE(e.cajas, QStringList());
            QVERIFY(!modelo()->hasEdits());
            QVERIFY(p.ventana->panel(1).startsWith(QLatin1String("Cambios aplicados")));
        } else {
            QCOMPARE(e.cajas.size(), 1);
            QVERIFY2(e.cajas.constFirst().startsWith(caja), qPrintable(e.cajas.constFirst()));
            // Nothing of the user's is lost: the changes wait to be mended or sent again.
            QVERIFY(modelo()->hasEdits());
        }
    }

    // What applying leaves in the grid is what the server has: a new key, defaults, a
    // timestamp the server set, a column a trigger wrote; and a conflict shows the server's value.
    void laRejillaMuestraLoDelServidor()
    {
        // The values to expect come from this table: updating row 1 takes n from 1 to 101 through
        // the trigger, so doble becomes 202. Row 2 is not sent and keeps 2 and 4. The new row gets
        // the default 5 and doble 10, because an INSERT does not fire the UPDATE trigger.
        crear(*m_directa, QStringLiteral("DROP TABLE IF EXISTS ed, ed_registro;\n"
                                         "CREATE TABLE ed (id INT AUTO_INCREMENT PRIMARY KEY, v VARCHAR(20), "
                                         "n INT DEFAULT 5, doble INT AS (n * 2) VIRTUAL, "
                                         "cambiado TIMESTAMP NOT NULL DEFAULT '2001-01-01 00:00:00' ON UPDATE CURRENT_TIMESTAMP);\n"
                                         "CREATE TRIGGER ed_antes BEFORE UPDATE ON ed FOR EACH ROW SET NEW.n = NEW.n + 100;\n"
                                         "INSERT INTO ed (id, v, n) VALUES (1, 'uno', 1), (2, 'dos', 2)"));
        Programa p;
        QCOMPARE(conectarMySqlDePruebas(), QString());
        QCOMPARE(consultar(QStringLiteral("SELECT * FROM ed ORDER BY id")), QStringList());
        QVERIFY(modelo()->editable());
        poner(0, 1, QStringLiteral("UNO"));
        QCOMPARE(modelo()->addRow(), 2);
        // A row not yet on the server has a star instead of a number. Once applied it has its
        // number, 3, as checked further down.
        QCOMPARE(modelo()->headerData(2, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("*"));
        poner(2, 1, QStringLiteral("tres"));
        QCOMPARE(aplicar().cajas, QStringList());
        const auto fila = [](int f) {
            QStringList t;
            // Only the first four columns are joined. The fifth holds the time of the run and
            // cannot be compared with a fixed text.
            for (int c = 0; c < 4; ++c)
                t << modelo()->index(f, c).data(Qt::EditRole).toString();
            return t.join(u'|');
        };
        QCOMPARE(fila(0), QStringLiteral("1|UNO|101|202"));
        // Comparing as text works because the date begins with the year: the untouched default
        // "2001-01-01 00:00:00" sorts before "2002" and any later time after it.
        QVERIFY(modelo()->index(0, 4).data().toString() > QLatin1String("2002"));
        QCOMPARE(fila(1), QStringLiteral("2|dos|2|4"));
        QCOMPARE(fila(2), QStringLiteral("3|tres|5|10"));
        QCOMPARE(modelo()->headerData(2, Qt::Vertical, Qt::DisplayRole).toInt(), 3);
        // The grid goes on taking changes, now against what the server has.
        QVERIFY(modelo()->editable());
        poner(2, 1, QStringLiteral("TRES"));
        sql(*m_directa, QStringLiteral("UPDATE ed SET v = 'de otro' WHERE id = 3"));
        const Envio e = aplicar();
        QCOMPARE(e.cajas.size(), 1);
        QVERIFY2(e.cajas.constFirst().contains(QStringLiteral("Fila 3, v: el servidor tiene ahora «de otro»")),
                 qPrintable(e.cajas.constFirst()));
        // Index 2 here is the row the message calls "Fila 3". After a conflict the cell keeps the
        // user's text as its value and shows the server's in the tool tip, so neither is lost.
        QVERIFY(modelo()->edits()->inConflict(2));
        QCOMPARE(modelo()->index(2, 1).data(Qt::ToolTipRole).toString(), QStringLiteral("En el servidor: de otro"));
        QCOMPARE(modelo()->index(2, 1).data(Qt::EditRole).toString(), QStringLiteral("TRES"));
        // Sent again, the change goes against the value the user has now seen.
        QCOMPARE(aplicar().cajas, QStringList());
        QCOMPARE(consultarDirecto(*m_directa, QStringLiteral("SELECT v FROM ed WHERE id = 3")), QStringLiteral("TRES"));
    }

    // The preview is what the server receives, byte for byte, in one transaction.
    void seEnviaLoQueSeMuestra()
    {
        crear(*m_directa, QStringLiteral("DROP TABLE IF EXISTS ed;\n"
                                         "CREATE TABLE ed (id INT PRIMARY KEY, v TEXT, f FLOAT);\n"
                                         "INSERT INTO ed VALUES (1, 'uno', 0.5), (2, 'dos', 1.5), (3, 'tres', NULL)"));
        Programa p;
        QCOMPARE(conectarMySqlDePruebas(), QString());
        QCOMPARE(consultar(QStringLiteral("SELECT * FROM ed ORDER BY id")), QStringList());
        poner(0, 1, QStringLiteral("it's \\ \"x\"\n2"));
        poner(2, 2, QStringLiteral("7"));
        // The row in the middle is marked last, but the preview must still list the statements in
        // row order: 1, 2, 3.
        modelo()->setDeleted({1}, true);
        // The log is turned off, emptied and only then turned on towards the table, so it holds
        // nothing from before this test. The account of the direct session needs the right to set
        // global variables.
        sql(*m_directa, QStringLiteral("SET GLOBAL general_log = 0"));
        sql(*m_directa, QStringLiteral("TRUNCATE TABLE mysql.general_log"));
        sql(*m_directa, QStringLiteral("SET GLOBAL log_output = 'TABLE', general_log = 1"));
        // A failed QCOMPARE returns from the test at once, so the guard is what turns the general
        // log off on every way out. The explicit switch further down only does it earlier, and
        // repeating it does no harm.
        const auto apagar = qScopeGuard([this] { sql(*m_directa, QStringLiteral("SET GLOBAL general_log = 0")); });
        const Envio e = aplicar();
        QCOMPARE(e.cajas, QStringList());
        const QString bd = Ayudas::servicio("TARVENIX_MYSQL_DATABASE");
        // Text is compared as bytes, so case and final spaces count, and the FLOAT is compared as
        // the characters shown. The operator <=> also matches NULL with NULL, where a plain equals
        // sign would find no row. The DELETE tests f but not the TEXT column v.
        const QString esperada =
            QStringLiteral("UPDATE `%1`.`ed` SET `v` = 'it\\'s \\\\ \\\"x\\\"\\n2' WHERE `id` = '1' AND "
                           "CAST(CONVERT(`v` USING utf8mb4) AS BINARY) <=> CAST('uno' AS BINARY)\n\n"
                           "DELETE FROM `%1`.`ed` WHERE `id` = '2' AND CAST(`f` AS CHAR) <=> '1.5'\n\n"
                           "UPDATE `%1`.`ed` SET `f` = '7' WHERE `id` = '3' AND `f` <=> NULL")
                .arg(bd);
        // Splitting at the blank lines makes a failure point to one statement. Line breaks inside
        // a value are written as an escape, so they cannot be mistaken for a separator.
        QCOMPARE(e.vista.split(QStringLiteral("\n\n")), esperada.split(QStringLiteral("\n\n")));
        QVERIFY(e.resumen.contains(QStringLiteral("3 sentencias")));
        sql(*m_directa, QStringLiteral("SET GLOBAL general_log = 0"));
        // Filtering by the program's connection id keeps the statements of the direct session out.
        // The comparison with the whole list then demands one START TRANSACTION, the three
        // statements in order and one COMMIT, with no further UPDATE or DELETE on ed.
        const QStringList enviadas = filasDirecto(
            *m_directa,
            QStringLiteral("SELECT CONVERT(argument USING utf8mb4) FROM mysql.general_log WHERE command_type = 'Query' "
                           "AND thread_id = %1 AND (argument LIKE 'UPDATE%ed%' OR argument LIKE 'DELETE%ed%' OR argument IN "
                           "('START TRANSACTION', 'COMMIT')) ORDER BY event_time")
                .arg(md->conexionNativoMySQL->conexion()->serverId()));
        QCOMPARE(enviadas, QStringList{QStringLiteral("START TRANSACTION")} + esperada.split(QStringLiteral("\n\n"))
                               + QStringList{QStringLiteral("COMMIT")});
        // Reading the stored bytes back shows that the escapes in the statement turned into the
        // very text typed, line break and backslash included.
        QCOMPARE(consultarDirecto(*m_directa, QStringLiteral("SELECT HEX(v) FROM ed WHERE id = 1")),
                 QString::fromLatin1(QStringLiteral("it's \\ \"x\"\n2").toUtf8().toHex().toUpper()));
    }

    // A paste of what was copied, a cell typed back to what it was: nothing to send.
    void loMismoNoEsUnCambio()
    {
        // The second value contains a real tab, the character that separates cells in copied text.
        // It is therefore copied inside quotes, and pasting has to take it back as one cell.
        crear(*m_directa, QStringLiteral("DROP TABLE IF EXISTS ed;\n"
                                         "CREATE TABLE ed (id INT PRIMARY KEY, v VARCHAR(20), w VARCHAR(20));\n"
                                         "INSERT INTO ed VALUES (1, 'uno', NULL), (2, 'con\ttab', 'x')"));
        Programa p;
        QCOMPARE(conectarMySqlDePruebas(), QString());
        QCOMPARE(consultar(QStringLiteral("SELECT * FROM ed ORDER BY id")), QStringList());
        ResultGrid *rejilla = p.ventana->grid();
        rejilla->selectionModel()->select(QItemSelection(modelo()->index(0, 1), modelo()->index(1, 1)),
                                          QItemSelectionModel::ClearAndSelect);
        p.ventana->accion(QStringLiteral("actCopiar"))->trigger();
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("uno\n\"con\ttab\"\n"));
        // The paste starts at the current cell, so this puts the two copied values back exactly
        // where they came from.
        rejilla->setCurrentIndex(modelo()->index(0, 1));
        QTest::keyClick(rejilla, Qt::Key_V, Qt::ControlModifier);
        QVERIFY(!modelo()->hasEdits());
        // A change taken back is no change either.
        poner(0, 1, QStringLiteral("otro"));
        QVERIFY(modelo()->hasEdits());
        poner(0, 1, QStringLiteral("uno"));
        QVERIFY(!modelo()->hasEdits());
        QVERIFY(!accion("actAplicarCambios")->isEnabled());
        // The same paste one column over changes what differs, and a NULL stays apart from "".
        rejilla->setCurrentIndex(modelo()->index(0, 2));
        QTest::keyClick(rejilla, Qt::Key_V, Qt::ControlModifier);
        // Both cells of w differ from what is pasted: NULL becomes 'uno' and 'x' becomes the text
        // with the tab.
        QCOMPARE(modelo()->edits()->changeCount(), 2);
        QCOMPARE(modelo()->index(1, 2).data(Qt::EditRole).toString(), QStringLiteral("con\ttab"));
        // Copying takes what the grid shows, changes included, and a row added in it.
        QCOMPARE(modelo()->addRow(), 2);
        poner(2, 1, QStringLiteral("nueva"));
        rejilla->selectionModel()->select(QItemSelection(modelo()->index(0, 1), modelo()->index(2, 2)),
                                          QItemSelectionModel::ClearAndSelect);
        p.ventana->accion(QStringLiteral("actCopiar"))->trigger();
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("uno\tuno\n\"con\ttab\"\t\"con\ttab\"\nnueva\t\n"));
        // Marking a row that exists only in the grid means it is never inserted, so the table ends
        // with its two original rows.
        modelo()->setDeleted({2}, true);
        QCOMPARE(aplicar().cajas, QStringList());
        QCOMPARE(consultarDirecto(*m_directa, QStringLiteral("SELECT CONCAT(v, '=', w) FROM ed ORDER BY id")),
                 QStringLiteral("uno=uno,con\ttab=con\ttab"));
    }

    // The keys a user edits with: F2 and typing, Enter; F2 and Enter alone on a NULL keeps
    // it NULL; Ctrl+0, Supr, Ins; long text in the viewer; the prompts before losing changes.
    void teclasYPreguntas()
    {
        crear(*m_directa, QStringLiteral("DROP TABLE IF EXISTS ed;\n"
                                         "CREATE TABLE ed (id INT PRIMARY KEY, v VARCHAR(20), nota TEXT);\n"
                                         "INSERT INTO ed VALUES (1, NULL, 'línea uno\r\nlínea dos'), (2, 'dos', NULL)"));
        Programa p;
        cancelarInicioSesion();
        p.ventana->show();
        // The window has to be really on screen, since the test works with focus, cell editors and
        // visibility checks.
        QVERIFY(QTest::qWaitForWindowExposed(p.ventana.get()));
        QCOMPARE(conectarMySqlDePruebas(), QString());
        QCOMPARE(consultar(QStringLiteral("SELECT * FROM ed ORDER BY id")), QStringList());
        ResultGrid *rejilla = p.ventana->grid();
        rejilla->setFocus();
        rejilla->setCurrentIndex(modelo()->index(0, 1));
        QTest::keyClick(rejilla, Qt::Key_F2);
        QLineEdit *linea = editorAbierto();
        QVERIFY(linea);
        QTest::keyClick(linea, Qt::Key_Return);
        // A late commit cannot be waited for when none is expected, so the event loop simply gets
        // time to deliver one before the check. The cell must still be NULL and not an empty text.
        QTest::qWait(50);
        QVERIFY(!modelo()->hasEdits());
        QVERIFY(modelo()->index(0, 1).data(QueryModel::kNullRole).toBool());
        rejilla->setCurrentIndex(modelo()->index(1, 1));
        QTest::keyClick(rejilla, Qt::Key_F2);
        linea = editorAbierto();
        QVERIFY(linea);
        // The old text is selected so that typing replaces it and does not add to it.
        linea->selectAll();
        QTest::keyClicks(linea, QStringLiteral("DOS"));
        QTest::keyClick(linea, Qt::Key_Return);
        // The view commits what Enter left on its next turn.
        QTRY_COMPARE(modelo()->index(1, 1).data(Qt::EditRole).toString(), QStringLiteral("DOS"));
        QVERIFY(modelo()->index(1, 1).data(Qt::BackgroundRole).isValid());
        rejilla->setCurrentIndex(modelo()->index(1, 2));
        QTest::keyClick(rejilla, Qt::Key_0, Qt::ControlModifier);
        QVERIFY(!modelo()->edits()->changed(1, 2)); // it was NULL already
        // A text of several lines goes to the viewer, which saves it with the line ends it had.
        rejilla->setCurrentIndex(modelo()->index(0, 2));
        // The answer is prepared before F2 because the viewer is modal. The text has \r\n inside,
        // and after adding "!" at the end the cell must still have \r\n and not the bare \n a text
        // editor works with.
        Ayudas::alAbrirseModal([](QWidget *w) {
            auto *visor = qobject_cast<TformMostrarMemo *>(w);
            QVERIFY(visor);
            QVERIFY(visor->ui->bGuardar->isVisible());
            visor->ui->txtMemo->moveCursor(QTextCursor::End);
            QTest::keyClicks(visor->ui->txtMemo, QStringLiteral("!"));
            visor->ui->bGuardar->click();
        });
        QTest::keyClick(rejilla, Qt::Key_F2);
        QTRY_VERIFY(modelo()->hasEdits() && modelo()->edits()->changed(0, 2));
        QCOMPARE(modelo()->index(0, 2).data(Qt::EditRole).toString(), QStringLiteral("línea uno\r\nlínea dos!"));
        QTest::keyClick(rejilla, Qt::Key_Insert);
        QCOMPARE(modelo()->rowCount(), 3);
        QCOMPARE(rejilla->currentIndex().row(), 2);
        rejilla->setCurrentIndex(modelo()->index(0, 0));
        QTest::keyClick(rejilla, Qt::Key_Delete);
        QVERIFY(modelo()->edits()->deleted(0));
        QVERIFY(modelo()->index(0, 1).data(Qt::FontRole).value<QFont>().strikeOut());
        // The same key takes the mark off again, so the row does not count among the changes asked
        // about below.
        QTest::keyClick(rejilla, Qt::Key_Delete);
        QVERIFY(!modelo()->edits()->deleted(0));
        // F9 with changes asks; Cancelar keeps them and sends nothing.
        p.ventana->txtSQL()->setText(QStringLiteral("SELECT 1"));
        QString pregunta;
        Ayudas::alAbrirseModal([&pregunta](QWidget *w) {
            auto *caja = qobject_cast<QMessageBox *>(w);
            QVERIFY(caja);
            pregunta = caja->text();
            pulsar(caja, QStringLiteral("&Cancelar"));
        });
        // The question opens and is answered within this call, so pregunta is already filled on
        // the next line. The three changes are v in row 2, nota in row 1 and the added row. Ctrl+0
        // on a NULL and the deletion taken back count for nothing.
        accion("actEjecutarSQL")->trigger();
        QCOMPARE(pregunta, QStringLiteral("La rejilla de «SQL» tiene 3 cambios sin aplicar. ¿Descartarlos?"));
        QVERIFY(modelo()->hasEdits());
        // The model still belongs to the old query, which shows that the new statement did not
        // run.
        QCOMPARE(modelo()->query()->sqlText(), QStringLiteral("SELECT * FROM ed ORDER BY id"));
        // Disconnecting and closing ask too.
        for (const char *orden : {"actDesconectar", "actSalir"}) {
            // Emptied on each round, so the text of the previous question cannot satisfy the check
            // if this order does not ask.
            pregunta.clear();
            Ayudas::alAbrirseModal([&pregunta](QWidget *w) {
                auto *caja = qobject_cast<QMessageBox *>(w);
                QVERIFY(caja);
                pregunta = caja->text();
                pulsar(caja, QStringLiteral("&Cancelar"));
            });
            accion(orden)->trigger();
            QVERIFY2(pregunta.contains(QStringLiteral("3 cambios sin aplicar")), orden);
            QVERIFY(md->conexionNativoMySQL->conexion()->connected());
            QVERIFY(p.ventana->isVisible());
        }
        // Descartar asks as well, then the grid is as read.
        Ayudas::alAbrirseModal([](QWidget *w) { pulsar(qobject_cast<QMessageBox *>(w), QStringLiteral("&Descartar")); });
        accion("actDescartarCambios")->trigger();
        QTRY_VERIFY(!modelo()->hasEdits());
        // The added row is gone as well, not only the changed values.
        QCOMPARE(modelo()->rowCount(), 2);
        QCOMPARE(modelo()->index(1, 1).data(Qt::EditRole).toString(), QStringLiteral("dos"));
        QCOMPARE(consultarDirecto(*m_directa, QStringLiteral("SELECT COALESCE(v, 'NULL') FROM ed ORDER BY id")),
                 QStringLiteral("NULL,dos"));
    }

    // Cancelar in the preview sends nothing and keeps the changes.
    void cancelarNoEnviaNada()
    {
        crear(*m_directa, QStringLiteral("DROP TABLE IF EXISTS ed;\nCREATE TABLE ed (id INT PRIMARY KEY, v INT);\n"
                                         "INSERT INTO ed VALUES (1, 1)"));
        Programa p;
        QCOMPARE(conectarMySqlDePruebas(), QString());
        QCOMPARE(consultar(QStringLiteral("SELECT * FROM ed")), QStringList());
        poner(0, 1, QStringLiteral("2"));
        const Envio e = aplicar(false);
        QVERIFY(e.mostrada);
        // For an INT column the old value is compared directly, without the cast to bytes that
        // text gets.
        QCOMPARE(e.vista, QStringLiteral("UPDATE `%1`.`ed` SET `v` = '2' WHERE `id` = '1' AND `v` <=> '1'")
                              .arg(Ayudas::servicio("TARVENIX_MYSQL_DATABASE")));
        QVERIFY(modelo()->hasEdits());
        QCOMPARE(consultarDirecto(*m_directa, QStringLiteral("SELECT v FROM ed")), QStringLiteral("1"));
    }

    // The link cut while the transaction runs: nothing is applied, the changes stay, and
    // the next apply reconnects and goes through.
    void enlaceCortadoAlAplicar()
    {
        crear(*m_directa, kTablaLenta);
        ProxyAbierto abierto;
        Programa p;
        QCOMPARE(conectarPorProxy(), QString());
        cambiarDosFilas();
        // The timer fires from the event loop that aplicar keeps running. At a second and a half
        // the first UPDATE is still in its three seconds of sleep, so the link breaks before any
        // COMMIT could be sent.
        QTimer::singleShot(1500, [] { proxy("cortar"); });
        const Envio e = aplicar();
        QCOMPARE(e.cajas.size(), 1);
        QVERIFY2(e.cajas.constFirst().startsWith(QStringLiteral("Conexión perdida: no se ha aplicado ningún cambio")),
                 qPrintable(e.cajas.constFirst()));
        QVERIFY(modelo()->hasEdits());
        proxy("pasar");
        QTRY_COMPARE_WITH_TIMEOUT(consultarDirecto(*m_directa, QStringLiteral("SELECT GROUP_CONCAT(v ORDER BY id) FROM ed")),
                                  QStringLiteral("1,2"), 10000);
        // Without the trigger the second attempt runs quickly. It uses the edits still in the
        // grid, which were not typed again.
        sql(*m_directa, QStringLiteral("DROP TRIGGER ed_lento"));
        QCOMPARE(aplicar().cajas, QStringList());
        QCOMPARE(consultarDirecto(*m_directa, QStringLiteral("SELECT GROUP_CONCAT(v ORDER BY id) FROM ed")),
                 QStringLiteral("10,20"));
    }

    // Esc while the transaction runs: the stop reaches the server, or with the link frozen
    // the session is left behind; either way the sheet is free again at once, the changes
    // stay, and the worker that comes back later commits nothing.
    void escAlAplicar_data()
    {
        QTest::addColumn<bool>("congelado");
        QTest::addColumn<QString>("caja");
        // The two outcomes have different wording: when the stop arrives the server is known to
        // have applied nothing, while over a frozen link the message only says that the changes
        // are still in the grid.
        QTest::newRow("la parada llega") << false << QStringLiteral("no se ha aplicado ningún cambio");
        QTest::newRow("enlace congelado") << true << QStringLiteral("los cambios siguen en la rejilla sin aplicar");
    }
    void escAlAplicar()
    {
        QFETCH(bool, congelado);
        QFETCH(QString, caja);
        crear(*m_directa, kTablaLenta);
        ProxyAbierto abierto;
        Programa p;
        QCOMPARE(conectarPorProxy(), QString());
        cambiarDosFilas();
        // The link freezes half a second before Esc, so the stop has to go out when nothing gets
        // through any more.
        if (congelado)
            QTimer::singleShot(1000, [] { proxy("congelar"); });
        QTimer::singleShot(1500, [] { accion("actCancelar")->trigger(); });
        const Envio e = aplicar();
        // aplicar ignores its own timeout, so a sheet that stayed busy has to be caught here.
        QVERIFY2(!hoja()->edicion()->aplicando(), "la hoja siguió ocupada tras Esc");
        QCOMPARE(e.cajas.size(), 1);
        QVERIFY2(e.cajas.constFirst().contains(caja, Qt::CaseInsensitive), qPrintable(e.cajas.constFirst()));
        QVERIFY(modelo()->hasEdits());
        QVERIFY(accion("actAplicarCambios")->isEnabled());
        proxy("pasar");
        // The first statement ends on the server, then its transaction, rolled back.
        QVERIFY2(terminaCon(*m_directa, &QString::isEmpty), qPrintable(transaccionesAbiertas(*m_directa)));
        // The values are read only once no transaction is open. Read earlier, they could still be
        // 1 and 2 while a late COMMIT was on its way.
        QCOMPARE(consultarDirecto(*m_directa, QStringLiteral("SELECT GROUP_CONCAT(v ORDER BY id) FROM ed")),
                 QStringLiteral("1,2"));
        sql(*m_directa, QStringLiteral("DROP TRIGGER ed_lento"));
        QCOMPARE(aplicar().cajas, QStringList());
        QCOMPARE(consultarDirecto(*m_directa, QStringLiteral("SELECT GROUP_CONCAT(v ORDER BY id) FROM ed")),
                 QStringLiteral("10,20"));
    }

    // F6 while the transaction runs: the sheet is free at once, its session and thread go,
    // and nothing is committed.
    void desconectarAlAplicar()
    {
        crear(*m_directa, kTablaLenta);
        // Qt's own pool (large image work) keeps its threads a while: they are not the program's.
        const auto hilos = [] {
            // Linux lists each thread of the process as a folder here, with its name in comm. The
            // kernel keeps 15 characters of a name, and "Thread (pooled)" is exactly that long. A
            // thread that ends between the listing and the opening of its file is not counted.
            int propios = 0;
            for (const QString &t : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                QFile nombre(QStringLiteral("/proc/self/task/%1/comm").arg(t));
                propios += nombre.open(QIODevice::ReadOnly) && !nombre.readAll().startsWith("Thread (pooled)");
            }
            return propios;
        };
        // Counts the account's sessions except the one asking. Reaching 0 needs that nobody else
        // is connected with the same account.
        const auto sesiones = [this] {
            return consultarDirecto(*m_directa, QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                                               "WHERE USER = '%1' AND ID <> CONNECTION_ID()")
                                                    .arg(Ayudas::servicio("TARVENIX_MYSQL_USER")));
        };
        Programa p;
        // Taken with the program running but not yet connected, so what must be gone at the end
        // are the threads that connecting and applying added.
        const int hilosAntes = hilos();
        QCOMPARE(conectarMySqlDePruebas(), QString());
        cambiarDosFilas();
        // The preview is answered here and not through aplicar(), which would wait for the end,
        // while this test has to act in the middle.
        Ayudas::alAbrirseModal([](QWidget *w) { qobject_cast<TformAplicarCambios *>(w)->ui->bAplicar->click(); });
        accion("actAplicarCambios")->trigger();
        // Waits until the server really shows an open transaction. Disconnecting earlier could
        // pass without having interrupted anything.
        QVERIFY(terminaCon(*m_directa, [](const QString &abiertas) { return !abiertas.isEmpty(); }));
        QVERIFY(hoja()->edicion()->aplicando());
        Ayudas::alAbrirseModal([](QWidget *w) { pulsar(qobject_cast<QMessageBox *>(w), QStringLiteral("&Descartar")); });
        accion("actDesconectar")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!hoja()->edicion()->aplicando(), 5000);
        QVERIFY(!hoja()->ocupada());
        QVERIFY2(terminaCon(*m_directa, &QString::isEmpty), qPrintable(transaccionesAbiertas(*m_directa)));
        QCOMPARE(consultarDirecto(*m_directa, QStringLiteral("SELECT GROUP_CONCAT(v ORDER BY id) FROM ed")),
                 QStringLiteral("1,2"));
        // The session and its threads may take a moment to close after the sheet is free, so both
        // are polled for up to ten seconds.
        QTRY_COMPARE_WITH_TIMEOUT(sesiones(), QStringLiteral("0"), 10000);
        QTRY_VERIFY2_WITH_TIMEOUT(hilos() <= hilosAntes, qPrintable(QStringLiteral("%1 hilos, antes %2").arg(hilos()).arg(hilosAntes)),
                                  10000);
    }

    // Through MariaDB's ODBC driver: the result's base table and columns come from the
    // driver, values go bound to markers, and a join stays read-only.
    void porOdbc()
    {
        crear(*m_directa, QStringLiteral("DROP TABLE IF EXISTS ed, ed_otra;\n"
                                         "CREATE TABLE ed (id INT PRIMARY KEY, v VARCHAR(20), nota TEXT);\n"
                                         "INSERT INTO ed VALUES (1, 'uno', 'a'), (2, 'dos', NULL), (3, 'tres', 'c');\n"
                                         "CREATE TABLE ed_otra (id INT PRIMARY KEY, n INT);\n"
                                         "INSERT INTO ed_otra VALUES (1, 1)"));
        Programa p;
        QCOMPARE(conectarOdbc(), QString());
        QCOMPARE(consultar(QStringLiteral("SELECT e.id, o.n FROM ed e JOIN ed_otra o ON o.id = e.id")), QStringList());
        QCOMPARE(modelo()->whyNotEditable(), EdicionRejilla::variasTablas());
        // A calculated column has to be recognised from what the driver reports too, with the same
        // reason as over the native connection.
        QCOMPARE(consultar(QStringLiteral("SELECT id, CONCAT(v, 'x') FROM ed")), QStringList());
        QCOMPARE(modelo()->whyNotEditable(), EdicionRejilla::calculada());
        QCOMPARE(consultar(QStringLiteral("SELECT * FROM ed ORDER BY id")), QStringList());
        QVERIFY2(modelo()->editable(), qPrintable(modelo()->whyNotEditable()));
        poner(0, 1, QStringLiteral("año 'uno'"));
        poner(1, 2, QStringLiteral("nota"));
        modelo()->setDeleted({2}, true);
        // The deleted row is still in the grid, so the new one gets index 3 and not 2. The table
        // has no automatic key, hence the id typed in.
        QCOMPARE(modelo()->addRow(), 3);
        poner(3, 0, QStringLiteral("4"));
        poner(3, 1, QStringLiteral("cuatro"));
        const Envio e = aplicar();
        QCOMPARE(e.cajas, QStringList());
        // The values are listed as comments under the statement, one for each marker and in the
        // same order. The doubled quotes belong to this listing. Only the first statement is
        // checked, as the text continues with the others.
        QVERIFY2(e.vista.startsWith(QStringLiteral("UPDATE `ed` SET `v` = ? WHERE `id` = ? AND `v` = ?\n-- 1 = 'año ''uno'''\n"
                                                   "-- 2 = '1'\n-- 3 = 'uno'")),
                 qPrintable(e.vista));
        QCOMPARE(consultarDirecto(*m_directa,
                                  QStringLiteral("SELECT CONCAT(id, '|', v, '|', COALESCE(nota, 'NULL')) FROM ed ORDER BY id")),
                 QStringLiteral("1|año 'uno'|a,2|dos|nota,4|cuatro|NULL"));
        // Once applied, the deleted row leaves the grid and the added one moves from index 3 to 2.
        QCOMPARE(modelo()->rowCount(), 3);
        QCOMPARE(modelo()->index(2, 1).data(Qt::EditRole).toString(), QStringLiteral("cuatro"));
        // Another session's change is a conflict here too.
        poner(0, 1, QStringLiteral("otra vez"));
        // The grid holds the value it has just applied, so the next change is compared with that
        // one and not with the 'uno' first read.
        sql(*m_directa, QStringLiteral("UPDATE ed SET v = 'ya no' WHERE id = 1"));
        const Envio conflicto = aplicar();
        QCOMPARE(conflicto.cajas.size(), 1);
        QVERIFY(conflicto.cajas.constFirst().startsWith(QStringLiteral("No se ha aplicado ningún cambio: otra sesión")));
    }
};

TARVENIX_TEST_MAIN(PruebaEdicion)
#include "tst_edicion.moc"
