// The statement at the caret and how it is sent: the program's own rules.
#include <QTest>

#include "platform/db/Sentencias.h"

// Table-driven checks of two functions on plain strings, with no connection or editor widget. Each
// test method takes its rows from the `_data` method of the same name: one set gives
// `bloqueEnCursor` a text and a zero-based line and compares the block it picks, the other asks
// `devuelveRegistros` whether a statement counts as returning records. The column names and types
// in a `_data` method must match the `QFETCH` calls of its partner.
class PruebaBloqueSQL : public QObject
{
    Q_OBJECT

private slots:
    void bloque_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<int>("linea");
        QTest::addColumn<QString>("enviado"); // "<fuera>" and "<nada>" are the two messages

        // Empty lines bound the block, and the break ending its last line stays when an empty line
        // follows, hence the final "\n" after B3.
        QTest::newRow("linea central de un bloque rodeado") << "A\n\nB1\nB2\nB3\n\nC" << 3 << "B1\nB2\nB3\n";
        QTest::newRow("bloque hasta la ultima linea") << "A\n\nB1\nB2" << 2 << "B1\nB2";
        QTest::newRow("una sola linea sin salto final") << "SELECT 1" << 0 << "SELECT 1";
        QTest::newRow("una sola linea con salto final") << "SELECT 1\n" << 0 << "SELECT 1";
        QTest::newRow("cursor tras el salto final") << "SELECT 1\n" << 1 << "<fuera>";
        // On an empty line the block just above is taken; the first line has none above, so there
        // the block below serves instead.
        QTest::newRow("vacia justo debajo del bloque") << "A1\nA2\n\nB" << 2 << "A1\nA2\n";
        QTest::newRow("vacia con otra vacia encima") << "A\n\n\nB" << 2 << "<nada>";
        QTest::newRow("primera linea vacia") << "\nB1\nB2\n\nC" << 0 << "B1\nB2\n";
        QTest::newRow("primera y segunda vacias") << "\n\nB" << 0 << "<nada>";
        QTest::newRow("primera vacia sin segunda") << "\n" << 0 << "<nada>";
        QTest::newRow("texto vacio") << "" << 0 << "<nada>";
        QTest::newRow("dos sentencias seguidas") << "SELECT 1\nSELECT 2" << 1 << "SELECT 1\nSELECT 2";
        QTest::newRow("linea de blancos dentro") << "A\n  \nB" << 0 << "A\n  \nB";
        // Only a line with no characters separates blocks; one holding blanks is content and is
        // sent as it is.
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
        // The two states without a statement become markers, so one comparison covers state and
        // text.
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
        // Expected true because "descripcion" contains "desc": the match is not limited to whole
        // words.
        QTest::newRow("columna con desc") << "UPDATE t SET descripcion = 1" << true;
        QTest::newRow("insert con select") << "INSERT INTO a SELECT * FROM b" << true;
        QTest::newRow("procedimiento") << "  CREATE PROCEDURE p() BEGIN END" << true;
        // The extra blank defeats the match, unlike the leading blanks in the row above.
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
};

// No application object is created, so code tested here cannot rely on an event loop.
QTEST_APPLESS_MAIN(PruebaBloqueSQL)
#include "tst_bloque_sql.moc"
