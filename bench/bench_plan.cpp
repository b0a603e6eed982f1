// The plan window with a large plan: a generated UNION ALL of joins, its JSON plan read
// from the real server, then parsed and drawn fully expanded in the real window. Prints
// what that costs the window's thread beside the server's own time for the EXPLAIN.
// Connection from TARVENIX_MYSQL_* variables.
//   bench_plan [SELECTS]
#include "Esperar.h"
#include "VentanaConectada.h"
#include "app/Aplicacion.h"
#include "app/UnidadPlan.h"
#include "query/Plan.h"
#include "ui_UnidadPlan.h"

#include <QElapsedTimer>
#include <QTreeWidget>

#include <mysql.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void fallar(const char *que)
{
    std::fprintf(stderr, "%s\n", que);
    std::exit(1);
}

// CPU time of the calling thread, in milliseconds.
double cpuHiloMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    Aplicacion app(argc, argv);
    const int selects = argc > 1 ? std::atoi(argv[1]) : 125;

    MYSQL *m = mysql_init(nullptr);
    const QByteArray host = qgetenv("TARVENIX_MYSQL_HOST"), usuario = qgetenv("TARVENIX_MYSQL_USER"),
                     clave = qgetenv("TARVENIX_MYSQL_PASSWORD"), bd = qgetenv("TARVENIX_MYSQL_DATABASE");
    if (!mysql_real_connect(m, host.constData(), usuario.constData(), clave.constData(), bd.constData(),
                            unsigned(qEnvironmentVariableIntValue("TARVENIX_MYSQL_PORT")), nullptr, 0))
        fallar(mysql_error(m));
    for (const char *sql : {"CREATE TABLE IF NOT EXISTS bench_plan_a (id INT PRIMARY KEY, c INT)",
                            "CREATE TABLE IF NOT EXISTS bench_plan_b (id INT PRIMARY KEY, a_id INT, KEY (a_id))"}) {
        if (mysql_query(m, sql) != 0)
            fallar(mysql_error(m));
    }
    // Each SELECT of the union is a block with a join of two tables: four operations.
    QByteArray sentencia = "EXPLAIN FORMAT=JSON ";
    for (int i = 0; i < selects; ++i) {
        if (i)
            sentencia += " UNION ALL ";
        sentencia += "SELECT a.id, b.id FROM bench_plan_a a JOIN bench_plan_b b ON b.a_id = a.id WHERE a.c = "
                     + QByteArray::number(i);
    }

    TformMenuPrincipal ventana;
    Tmd modulo;
    if (!mostrarVentanaConectada(ventana, modulo))
        fallar("no se pudo conectar");
    TformPlan plan(&ventana);
    plan.resize(1000, 700);
    plan.show();
    esperar([] { return false; }, 200);

    std::vector<double> servidor, ventanaMs;
    int nodos = 0;
    for (int ronda = 0; ronda < 9; ++ronda) {
        QElapsedTimer reloj;
        reloj.start();
        if (mysql_query(m, sentencia.constData()) != 0)
            fallar(mysql_error(m));
        MYSQL_RES *r = mysql_store_result(m);
        MYSQL_ROW fila = mysql_fetch_row(r);
        const QByteArray json(fila[0], qsizetype(mysql_fetch_lengths(r)[0]));
        mysql_free_result(r);
        servidor.push_back(reloj.nsecsElapsed() / 1e6);

        // The window's share: read the plan, build the tree, open all of it, paint it.
        const double antes = cpuHiloMs();
        const Plan leido = leerPlanJson(json);
        plan.mostrar(leido);
        plan.ui->arbol->expandAll();
        plan.ui->arbol->viewport()->repaint();
        ventanaMs.push_back(cpuHiloMs() - antes);
        nodos = 0;
        for (const NodoPlan &n : leido.raices)
            nodos += n.cuenta();
    }
    std::printf("nodos=%d plan_ventana_ms=%.1f explain_servidor_ms=%.1f\n", nodos, mediana(ventanaMs), mediana(servidor));
    std::fflush(stdout);
    mysql_close(m);
    return 0;
}
