// Opens a query through the program's data layer and grid model, as F9 does, and
// waits until every row is in the model. Native MySQL from the TARVENIX_MYSQL_*
// variables, or "--odbc DSN" first for ODBC; then the SQL. Prints when the first rows
// reached the model and when the last did, and the memory the result added.
#include "ConexionPruebas.h"
#include "Memoria.h"
#include "platform/db/QueryModel.h"
#include "platform/db/mysql/MySqlQuery.h"
#include "platform/db/odbc/OdbcQuery.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool odbc = argc > 3 && QByteArray(argv[1]) == "--odbc";
    if (argc < 2 || (QByteArray(argv[1]) == "--odbc" && !odbc)) {
        std::fprintf(stderr, "uso: bench_rejilla [--odbc DSN] SQL\n");
        return 2;
    }
    std::unique_ptr<Connection> laConexion;
    if (odbc) {
        auto *c = new OdbcConnection;
        c->params = {QStringLiteral("USER NAME=") + qEnvironmentVariable("TARVENIX_MYSQL_USER"),
                     QStringLiteral("PASSWORD=") + qEnvironmentVariable("TARVENIX_MYSQL_PASSWORD"),
                     QStringLiteral("ODBC DSN=") + QString::fromLocal8Bit(argv[2])};
        laConexion.reset(c);
    } else {
        auto *c = new MySqlConnection;
        prepararConexionDePruebas(*c);
        laConexion.reset(c);
    }
    Connection &conexion = *laConexion;
    bool abierta = false;
    QObject::connect(&conexion, &Connection::opened, [&] { abierta = true; app.quit(); });
    QObject::connect(&conexion, &Connection::openFailed, [&](const QString &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e));
        app.exit(1);
    });
    conexion.open();
    if (app.exec() != 0 || !abierta)
        return 1;

    std::unique_ptr<Query> laConsulta;
    if (odbc)
        laConsulta = std::make_unique<OdbcQuery>(static_cast<OdbcConnection *>(&conexion));
    else
        laConsulta = std::make_unique<MySqlQuery>(static_cast<MySqlConnection *>(&conexion));
    Query &consulta = *laConsulta;
    QueryModel rejilla(&consulta);
    QElapsedTimer reloj;
    qint64 primeras = -1;
    QObject::connect(&consulta, &Query::rowsArrived, [&] {
        if (primeras < 0)
            primeras = reloj.elapsed();
    });
    QObject::connect(&consulta, &Query::finished, &app, &QCoreApplication::quit);
    QObject::connect(&consulta, &Query::failed, [&](const QString &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e));
        app.exit(1);
    });
    consulta.sql = {QString::fromUtf8(argv[odbc ? 3 : 1])};
    const qint64 antes = memoriaKb("VmRSS");
    reiniciarPico();
    reloj.start();
    consulta.open();
    if (app.exec() != 0)
        return 1;
    const qint64 todas = reloj.elapsed();
    const qint64 deMas = memoriaKb("VmHWM") - antes;
    // What the grid shows at the last row.
    qsizetype caracteres = 0;
    const int ultima = rejilla.rowCount() - 1;
    for (int c = 0; c < rejilla.columnCount(); ++c)
        caracteres += rejilla.index(ultima, c).data().toString().size();
    std::printf("filas=%d columnas=%d primeras_ms=%lld todas_ms=%lld memoria_de_mas_kb=%lld ultima_fila_caracteres=%lld\n",
                rejilla.rowCount(), rejilla.columnCount(), static_cast<long long>(primeras),
                static_cast<long long>(todas), static_cast<long long>(deMas), static_cast<long long>(caracteres));
    return 0;
}
