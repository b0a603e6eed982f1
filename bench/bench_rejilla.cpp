// Opens a query through the program's data layer and grid model, as F9 does, and
// scrolls to the last row. Connection from TARVENIX_MYSQL_* variables; the SQL as
// the first argument.
#include "platform/db/QueryModel.h"
#include "ConexionPruebas.h"
#include "platform/db/mysql/MySqlQuery.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "uso: bench_rejilla SQL\n");
        return 2;
    }
    MySqlConnection conexion;
    prepararConexionDePruebas(conexion);
    conexion.open();

    QElapsedTimer reloj;
    reloj.start();
    MySqlQuery consulta(&conexion);
    QueryModel rejilla(&consulta);
    consulta.sql = {QString::fromUtf8(argv[1])};
    consulta.open();
    while (rejilla.canFetchMore({}))
        rejilla.fetchMore({});
    // What the grid shows at the last row.
    qsizetype caracteres = 0;
    const int ultima = rejilla.rowCount() - 1;
    for (int c = 0; c < rejilla.columnCount(); ++c)
        caracteres += rejilla.index(ultima, c).data().toString().size();
    std::printf("filas=%d columnas=%d ms=%lld ultima_fila_caracteres=%lld\n", rejilla.rowCount(), rejilla.columnCount(),
                static_cast<long long>(reloj.elapsed()), static_cast<long long>(caracteres));
    return 0;
}
