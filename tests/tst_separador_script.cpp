// Splitting MySQL scripts at GO words: the exact statements produced.
#include <QTest>

#include "platform/db/ScriptSplitter.h"

namespace {

QList<QByteArray> partir(const QByteArray &script)
{
    const ScriptSplitter::Statements s = ScriptSplitter::split(script);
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
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QList<QByteArray>>("sentencias");
        using L = QList<QByteArray>;
        QTest::newRow("vacio") << QByteArray() << L{};
        QTest::newRow("solo blancos comentarios y GO") << QByteArray("  \r\n-- nada\r\n# tampoco\r\n/* ni esto */\r\nGO\r\ngo\r\n") << L{};
        QTest::newRow("crear GO insertar") << QByteArray("CREATE TABLE t (a INT)\r\nGO\r\nINSERT INTO t VALUES (1)\r\n")
                                           << L{"CREATE TABLE t (a INT)", "INSERT INTO t VALUES (1)"};
        QTest::newRow("go en minusculas y mezcla") << QByteArray("A\ngo\nB\ngO\nC") << L{"A", "B", "C"};
        QTest::newRow("GO entre comillas") << QByteArray("SELECT 'GO', \"GO\", `GO`") << L{"SELECT 'GO', \"GO\", `GO`"};
        QTest::newRow("GO en comentario") << QByteArray("SELECT 1 -- GO\nFROM t /* GO */ # GO\n") << L{"SELECT 1 FROM t"};
        QTest::newRow("GOTO y GO_1") << QByteArray("SELECT GOTO, GO_1, GO1, $GO") << L{"SELECT GOTO, GO_1, GO1, $GO"};
        QTest::newRow("go como alias") << QByteArray("SELECT 1 go, 2") << L{"SELECT 1", ", 2"};
        QTest::newRow("dos GO seguidos") << QByteArray("A\nGO\nGO\nB") << L{"A", "B"};
        QTest::newRow("punto y coma antes de GO") << QByteArray("A;\nGO\nB") << L{"A;", "B"};
        QTest::newRow("GO antes de punto y coma") << QByteArray("A\nGO;\nB") << L{"A", "; B"};
        QTest::newRow("solo punto y coma") << QByteArray("A;\nB;\n") << L{"A; B;"};
        QTest::newRow("comentario de bloque pega") << QByteArray("SELECT/**/1") << L{"SELECT1"};
        QTest::newRow("menos menos") << QByteArray("SELECT 5--3\n, 4") << L{"SELECT 5 , 4"};
        QTest::newRow("menos y barra sueltos") << QByteArray("SELECT 6-2/1") << L{"SELECT 6-2/1"};
        QTest::newRow("saltos CR") << QByteArray("SELECT\r1\rGO\rSELECT 2") << L{"SELECT 1", "SELECT 2"};
        QTest::newRow("saltos LF") << QByteArray("SELECT\n1\n\n\nGO\nSELECT 2") << L{"SELECT 1", "SELECT 2"};
        QTest::newRow("saltos CR LF") << QByteArray("SELECT\r\n  1\r\n\r\nGO\r\n") << L{"SELECT 1"};
        QTest::newRow("salto dentro de comillas") << QByteArray("SELECT 'a\nb'") << L{"SELECT 'a\r\nb'"};
        QTest::newRow("barra invertida y comillas dobladas") << QByteArray("SELECT 'it\\'s GO', 'O''GO'") << L{"SELECT 'it\\'s GO', 'O''GO'"};
        QTest::newRow("comillas sin cerrar") << QByteArray("SELECT 'abc\nGO\nSELECT 2") << L{"SELECT 'abc\r\nGO\r\nSELECT 2"};
        QTest::newRow("comentario sin cerrar") << QByteArray("SELECT 1 /* GO\nSELECT 2") << L{"SELECT 1"};
        QTest::newRow("numeros") << QByteArray("SELECT 1e5GO, 0x1FGO, .5GO") << L{"SELECT 1e5", ", 0x1F", ", .5"};
        QTest::newRow("letras acentuadas") << QByteArray("SELECT a\xC3\xB1GO, \xC3\xB1GO") << L{"SELECT a\xC3\xB1GO, \xC3\xB1GO"};
        QTest::newRow("simbolos dobles") << QByteArray("SELECT 1<=2, 3<>4, 1<<2") << L{"SELECT 1<=2, 3<>4, 1<<2"};
        QTest::newRow("procedimiento con punto y coma") << QByteArray("CREATE PROCEDURE p()\nBEGIN\n  SELECT 1;\n  SELECT 2;\nEND\nGO\nCALL p()")
                                                        << L{"CREATE PROCEDURE p() BEGIN SELECT 1; SELECT 2; END", "CALL p()"};
    }
    void separar()
    {
        QFETCH(QByteArray, script);
        QFETCH(QList<QByteArray>, sentencias);
        QCOMPARE(partir(script), sentencias);
    }
};

QTEST_APPLESS_MAIN(PruebaSeparadorScript)
#include "tst_separador_script.moc"
