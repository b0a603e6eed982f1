// The server's sessions window with many sessions on the server, in the real window:
// what one refresh costs the program (CPU of the whole process, and the window's
// thread), the server's own time for the same query, what the mariadb client takes to
// print it, and how soon a session ended from the list is gone from PROCESSLIST.
// Connection from TARVENIX_MYSQL_* variables.
//   bench_sesiones [SESSIONS]
#include "Esperar.h"
#include "VentanaConectada.h"
#include "app/Aplicacion.h"
#include "app/UnidadMenuPrincipal.h"
#include "app/UnidadSesiones.h"
#include "connection/ModeloSesiones.h"
#include "connection/UnidadModuloDatos.h"
#include "settings/UnidadProcedimientos.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <mysql.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Fills the server with idle and busy connections, drives the real sessions window through 15
// refreshes and prints the median of each cost, then ends one busy session through the window's
// own button. A separate admin connection raises the connection limit, times the bare query,
// checks that the ended session is gone and cleans up. The steps depend on their order: the limit
// must be raised before the sessions open, and the window must list them all before timing starts.
// Any failed step ends the process here with code 1.
void fallar(const char *que)
{
    std::fprintf(stderr, "%s\n", que);
    std::exit(1);
}

// The caller owns the handle and closes it. On failure the error is printed and the handle closed
// before null is returned. An unset port reads as 0, which makes the client library use its
// default.
MYSQL *abrir()
{
    MYSQL *m = mysql_init(nullptr);
    const QByteArray host = qgetenv("TARVENIX_MYSQL_HOST"), usuario = qgetenv("TARVENIX_MYSQL_USER"),
                     clave = qgetenv("TARVENIX_MYSQL_PASSWORD"), bd = qgetenv("TARVENIX_MYSQL_DATABASE");
    if (!mysql_real_connect(m, host.constData(), usuario.constData(), clave.constData(), bd.constData(),
                            unsigned(qEnvironmentVariableIntValue("TARVENIX_MYSQL_PORT")), nullptr, 0)) {
        std::fprintf(stderr, "%s\n", mysql_error(m));
        mysql_close(m);
        return nullptr;
    }
    return m;
}

// The query's time on the server seen from a bare client: send, read every row.
double consultaSola(MYSQL *m, const char *sql)
{
    QElapsedTimer reloj;
    reloj.start();
    if (mysql_query(m, sql) != 0)
        fallar(mysql_error(m));
    // Storing the result brings every row to the client, so the time includes the transfer, and
    // leaves the connection free for its next query.
    mysql_free_result(mysql_store_result(m));
    return reloj.nsecsElapsed() / 1e6;
}

// Asks the server over the admin connection, so the answer does not depend on what the window has
// read so far.
bool existe(MYSQL *admin, unsigned long id)
{
    const QByteArray sql = "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = " + QByteArray::number(quint64(id));
    if (mysql_query(admin, sql.constData()) != 0)
        fallar(mysql_error(admin));
    MYSQL_RES *r = mysql_store_result(admin);
    MYSQL_ROW fila = mysql_fetch_row(r);
    const bool si = fila && fila[0] && QByteArray(fila[0]) != "0";
    mysql_free_result(r);
    return si;
}

double cpuMs(int quien)
{
    rusage uso{};
    getrusage(quien, &uso);
    // User and system time added, in ms: 1 s and 500000 us give 1000 + 500 = 1500.
    return (uso.ru_utime.tv_sec + uso.ru_stime.tv_sec) * 1e3 + (uso.ru_utime.tv_usec + uso.ru_stime.tv_usec) / 1e3;
}

// Takes its own copy, so sorting leaves the caller's rounds in order. With 15 values it returns
// the eighth; an even count gives the upper of the two middle ones, and an empty list gives -1.
double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    // Must be set before the application object exists, because Qt picks its platform plugin while
    // constructing it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const int cuantas = argc > 1 ? std::atoi(argv[1]) : 2000;
    // One descriptor per session of the benchmark's own.
    rlimit limite{};
    getrlimit(RLIMIT_NOFILE, &limite);
    // A process may raise its soft limit up to the hard one without privileges.
    limite.rlim_cur = limite.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limite);
    Aplicacion app(argc, argv);

    MYSQL *admin = abrir();
    if (!admin)
        fallar("no se pudo conectar");
    // 200 beyond the benchmark's own sessions leave room for this connection, the window's and
    // others: 2000 sessions ask for 2200.
    const QByteArray maximo = "SET GLOBAL max_connections = " + QByteArray::number(cuantas + 200);
    if (mysql_query(admin, maximo.constData()) != 0)
        fallar(mysql_error(admin));
    // Most sessions wait idle; one in ten runs a statement.
    std::vector<MYSQL *> sesiones;
    std::vector<unsigned long> ocupadas;
    for (int i = 0; i < cuantas; ++i) {
        MYSQL *m = abrir();
        if (!m)
            fallar("no se pudieron abrir las sesiones");
        // Indexes 0, 10, 20 and so on, so 2000 sessions give 200 busy ones.
        if (i % 10 == 0) {
            const char sql[] = "SELECT SLEEP(600)";
            // Sends without waiting for the reply; mysql_query would block here for the whole
            // sleep. The -1 leaves out the string's closing zero.
            if (mysql_send_query(m, sql, sizeof sql - 1) != 0)
                fallar(mysql_error(m));
            ocupadas.push_back(mysql_thread_id(m));
        }
        sesiones.push_back(m);
    }

    TformMenuPrincipal ventana;
    Tmd modulo;
    if (!mostrarVentanaConectada(ventana, modulo))
        fallar("no se pudo conectar");

    ventana.accion(QStringLiteral("actSesiones"))->trigger();
    auto *v = ventana.findChild<TformSesiones *>(QStringLiteral("formSesiones"));
    auto *tabla = v->findChild<QTableView *>(QStringLiteral("tabla"));
    v->resize(1000, 700);
    // Refreshes come from here, one at a time; every session shows.
    v->findChild<QComboBox *>(QStringLiteral("cbIntervalo"))->setCurrentIndex(0);
    v->findChild<QCheckBox *>(QStringLiteral("chkInactivas"))->setChecked(true);
    if (!esperar([&] { return tabla->model()->rowCount() >= cuantas; }, 60000))
        fallar("la lista no llegó entera");
    // Sorted by time, as a DBA reads it: a refresh moves rows.
    for (int c = 0; c < tabla->model()->columnCount(); ++c) {
        // The column is found by its title, so its position in the model does not matter here.
        if (tabla->model()->headerData(c, Qt::Horizontal).toString() == QLatin1String("Tiempo"))
            tabla->sortByColumn(c, Qt::DescendingOrder);
    }

    std::vector<double> cpu, ventanaMs, servidor, cliente;
    const QByteArray hostCliente = qgetenv("TARVENIX_MYSQL_HOST"), puertoCliente = qgetenv("TARVENIX_MYSQL_PORT");
    for (int ronda = 0; ronda < 15; ++ronda) {
        // Noted before the request, so the wait below ends only when a later reading has been
        // counted.
        const int antes = v->lecturas();
        const double cpu0 = cpuMs(RUSAGE_SELF);
        v->refrescar();
        if (!esperar([&] { return v->lecturas() > antes; }, 60000))
            fallar("una lectura no llegó");
        // What the window's thread does for it: merging the list, then painting it.
        QElapsedTimer pintar;
        pintar.start();
        // repaint() paints before it returns, whereas update() would only queue the work and the
        // timer would miss it.
        tabla->viewport()->repaint();
        const double pintado = pintar.nsecsElapsed() / 1e6;
        // Taken before the bare query and the client run, so neither counts towards the refresh.
        // RUSAGE_SELF covers all threads of the process.
        cpu.push_back(cpuMs(RUSAGE_SELF) - cpu0);
        ventanaMs.push_back(v->msVentana() + pintado);
        servidor.push_back(consultaSola(admin, "SELECT ID, USER, HOST, DB, COMMAND, TIME, STATE, INFO, TIME_MS, "
                                               "PROGRESS FROM information_schema.PROCESSLIST"));
        QElapsedTimer reloj;
        // Starts before the process does, so the client's figure includes launching it and
        // connecting, not just the query and its printing.
        reloj.start();
        QProcess mariadb;
        mariadb.setStandardOutputFile(QProcess::nullDevice());
        mariadb.start(QStringLiteral("mariadb"),
                      {QStringLiteral("--no-defaults"), QStringLiteral("-h"), QString::fromLocal8Bit(hostCliente),
                       QStringLiteral("-P"), QString::fromLocal8Bit(puertoCliente),
                       QStringLiteral("-u") + qEnvironmentVariable("TARVENIX_MYSQL_USER"),
                       QStringLiteral("-p") + qEnvironmentVariable("TARVENIX_MYSQL_PASSWORD"), QStringLiteral("-e"),
                       QStringLiteral("SELECT * FROM information_schema.PROCESSLIST")});
        mariadb.waitForFinished(60000);
        cliente.push_back(reloj.nsecsElapsed() / 1e6);
    }

    // End a busy session from the list: from the confirmation to its absence.
    const unsigned long victima = ocupadas.back();
    int fila = -1;
    for (int f = 0; f < tabla->model()->rowCount(); ++f) {
        // Column 0 gives the session id as a number through this role, which is what
        // mysql_thread_id returned. Rows are searched because the sort decides where the session
        // lies.
        if (tabla->model()->index(f, 0).data(ModeloSesiones::RolOrden).toULongLong() == victima)
            fila = f;
    }
    if (fila < 0)
        fallar("la sesión a terminar no está en la lista");
    tabla->selectRow(fila);
    QElapsedTimer desdeConfirmar;
    // Queued before the click, since the confirmation is modal and holds up the code after the
    // click. The timer fires in the box's event loop, starts the clock and presses Yes.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            fallar("no se pidió confirmación");
        desdeConfirmar.start();
        box->button(QMessageBox::Yes)->click();
    });
    v->findChild<QPushButton *>(QStringLiteral("btnTerminarSesion"))->click();
    // Events are processed between checks so that the window can go on working while the server is
    // polled.
    while (existe(admin, victima))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    const double terminar = desdeConfirmar.nsecsElapsed() / 1e6;

    std::printf("sesiones=%d refresco_cpu_ms=%.1f refresco_ventana_ms=%.1f servidor_ms=%.1f cliente_mariadb_ms=%.1f "
                "terminar_ms=%.1f\n",
                cuantas, mediana(cpu), mediana(ventanaMs), mediana(servidor), mediana(cliente), terminar);
    std::fflush(stdout);

    // Ends the sleeps instead of leaving them to run out on the server. The session ended above is
    // in this list too, so its KILL finds nothing; results are not checked.
    for (unsigned long id : ocupadas) {
        const QByteArray kill = "KILL " + QByteArray::number(quint64(id));
        mysql_query(admin, kill.constData());
    }
    for (MYSQL *m : sesiones)
        mysql_close(m);
    mysql_query(admin, "SET GLOBAL max_connections = 151");
    mysql_close(admin);
    return 0;
}
