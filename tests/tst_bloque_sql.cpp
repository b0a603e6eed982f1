// The statement at the caret and how it is sent: the program's own rules.
#include <QTest>

#include "platform/db/RowidSelect.h"
#include "platform/db/Sentencias.h"

// Checks three text rules that decide what is sent to the server: bloqueEnCursor picks the block
// of lines around the caret, devuelveRegistros says whether a statement is expected to return
// rows, and withRowid adds a ROWID column to an Oracle query. Qt Test runs each slot once per row
// of its "_data" twin, so the QFETCH names and types must match the addColumn calls. The rows are
// plain strings and share no state, so their order is free.
class PruebaBloqueSQL : public QObject
{
    Q_OBJECT

private slots:
    void bloque_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<int>("linea");
        QTest::addColumn<QString>("enviado"); // "<fuera>" and "<nada>" are the two messages

        // Lines count from 0, so 3 is B2. The block runs between the empty lines on either side,
        // and the break after B3 stays because an empty line follows it.
        QTest::newRow("linea central de un bloque rodeado") << "A\n\nB1\nB2\nB3\n\nC" << 3 << "B1\nB2\nB3\n";
        QTest::newRow("bloque hasta la ultima linea") << "A\n\nB1\nB2" << 2 << "B1\nB2";
        QTest::newRow("una sola linea sin salto final") << "SELECT 1" << 0 << "SELECT 1";
        // A break that ends the whole text is dropped, unlike one followed by an empty line.
        QTest::newRow("una sola linea con salto final") << "SELECT 1\n" << 0 << "SELECT 1";
        // The caret on the line after the final break is outside the text, which is a different
        // result from standing on an empty line with no block.
        QTest::newRow("cursor tras el salto final") << "SELECT 1\n" << 1 << "<fuera>";
        // An empty line belongs to the block directly above it. With another empty line above, as
        // in the next row, there is no statement, even though B comes right below.
        QTest::newRow("vacia justo debajo del bloque") << "A1\nA2\n\nB" << 2 << "A1\nA2\n";
        QTest::newRow("vacia con otra vacia encima") << "A\n\n\nB" << 2 << "<nada>";
        QTest::newRow("primera linea vacia") << "\nB1\nB2\n\nC" << 0 << "B1\nB2\n";
        QTest::newRow("primera y segunda vacias") << "\n\nB" << 0 << "<nada>";
        QTest::newRow("primera vacia sin segunda") << "\n" << 0 << "<nada>";
        QTest::newRow("texto vacio") << "" << 0 << "<nada>";
        // Only empty lines separate blocks; two statements on adjacent lines go out together.
        QTest::newRow("dos sentencias seguidas") << "SELECT 1\nSELECT 2" << 1 << "SELECT 1\nSELECT 2";
        // A line holding only blanks is not empty: it does not split a block, and it can be a
        // block by itself, as in the next row.
        QTest::newRow("linea de blancos dentro") << "A\n  \nB" << 0 << "A\n  \nB";
        QTest::newRow("bloque de blancos") << "X\n\n \t\n\nY" << 2 << " \t\n";
        QTest::newRow("sin tocar mayusculas ni blancos") << "  select *  \nfrom t;" << 1 << "  select *  \nfrom t;";
        QTest::newRow("ultima linea vacia de varias") << "A\n\n" << 1 << "A\n";
        // Each line keeps the break the editor holds: a literal that spans lines reaches
        // the server as typed.
        QTest::newRow("saltos CR LF") << "X\r\n\r\nINSERT INTO t\r\nVALUES ('uno\r\ndos')\r\n\r\nY" << 3
                                      << "INSERT INTO t\r\nVALUES ('uno\r\ndos')\r\n";
        QTest::newRow("saltos mezclados") << "SELECT 'a\rb\nc\r\nd'" << 2 << "SELECT 'a\rb\nc\r\nd'";
        QTest::newRow("CR LF al final del texto") << "SELECT 1\r\nFROM t\r\n" << 0 << "SELECT 1\r\nFROM t";
        QTest::newRow("CR solos, vacia debajo") << "A\rB\r\rC" << 0 << "A\rB\r";
    }
    void bloque()
    {
        QFETCH(QString, editor);
        QFETCH(int, linea);
        QFETCH(QString, enviado);
        const BloqueSQL b = bloqueEnCursor(editor, linea);
        // Both states without a statement become markers, so one comparison covers the state and
        // the text.
        const QString obtenido = b.estado == BloqueSQL::CursorFuera ? QStringLiteral("<fuera>")
                               : b.estado == BloqueSQL::SinSentencia ? QStringLiteral("<nada>")
                                                                     : b.texto;
        QCOMPARE(obtenido, enviado);
    }

    void devuelve_data()
    {
        QTest::addColumn<QString>("sentencia");
        QTest::addColumn<bool>("abre");
        QTest::newRow("select") << "SELECT * FROM t" << true;
        QTest::newRow("minusculas") << "select 1" << true;
        QTest::newRow("desc") << "desc t" << true;
        QTest::newRow("show") << "SHOW TABLES" << true;
        // The match is on text, not on whole words: the "desc" in "descripcion" is enough to
        // expect rows.
        QTest::newRow("columna con desc") << "UPDATE t SET descripcion = 1" << true;
        QTest::newRow("insert con select") << "INSERT INTO a SELECT * FROM b" << true;
        QTest::newRow("procedimiento") << "  CREATE PROCEDURE p() BEGIN END" << true;
        // The two words must be separated by exactly one blank, so the second blank here turns the
        // answer to false.
        QTest::newRow("procedimiento con dos blancos") << "CREATE  PROCEDURE p()" << false;
        QTest::newRow("delete") << "DELETE FROM t" << false;
        QTest::newRow("update") << "UPDATE t SET a = 1" << false;
        QTest::newRow("vacia") << "" << false;
        QTest::newRow("con saltos") << "\n\rDROP TABLE t\n\r" << false;
    }
    void devuelve()
    {
        QFETCH(QString, sentencia);
        QFETCH(bool, abre);
        QCOMPARE(devuelveRegistros(sentencia), abre);
    }

    // An Oracle query of one table also reads each row's ROWID, last; anything else goes as
    // typed, with why its rows cannot be told apart.
    void conRowid_data()
    {
        QTest::addColumn<QString>("sentencia");
        QTest::addColumn<QString>("enviada"); // empty: not rewritten
        QTest::addColumn<QString>("tabla");
        QTest::addColumn<QStringList>("columnas");
        QTest::addColumn<QString>("porQue");
        const QString varias = QStringLiteral("resultado de varias tablas");
        const QString calculada = QStringLiteral("columna calculada");
        const QString agrupado = QStringLiteral("resultado agrupado o combinado");
        // Oracle rejects a bare * beside another column, so the star is qualified with the table
        // name. The column list stays empty for a star, and the unquoted table name is reported in
        // upper case.
        QTest::newRow("todo") << "SELECT * FROM emp" << "SELECT emp.* , emp.ROWID FROM emp" << "EMP" << QStringList() << "";
        // Once the table has an alias, the star and ROWID must use it; the reported name leaves
        // out the schema.
        QTest::newRow("todo con alias y orden") << "select * from scott.emp e where e.sal > 1 order by 1"
                                                << "select e.* , e.ROWID from scott.emp e where e.sal > 1 order by 1" << "EMP"
                                                << QStringList() << "";
        // The list holds the table's own column names, ENAME rather than the alias "nombre".
        QTest::newRow("columnas con alias") << "SELECT ename AS nombre, e.sal FROM emp e"
                                            << "SELECT ename AS nombre, e.sal , e.ROWID FROM emp e" << "EMP"
                                            << QStringList{"ENAME", "SAL"} << "";
        // Quoted names keep their case and their quotes in the text sent, but are reported without
        // the quotes.
        QTest::newRow("nombre entre comillas") << "SELECT \"Mixto\" FROM \"Tabla Rara\""
                                               << "SELECT \"Mixto\" , \"Tabla Rara\".ROWID FROM \"Tabla Rara\"" << "Tabla Rara"
                                               << QStringList{"Mixto"} << "";
        // The addition goes after the line break; on the comment's own line it would be part of
        // the comment.
        QTest::newRow("comentario de línea antes de FROM") << "SELECT a -- la a\nFROM t"
                                                          << "SELECT a -- la a\n, t.ROWID FROM t" << "T" << QStringList{"A"} << "";
        QTest::newRow("una coma en un texto del WHERE") << "SELECT a FROM t WHERE b = 'x, y JOIN z'"
                                                        << "SELECT a , t.ROWID FROM t WHERE b = 'x, y JOIN z'" << "T"
                                                        << QStringList{"A"} << "";
        QTest::newRow("unión de tablas") << "SELECT a FROM t, u" << "" << "" << QStringList() << varias;
        QTest::newRow("join") << "SELECT t.a FROM t JOIN u ON u.id = t.id" << "" << "" << QStringList() << varias;
        QTest::newRow("subconsulta en FROM") << "SELECT a FROM (SELECT a FROM t)" << "" << "" << QStringList() << varias;
        QTest::newRow("expresión") << "SELECT a, b + 1 FROM t" << "" << "" << QStringList() << calculada;
        QTest::newRow("función") << "SELECT UPPER(a) FROM t" << "" << "" << QStringList() << calculada;
        // The prefix x is not the alias y, so the column cannot be tied to the table and counts as
        // calculated.
        QTest::newRow("columna de otro alias") << "SELECT x.a FROM t y" << "" << "" << QStringList() << calculada;
        QTest::newRow("todo y una columna más") << "SELECT t.*, a FROM t" << "" << "" << QStringList() << calculada;
        QTest::newRow("distinct") << "SELECT DISTINCT a FROM t" << "" << "" << QStringList() << agrupado;
        QTest::newRow("group by") << "SELECT a FROM t GROUP BY a" << "" << "" << QStringList() << agrupado;
        QTest::newRow("union") << "SELECT a FROM t UNION SELECT a FROM u" << "" << "" << QStringList() << agrupado;
        // No reason is given when the text is not a query on a table, so an empty reason alone
        // does not mean the statement was rewritten; the text has to be looked at too.
        QTest::newRow("no es una consulta") << "UPDATE t SET a = 1" << "" << "" << QStringList() << "";
        QTest::newRow("FROM en un comentario") << "SELECT 1 /* FROM t */" << "" << "" << QStringList() << "";
    }
    void conRowid()
    {
        QFETCH(QString, sentencia);
        QFETCH(QString, enviada);
        QFETCH(QString, tabla);
        QFETCH(QStringList, columnas);
        QFETCH(QString, porQue);
        const RowidSelect r = withRowid(sentencia);
        // QCOMPARE leaves the function at the first mismatch, so a wrong text hides the checks
        // after it.
        QCOMPARE(r.text, enviada);
        QCOMPARE(r.table, tabla);
        QCOMPARE(r.columns, columnas);
        QCOMPARE(r.whyNot, porQue);
    }
};

// Runs without creating an application object, so tests added here cannot rely on an event loop.
QTEST_APPLESS_MAIN(PruebaBloqueSQL)
#include "tst_bloque_sql.moc"
