// Several statements at once, in the real window: sheet A sleeps or streams a large
// result while sheet B runs small statements; how soon B answers, how soon Esc on A
// ends A, the window's longest gap while A streams, how long a switch between two
// sheets with large results takes, and what a second sheet's result adds in memory.
// Connection from TARVENIX_MYSQL_* variables.
//   bench_hojas [ROWS_STREAMED] [ROWS_PER_SHEET_WHEN_SWITCHING]
#include "Esperar.h"
#include "VentanaConectada.h"
#include "Memoria.h"
#include "app/Aplicacion.h"
#include "app/UnidadMenuPrincipal.h"
#include "connection/UnidadModuloDatos.h"
#include "platform/editor/SqlEditor.h"
#include "platform/grid/ResultGrid.h"
#include "query/Ejecucion.h"
#include "query/HojaSQL.h"
#include "query/HojasSQL.h"
#include "settings/UnidadProcedimientos.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Waits as esperar() does; a figure that never comes ends the run with an error
// instead of holding up the table.
void esperarO(const char *que, const std::function<bool()> &hecho, qint64 ms = 120000)
{
    if (!esperar(hecho, ms)) {
        std::fprintf(stderr, "no llegó: %s\n", que);
        std::exit(1);
    }
}

double mediana(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

class Banco
{
public:
    explicit Banco(TformMenuPrincipal &ventana)
        : m_ventana(ventana), m_paginas(ventana.findChild<QTabWidget *>(QStringLiteral("tab")))
    {
    }

    void mostrar(HojaSQL *hoja) { m_paginas->setCurrentWidget(hoja->editor()->parentWidget()); }

    // F9 on a statement of a sheet, brought on top; returns at once.
    void lanzar(HojaSQL *hoja, const QString &sql)
    {
        mostrar(hoja);
        hoja->editor()->setText(sql);
        m_ventana.accion(QStringLiteral("actEjecutarSQL"))->trigger();
    }

    // F9 and the wait until the sheet is free again: milliseconds.
    double ejecutar(HojaSQL *hoja, const QString &sql)
    {
        QElapsedTimer reloj;
        reloj.start();
        lanzar(hoja, sql);
        esperarO("el final de una sentencia", [hoja] { return !hoja->ocupada(); });
        return reloj.nsecsElapsed() / 1e6;
    }

    // Statements "SELECT n", one after another: the median.
    double pequenas(HojaSQL *hoja, int cuantas)
    {
        std::vector<double> tiempos;
        for (int i = 0; i < cuantas; ++i)
            tiempos.push_back(ejecutar(hoja, QStringLiteral("SELECT %1").arg(i)));
        return mediana(tiempos);
    }

private:
    TformMenuPrincipal &m_ventana;
    QTabWidget *m_paginas;
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Aplicacion app(argc, argv);
    const qint64 filas = argc > 1 ? QByteArray(argv[1]).toLongLong() : 10000000;
    const qint64 filasCambio = argc > 2 ? QByteArray(argv[2]).toLongLong() : 5000000;

    TformMenuPrincipal ventana;
    Tmd modulo;
    if (!mostrarVentanaConectada(ventana, modulo)) {
        std::fprintf(stderr, "no se pudo conectar\n");
        return 1;
    }

    Banco banco(ventana);
    HojasSQL *hojas = ventana.hojas();
    HojaSQL *a = hojas->actual();
    HojaSQL *b = hojas->nueva();

    // B alone, its session opened by its first statement.
    const double primeraB = banco.ejecutar(b, QStringLiteral("SELECT 0"));
    const double soloB = banco.pequenas(b, 100);

    // A sleeps: B answers, then Esc on A.
    banco.lanzar(a, QStringLiteral("SELECT SLEEP(600)"));
    esperar([] { return false; }, 300);
    const double bDuranteSleep = banco.ejecutar(b, QStringLiteral("SELECT 1"));
    banco.mostrar(a);
    QElapsedTimer reloj;
    reloj.start();
    ventana.accion(QStringLiteral("actCancelar"))->trigger();
    esperarO("el final de A tras Esc", [a] { return !a->ocupada(); });
    const double cancelarA = reloj.nsecsElapsed() / 1e6;

    // A streams while B runs small statements; a 10 ms timer notes the longest gap.
    const qint64 antesA = memoriaKb("VmRSS");
    QElapsedTimer entreTicks;
    qint64 peorHueco = 0;
    QTimer tic;
    QObject::connect(&tic, &QTimer::timeout, [&] { peorHueco = std::max(peorHueco, entreTicks.restart()); });
    const QString grande = QStringLiteral("SELECT seq, CONCAT('fila ', seq) FROM seq_1_to_%1");
    banco.lanzar(a, grande.arg(filas));
    // A small result may be whole before its rows are looked at.
    esperarO("las filas de A", [a] { return a->ejecucion()->llenando() || !a->ocupada(); });
    entreTicks.start();
    tic.start(10);
    const double bConALlenando = banco.pequenas(b, 100);
    const bool aSeguia = a->ejecutando();
    esperarO("el final de A", [a] { return !a->ocupada(); });
    tic.stop();
    const qint64 memoriaA = memoriaKb("VmRSS") - antesA;

    // Two sheets with large results: what B's adds, then switching between them.
    banco.ejecutar(a, grande.arg(filasCambio));
    const qint64 antesB = memoriaKb("VmRSS");
    banco.ejecutar(b, grande.arg(filasCambio));
    const qint64 memoriaB = memoriaKb("VmRSS") - antesB;
    std::vector<double> cambios;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer r;
        r.start();
        banco.mostrar(i % 2 ? b : a);
        // Drawn too: the switch is over when the grid has painted the other result.
        ventana.grid()->viewport()->repaint();
        cambios.push_back(r.nsecsElapsed() / 1e6);
    }

    std::printf("b_primera_ms=%.2f b_solo_ms=%.2f b_durante_sleep_ms=%.2f cancelar_a_ms=%.1f "
                "b_con_a_llenando_ms=%.2f a_seguia=%d hueco_max_ms=%lld memoria_a_kb=%lld "
                "memoria_b_kb=%lld cambio_ms_mediana=%.2f cambio_ms_max=%.2f\n",
                primeraB, soloB, bDuranteSleep, cancelarA, bConALlenando, aSeguia ? 1 : 0,
                static_cast<long long>(peorHueco), static_cast<long long>(memoriaA), static_cast<long long>(memoriaB),
                mediana(cambios), *std::max_element(cambios.begin(), cambios.end()));
    return 0;
}
