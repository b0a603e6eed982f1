// Splitting MySQL scripts at GO words: the exact statements produced.
#include <QTest>

#include "platform/db/ScriptSplitter.h"

namespace {

// Runs the one-shot split and turns the result into a plain list, so that QCOMPARE can check
// number, order and exact bytes of the statements together. The tests of UTF-8 scripts rely on the
// default encoding; windows1252() passes its own.
QList<QByteArray> partir(const QByteArray &script,
                         ScriptSplitter::Encoding codificacion = ScriptSplitter::Encoding::Utf8)
{
    const ScriptSplitter::Statements s = ScriptSplitter::split(script, codificacion);
    QList<QByteArray> lista;
    for (qsizetype i = 0; i < s.size(); ++i)
        lista << s[i].toByteArray();
    return lista;
}

} // namespace

class PruebaSeparadorScript : public QObject
{
    Q_OBJECT

private slots:
    void separar_data()
    {
        // separar() fetches these columns by name, and QFETCH needs the same name and type there.
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QList<QByteArray>>("sentencias");
        using L = QList<QByteArray>;
        QTest::newRow("vacio") << QByteArray() << L{};
        // A piece holding just blanks and comments gives no statement at all, rather than an empty
        // one, so three such pieces still make an empty list.
        QTest::newRow("solo blancos comentarios y GO") << QByteArray("  \r\n-- nada\r\n# tampoco\r\n/* ni esto */\r\nGO\r\ngo\r\n") << L{};
        QTest::newRow("crear GO insertar") << QByteArray("CREATE TABLE t (a INT)\r\nGO\r\nINSERT INTO t VALUES (1)\r\n")
                                           << L{"CREATE TABLE t (a INT)", "INSERT INTO t VALUES (1)"};
        QTest::newRow("go en minusculas y mezcla") << QByteArray("A\ngo\nB\ngO\nC") << L{"A", "B", "C"};
        QTest::newRow("GO entre comillas") << QByteArray("SELECT 'GO', \"GO\", `GO`") << L{"SELECT 'GO', \"GO\", `GO`"};
        // Comments are dropped and each run of blanks shrinks to one space, with none left at the
        // end.
        QTest::newRow("GO en comentario") << QByteArray("SELECT 1 -- GO\nFROM t /* GO */ # GO\n") << L{"SELECT 1 FROM t"};
        QTest::newRow("GOTO y GO_1") << QByteArray("SELECT GOTO, GO_1, GO1, $GO") << L{"SELECT GOTO, GO_1, GO1, $GO"};
        // GO cuts wherever it stands as a word, not just on a line of its own, so even an alias
        // named go splits the statement and the rest starts with the comma.
        QTest::newRow("go como alias") << QByteArray("SELECT 1 go, 2") << L{"SELECT 1", ", 2"};
        QTest::newRow("dos GO seguidos") << QByteArray("A\nGO\nGO\nB") << L{"A", "B"};
        QTest::newRow("punto y coma antes de GO") << QByteArray("A;\nGO\nB") << L{"A;", "B"};
        // Nothing after GO is swallowed: the semicolon opens the next statement.
        QTest::newRow("GO antes de punto y coma") << QByteArray("A\nGO;\nB") << L{"A", "; B"};
        QTest::newRow("solo punto y coma") << QByteArray("A;\nB;\n") << L{"A; B;"};
        // A block comment leaves no space behind, so the words on both sides of it join.
        QTest::newRow("comentario de bloque pega") << QByteArray("SELECT/**/1") << L{"SELECT1"};
        // Two hyphens open a comment even with no blank after them: "--3" goes, the line break
        // becomes a space, and "5 , 4" remains.
        QTest::newRow("menos menos") << QByteArray("SELECT 5--3\n, 4") << L{"SELECT 5 , 4"};
        QTest::newRow("menos y barra sueltos") << QByteArray("SELECT 6-2/1") << L{"SELECT 6-2/1"};
        QTest::newRow("saltos CR") << QByteArray("SELECT\r1\rGO\rSELECT 2") << L{"SELECT 1", "SELECT 2"};
        QTest::newRow("saltos LF") << QByteArray("SELECT\n1\n\n\nGO\nSELECT 2") << L{"SELECT 1", "SELECT 2"};
        QTest::newRow("saltos CR LF") << QByteArray("SELECT\r\n  1\r\n\r\nGO\r\n") << L{"SELECT 1"};
        // Blanks inside quotes are not collapsed, but a line break there comes out as CR LF
        // whatever the script used.
        QTest::newRow("salto dentro de comillas") << QByteArray("SELECT 'a\nb'") << L{"SELECT 'a\r\nb'"};
        QTest::newRow("barra invertida y comillas dobladas") << QByteArray("SELECT 'it\\'s GO', 'O''GO'") << L{"SELECT 'it\\'s GO', 'O''GO'"};
        // An open quote runs to the end of the script, so the GO inside it does not cut.
        QTest::newRow("comillas sin cerrar") << QByteArray("SELECT 'abc\nGO\nSELECT 2") << L{"SELECT 'abc\r\nGO\r\nSELECT 2"};
        QTest::newRow("comentario sin cerrar") << QByteArray("SELECT 1 /* GO\nSELECT 2") << L{"SELECT 1"};
        // A number ends at the first character that cannot continue it, so GO glued to it still
        // separates. In GO1, above, the digit belongs to the word instead.
        QTest::newRow("numeros") << QByteArray("SELECT 1e5GO, 0x1FGO, .5GO") << L{"SELECT 1e5", ", 0x1F", ", .5"};
        QTest::newRow("letras acentuadas") << QByteArray("SELECT a\xC3\xB1GO, \xC3\xB1GO") << L{"SELECT a\xC3\xB1GO, \xC3\xB1GO"};
        QTest::newRow("simbolos dobles") << QByteArray("SELECT 1<=2, 3<>4, 1<<2") << L{"SELECT 1<=2, 3<>4, 1<<2"};
        // A backslash escapes the character after it, but a line break stays a line break.
        QTest::newRow("barra antes de CR LF") << QByteArray("'\\\r\n'") << L{"'\\\r\n'"};
        QTest::newRow("barra antes de LF") << QByteArray("'\\\n'") << L{"'\\\r\n'"};
        QTest::newRow("barra antes de CR") << QByteArray("'\\\r'") << L{"'\\\r\n'"};
        // The backslash takes the first CR alone, which becomes CR LF; the CR LF after it counts
        // as one more break, so two come out.
        QTest::newRow("barra antes de CR CR LF") << QByteArray("'\\\r\r\n'") << L{"'\\\r\n\r\n'"};
        QTest::newRow("marca de orden de bytes") << QByteArray("\xEF\xBB\xBFSELECT 1\r\nGO\r\nSELECT 2") << L{"SELECT 1", "SELECT 2"};
        QTest::newRow("marca de orden de bytes sola") << QByteArray("\xEF\xBB\xBF") << L{};
        // Characters after Latin-1 that Windows-1252 holds at 0x80-0x9F are symbols; its
        // codes 192-255 are letters.
        QTest::newRow("S con caron es simbolo") << QByteArray("SELECT a\xC5\xA0GO, 2") << L{"SELECT a\xC5\xA0", ", 2"};
        QTest::newRow("puntos suspensivos son simbolo") << QByteArray("SELECT a\xE2\x80\xA6GO") << L{"SELECT a\xE2\x80\xA6"};
        // The multiplication sign is code 215, inside 192-255, so it counts as a letter and GO
        // stays part of the word.
        QTest::newRow("por es letra") << QByteArray("SELECT a\xC3\x97GO") << L{"SELECT a\xC3\x97GO"};
        QTest::newRow("letra griega") << QByteArray("SELECT \xCE\xB1GO") << L{"SELECT \xCE\xB1GO"};
        // Semicolons never cut, which is what lets a procedure body stay in one piece up to its
        // GO.
        QTest::newRow("procedimiento con punto y coma") << QByteArray("CREATE PROCEDURE p()\nBEGIN\n  SELECT 1;\n  SELECT 2;\nEND\nGO\nCALL p()")
                                                        << L{"CREATE PROCEDURE p() BEGIN SELECT 1; SELECT 2; END", "CALL p()"};
    }
    void separar()
    {
        QFETCH(QByteArray, script);
        QFETCH(QList<QByteArray>, sentencias);
        QCOMPARE(partir(script), sentencias);
    }

    // A file that is not UTF-8 reads as Windows-1252, and its statements come out as UTF-8.
    void windows1252_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QList<QByteArray>>("sentencias");
        using L = QList<QByteArray>;
        QTest::newRow("S con caron es simbolo") << QByteArray("SELECT a\x8AGO, 2") << L{"SELECT a\xC5\xA0", ", 2"};
        QTest::newRow("euro es simbolo") << QByteArray("SELECT a\x80GO") << L{"SELECT a\xE2\x82\xAC"};
        QTest::newRow("enie es letra") << QByteArray("SELECT a\xF1GO") << L{"SELECT a\xC3\xB1GO"};
        QTest::newRow("por es letra") << QByteArray("SELECT a\xD7GO") << L{"SELECT a\xC3\x97GO"};
        // Read as Windows-1252, the three bytes of the mark are ordinary characters, and each
        // becomes two bytes of UTF-8.
        QTest::newRow("no se quita marca") << QByteArray("\xEF\xBB\xBFx") << L{"\xC3\xAF\xC2\xBB\xC2\xBFx"};
        QTest::newRow("comillas y saltos") << QByteArray("INSERT INTO t VALUES ('cami\xF3n\nrojo')")
                                           << L{"INSERT INTO t VALUES ('cami\xC3\xB3n\r\nrojo')"};
    }
    void windows1252()
    {
        QFETCH(QByteArray, script);
        QFETCH(QList<QByteArray>, sentencias);
        QCOMPARE(partir(script, ScriptSplitter::Encoding::Windows1252), sentencias);
    }

    // Reading statement by statement gives what splitting at once gives, where each starts,
    // and which can share a request.
    void lectorPorSentencias()
    {
        const QByteArray script = "-- cabecera\r\nSELECT 1;\r\nGO\r\n\r\n  INSERT INTO t VALUES (';');\r\nGO\r\n"
                                  "SELECT 1; SELECT 2\r\nGO\r\nSELECT 'abc";
        ScriptSplitter::Reader lector(script);
        QList<QByteArray> vistas;
        QList<qsizetype> lineas;
        QList<int> puntosYComa;
        QList<bool> acabaEnPuntoYComa;
        QList<bool> sinCerrar;
        // next() moves to the following statement, and the calls below describe that one until it
        // is called again.
        while (lector.next()) {
            sinCerrar << lector.unclosedQuote();
            vistas << lector.statement().toByteArray();
            lineas << ScriptSplitter::lineAt(script, lector.offset());
            puntosYComa << lector.semicolons();
            acabaEnPuntoYComa << lector.endsWithSemicolon();
        }
        QCOMPARE(vistas, partir(script));
        QCOMPARE(lineas, (QList<qsizetype>{2, 5, 7, 9}));
        // The semicolon inside quotes in the INSERT is not counted. The third statement has one in
        // the middle, so it counts 1 yet does not end with it.
        QCOMPARE(puntosYComa, (QList<int>{1, 1, 1, 0}));
        QCOMPARE(acabaEnPuntoYComa, (QList<bool>{true, true, false, false}));
        QCOMPARE(sinCerrar, (QList<bool>{false, false, false, true}));
        QCOMPARE(ScriptSplitter::Reader(script).count(), 4);
    }
};

// No application object is created, so a test added here cannot rely on an event loop.
QTEST_APPLESS_MAIN(PruebaSeparadorScript)
#include "tst_separador_script.moc"
