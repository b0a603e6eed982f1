// Opens a text file in the program's SQL editor as "Abrir fichero SQL" does (or, with
// --memo, as the script window's preview does): how long until the whole text is in,
// the longest the window went without answering meanwhile, the memory it took, and
// how long a jump to the end of the text and a key typed there take to paint.
#include "Esperar.h"
#include "Memoria.h"
#include "platform/editor/SqlEditor.h"
#include "platform/editor/TextLoader.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool memo = argc > 2 && QByteArray(argv[1]) == "--memo";
    if (argc < 2 || (QByteArray(argv[1]) == "--memo" && !memo)) {
        std::fprintf(stderr, "uso: bench_editor [--memo] FICHERO\n");
        return 2;
    }
    const QString ruta = QString::fromLocal8Bit(argv[memo ? 2 : 1]);
    SqlEditor editor;
    editor.setSqlLook(!memo);
    if (!memo)
        editor.setDialect(SqlLexer::Dialect::MySql);
    editor.resize(900, 600);
    editor.show();
    QCoreApplication::processEvents();
    const qint64 antes = memoriaKb("VmRSS");

    QElapsedTimer entreTicks;
    qint64 peorHueco = 0;
    QTimer tic;
    QObject::connect(&tic, &QTimer::timeout, [&] { peorHueco = std::max(peorHueco, entreTicks.restart()); });

    QElapsedTimer reloj;
    reloj.start();
    entreTicks.start();
    tic.start(10);
    bool terminada = false;
    TextLoader *carga = TextLoader::start(&editor, ruta, memo);
    QObject::connect(carga, &TextLoader::finished, [&] { terminada = true; });
    QObject::connect(carga, &TextLoader::failed, [&](const QString &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e));
        std::exit(1);
    });
    // What blocks before start() returns counts as a gap too.
    peorHueco = std::max(peorHueco, entreTicks.elapsed());
    esperar([&] { return terminada; });
    // Up to the first paint of the new text.
    editor.repaint();
    peorHueco = std::max(peorHueco, entreTicks.elapsed());
    const qint64 cargado = reloj.elapsed();
    tic.stop();
    const qint64 pico = memoriaKb("VmHWM");

    // A jump to the end, and a key typed there.
    reloj.restart();
    editor.SendScintilla(QsciScintilla::SCI_DOCUMENTEND);
    editor.repaint();
    const qint64 alFinal = reloj.restart();
    editor.SendScintilla(QsciScintilla::SCI_ADDTEXT, 1UL, "x");
    editor.repaint();
    const qint64 tecla = reloj.elapsed();

    std::printf("bytes=%lld lineas=%d carga_ms=%lld hueco_max_ms=%lld memoria_de_mas_kb=%lld fichero_kb=%lld "
                "ir_al_final_ms=%lld tecla_al_final_ms=%lld\n",
                static_cast<long long>(QFileInfo(ruta).size()), editor.lines(), static_cast<long long>(cargado),
                static_cast<long long>(peorHueco), static_cast<long long>(pico - antes),
                static_cast<long long>(QFileInfo(ruta).size() / 1024), static_cast<long long>(alFinal), static_cast<long long>(tecla));
    return 0;
}
