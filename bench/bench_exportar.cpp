// Exports a query's result to CSV through the program's exporter. First the whole
// run as a user would start it (the export begins as the rows begin to arrive); then,
// on a result already in the grid, the memory the export itself adds.
// Connection from TARVENIX_MYSQL_* variables; arguments: SQL and the file, whose
// extension says the format (.csv or .xlsx).
#include "ConexionPruebas.h"
#include "Memoria.h"
#include "platform/db/QueryModel.h"
#include "platform/db/mysql/MySqlQuery.h"
#include "query/Exportacion.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

namespace {

// Runs an export to the end; the rows written, or -1 when it failed.
qint64 exportar(Query &consulta, const QString &ruta)
{
    auto *exportacion =
        new Exportacion(&consulta, ruta, Exportacion::formatoPara(ruta, Exportacion::Formato::CsvComa));
    qint64 filas = -2;
    QObject::connect(exportacion, &Exportacion::terminada, [&](qint64 n) { filas = n; });
    QObject::connect(exportacion, &Exportacion::fallida, [&](const QString &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e));
        filas = -1;
    });
    esperar([&] { return filas != -2; });
    return filas;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "uso: bench_exportar SQL FICHERO.csv|FICHERO.xlsx\n");
        return 2;
    }
    const QString ruta = QString::fromLocal8Bit(argv[2]);
    MySqlConnection conexion;
    if (!abrirConexionDePruebas(conexion))
        return 1;

    MySqlQuery consulta(&conexion);
    QueryModel rejilla(&consulta);
    consulta.sql = {QString::fromUtf8(argv[1])};
    bool terminada = false;
    QObject::connect(&consulta, &Query::finished, [&] { terminada = true; });
    QObject::connect(&consulta, &Query::failed, [&](const QString &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e));
        std::exit(1);
    });

    QElapsedTimer reloj;
    reloj.start();
    consulta.open();
    esperar([&] { return consulta.active(); });
    const qint64 filas = exportar(consulta, ruta);
    const qint64 todo = reloj.elapsed();
    esperar([&] { return terminada; });

    // Into a new file, as the floor writes: replacing the first one would add freeing its blocks.
    QFile::remove(ruta);
    const qint64 antes = memoriaKb("VmRSS");
    reiniciarPico();
    reloj.restart();
    const qint64 otraVez = exportar(consulta, ruta);
    const qint64 soloExportar = reloj.elapsed();
    const qint64 pico = memoriaKb("VmHWM");
    if (filas < 0 || otraVez != filas)
        return 1;
    std::printf("filas=%lld consulta_y_exportacion_ms=%lld exportacion_ms=%lld memoria_antes_kb=%lld "
                "memoria_de_mas_kb=%lld\n",
                static_cast<long long>(filas), static_cast<long long>(todo), static_cast<long long>(soloExportar),
                static_cast<long long>(antes), static_cast<long long>(pico - antes));
    return 0;
}
