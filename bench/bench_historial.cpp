// The statement history at size: fills a history of N entries of varied statements
// through the store, as the window records them, and prints what recording costs the
// calling thread, how long the first 100 hits of a full-text search take (best and
// median of five rounds, three searches), and whether the file is whole after the
// program is killed while it writes.
//   bench_historial [ENTRADAS]        (default 1,000,000)
//   bench_historial --escribir FILE   (used by the above: writes until killed)
#include "platform/history/HistoryStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <random>

namespace {

const char *const kPalabras[] = {"pedidos", "clientes", "facturas", "lineas", "productos", "almacen", "proveedores",
                                 "importe", "fecha", "estado", "nombre", "ciudad", "pais", "descuento", "total"};

HistoryEntry entrada(std::mt19937 &azar, qint64 n)
{
    const auto palabra = [&] { return QString::fromLatin1(kPalabras[azar() % std::size(kPalabras)]); };
    HistoryEntry e;
    e.when = QDateTime::currentDateTime();
    e.connection = QStringLiteral("MySQL tarvenix@127.0.0.1:3306/ventas%1").arg(n % 3);
    e.durationMs = qint64(azar() % 5000);
    e.rows = qint64(azar() % 100000);
    e.ok = azar() % 10 != 0;
    e.text = QStringLiteral("SELECT %1.id, %1.%2, %3.%4 FROM %1 JOIN %3 ON %3.id = %1.%3_id WHERE %1.%5 = %6 "
                            "AND cliente_%7 > 0 ORDER BY %1.%2")
                 .arg(palabra(), palabra(), palabra(), palabra(), palabra())
                 .arg(n)
                 .arg(n % 1000);
    return e;
}

int escribirHastaMorir(const QString &ruta)
{
    std::mt19937 azar(7);
    HistoryStore almacen(ruta);
    for (qint64 n = 0;; ++n) {
        almacen.record(entrada(azar, n));
        if (n % 500 == 0)
            almacen.flush();
    }
}

// Runs a search and waits for its answer: milliseconds.
double buscar(QCoreApplication &app, HistoryStore &almacen, const QString &palabras, qsizetype *hallados)
{
    QElapsedTimer reloj;
    reloj.start();
    const quint64 peticion = almacen.search(palabras, QString(), 100);
    double ms = -1;
    const auto enlace = QObject::connect(&almacen, &HistoryStore::found, [&](quint64 r, const QVector<HistoryEntry> &e) {
        if (r != peticion)
            return;
        ms = double(reloj.nsecsElapsed()) / 1e6;
        *hallados = e.size();
        app.quit();
    });
    app.exec();
    QObject::disconnect(enlace);
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && QByteArray(argv[1]) == "--escribir")
        return escribirHastaMorir(QString::fromLocal8Bit(argv[2]));
    QCoreApplication app(argc, argv);
    const qint64 total = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;
    QTemporaryDir carpeta;
    const QString ruta = carpeta.filePath(QStringLiteral("historial.sqlite"));

    // Killed while it writes: the file opens whole.
    const QString rutaMuerta = carpeta.filePath(QStringLiteral("muerto.sqlite"));
    const pid_t hijo = ::fork();
    if (hijo == 0) {
        ::execl(argv[0], argv[0], "--escribir", QFile::encodeName(rutaMuerta).constData(), static_cast<char *>(nullptr));
        ::_exit(127);
    }
    // Killed in the middle of its writes, once it has written some.
    for (int i = 0; i < 200 && QFileInfo(rutaMuerta + QStringLiteral("-wal")).size() < 512 * 1024; ++i)
        ::usleep(50 * 1000);
    ::usleep(300 * 1000);
    ::kill(hijo, SIGKILL);
    ::waitpid(hijo, nullptr, 0);
    QByteArray integridad = "sin fichero";
    qint64 escritasAntes = 0;
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(rutaMuerta).constData(), &db) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
        if (sqlite3_step(st) == SQLITE_ROW)
            integridad = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        sqlite3_prepare_v2(db, "SELECT count(*) FROM entrada", -1, &st, nullptr);
        if (sqlite3_step(st) == SQLITE_ROW)
            escritasAntes = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);

    HistoryLimits limites;
    limites.maxEntries = std::max<qint64>(total, limites.maxEntries);
    limites.maxBytes = 4LL * 1024 * 1024 * 1024;
    HistoryStore almacen(ruta, limites);
    std::mt19937 azar(1);
    std::vector<HistoryEntry> entradas;
    entradas.reserve(size_t(std::min<qint64>(total, 100000)));
    QElapsedTimer llenado;
    llenado.start();
    qint64 registrarNs = 0, registrarMaxNs = 0;
    for (qint64 n = 0; n < total; ++n) {
        HistoryEntry e = entrada(azar, n);
        QElapsedTimer reloj;
        reloj.start();
        almacen.record(std::move(e));
        const qint64 ns = reloj.nsecsElapsed();
        registrarNs += ns;
        registrarMaxNs = std::max(registrarMaxNs, ns);
        // The window records at the pace statements end; a bulk fill waits for the writer
        // now and then so the queue does not hold the whole history in memory.
        if (n % 20000 == 19999)
            almacen.flush();
    }
    almacen.flush();
    const double llenadoS = double(llenado.elapsed()) / 1000.0;

    // As the window records: one statement at a time while the writer works.
    qint64 ventanaMaxNs = 0;
    for (qint64 n = 0; n < 1000; ++n) {
        HistoryEntry e = entrada(azar, total + n);
        QElapsedTimer reloj;
        reloj.start();
        almacen.record(std::move(e));
        ventanaMaxNs = std::max(ventanaMaxNs, reloj.nsecsElapsed());
        ::usleep(2000);
    }
    almacen.flush();

    const QString busquedas[] = {QStringLiteral("facturas"), QStringLiteral("cliente_417"),
                                 QStringLiteral("proveedores descuento")};
    QVector<double> tiempos;
    qsizetype hallados = 0, minimo = 100;
    for (int ronda = 0; ronda < 5; ++ronda) {
        for (const QString &b : busquedas) {
            tiempos << buscar(app, almacen, b, &hallados);
            minimo = std::min(minimo, hallados);
        }
    }
    std::sort(tiempos.begin(), tiempos.end());
    std::printf("entradas=%lld llenado_s=%.1f registrar_ns_medio=%lld registrar_us_max=%lld busqueda_ms_mejor=%.1f "
                "busqueda_ms_mediana=%.1f busqueda_ms_peor=%.1f aciertos_minimos=%lld fichero_mb=%lld ventana_registrar_us_max=%lld "
                "integridad_tras_kill=%s escritas_antes_del_kill=%lld\n",
                static_cast<long long>(total), llenadoS, static_cast<long long>(registrarNs / std::max<qint64>(total, 1)),
                static_cast<long long>(registrarMaxNs / 1000), tiempos.first(), tiempos[tiempos.size() / 2],
                tiempos.last(), static_cast<long long>(minimo),
                static_cast<long long>(QFileInfo(ruta).size() / (1024 * 1024)),
                static_cast<long long>(ventanaMaxNs / 1000), integridad.constData(),
                static_cast<long long>(escritasAntes));
    return integridad == "ok" ? 0 : 1;
}
