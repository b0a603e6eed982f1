// Runs a script file through the program's script processor over native MySQL: the
// statements run, the time and the memory the run added.
#include "ConexionPruebas.h"
#include "Memoria.h"
#include "platform/db/mysql/MySqlScript.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

// Opens an event loop around one script run: the signals are connected, the file is loaded and
// started, and the loop ends when finished gives the statement count or failed sets exit code 1.
// The figures are printed only after a finished run.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "uso: bench_script FICHERO\n");
        return 2;
    }
    MySqlConnection conexion;
    prepararConexionDePruebas(conexion);

    // Taken before the script object exists, so the growth printed at the end includes what
    // loading the file cost.
    const qint64 antes = memoriaKb("VmRSS");
    QElapsedTimer reloj;
    reloj.start();
    MySqlScript script(&conexion);
    qint64 sentencias = 0;
    QObject::connect(&script, &MySqlScript::finished, [&](qint64 n) {
        sentencias = n;
        app.quit();
    });
    QObject::connect(&script, &MySqlScript::failed, [&](const QString &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e));
        app.exit(1);
    });
    script.loadFromFile(QString::fromLocal8Bit(argv[1]));
    script.execute();
    if (app.exec() != 0)
        return 1;
    std::printf("sentencias=%lld ms=%lld memoria_de_mas_kb=%lld\n", static_cast<long long>(sentencias),
                static_cast<long long>(reloj.elapsed()), static_cast<long long>(memoriaKb("VmHWM") - antes));
    return 0;
}
