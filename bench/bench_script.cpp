// Runs a script file through the program's script processor over native MySQL.
#include "ConexionPruebas.h"
#include "platform/db/mysql/MySqlScript.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "uso: bench_script FICHERO\n");
        return 2;
    }
    MySqlConnection conexion;
    prepararConexionDePruebas(conexion);

    QElapsedTimer reloj;
    reloj.start();
    MySqlScript script(&conexion);
    script.loadFromFile(QString::fromLocal8Bit(argv[1]));
    const qsizetype sentencias = script.execute();
    std::printf("sentencias=%lld ms=%lld\n", static_cast<long long>(sentencias), static_cast<long long>(reloj.elapsed()));
    return 0;
}
