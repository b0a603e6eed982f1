// Typing in one long line, as a dump with one INSERT per line makes it: a line of N KB
// of VALUES tuples in the editor with its highlighting and completion, shown; prints the
// time of a key typed in the middle of the line until it is painted (best, median and worst of nine),
// of moving the caret from the start into the middle and painting, and of moving it on to
// just past the next parenthesis, where the braces are matched. The same again in plain
// text, as the memo and "Última SQL ejecutada" show it.
//   bench_linea [KB...]        (default 1024 and 20480)
#include "platform/editor/SqlEditor.h"
#include "query/Completado.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QByteArray lineaDeVolcado(qint64 bytes)
{
    QByteArray linea = "INSERT INTO pedidos (id, cliente, importe, fecha, nota) VALUES ";
    linea.reserve(bytes + 200);
    for (qint64 n = 0; linea.size() < bytes; ++n) {
        linea += "(" + QByteArray::number(n) + ", 'cliente " + QByteArray::number(n * 7919 % 100000) + "', "
                 + QByteArray::number(double(n % 9973) / 7, 'f', 2) + ", '2024-0" + QByteArray::number(n % 9 + 1)
                 + "-1" + QByteArray::number(n % 10) + "', " + (n % 5 ? "NULL" : "'revisar el envío'") + "), ";
    }
    return linea;
}

double ms(const QElapsedTimer &reloj)
{
    return double(reloj.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<int> tamanos;
    for (int i = 1; i < argc; ++i)
        tamanos.push_back(std::atoi(argv[i]));
    if (tamanos.empty())
        tamanos = {1024, 20480};
    for (const int kb : tamanos)
    for (const bool sql : {true, false}) {
        SqlEditor editor;
        editor.setSqlLook(sql);
        editor.setDialect(SqlLexer::Dialect::MySql);
        editor.resize(1000, 700);
        editor.show();
        // Completion listens to every key, as in the main window.
        Completado completado(&editor, [] { return nullptr; });
        const QByteArray linea = lineaDeVolcado(qint64(kb) * 1024);
        // Other lines on screen, as in a dump: painting them must not cost the long one.
        editor.setBytes(linea + "\nSELECT COUNT(*) FROM pedidos;\n\n-- fin del volcado\n");
        editor.repaint();
        QCoreApplication::processEvents();

        QElapsedTimer reloj;
        reloj.start();
        editor.SendScintilla(QsciScintilla::SCI_GOTOPOS, static_cast<unsigned long>(linea.size() / 2));
        editor.repaint();
        const double irAlMedio = ms(reloj);

        std::vector<double> teclas;
        for (int i = 0; i < 9; ++i) {
            reloj.restart();
            QKeyEvent tecla(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
            QApplication::sendEvent(&editor, &tecla);
            editor.repaint();
            teclas.push_back(ms(reloj));
        }
        std::sort(teclas.begin(), teclas.end());

        const auto caret = static_cast<qsizetype>(editor.SendScintilla(QsciScintilla::SCI_GETCURRENTPOS));
        reloj.restart();
        editor.SendScintilla(QsciScintilla::SCI_GOTOPOS, static_cast<unsigned long>(editor.bytes().indexOf('(', caret) + 1));
        editor.repaint();
        const double irAlParentesis = ms(reloj);
        std::printf("linea_kb=%d modo=%s ir_al_medio_ms=%.1f tecla_ms_mejor=%.1f tecla_ms_mediana=%.1f tecla_ms_peor=%.1f "
                    "ir_al_parentesis_ms=%.1f\n", kb, sql ? "sql" : "texto", irAlMedio, teclas.front(),
                    teclas[teclas.size() / 2], teclas.back(), irAlParentesis);
        std::fflush(stdout);
    }
    return 0;
}
