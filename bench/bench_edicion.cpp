// Editing in the real window: N cells changed in the grid (one per row of bench_edicion),
// how long the statements take to show, how long applying them takes (the transaction,
// reading the rows back, the result made again), and what the pending changes hold in
// memory. The statements shown are written to a file, wrapped in one transaction, so
// the mariadb client can send the very same ones for comparison.
// Connection from TARVENIX_MYSQL_* variables.
//   bench_edicion CELLS STATEMENTS_FILE
#include "Esperar.h"
#include "Memoria.h"
#include "VentanaConectada.h"
#include "app/Aplicacion.h"
#include "app/UnidadMenuPrincipal.h"
#include "connection/UnidadModuloDatos.h"
#include "platform/db/Query.h"
#include "platform/db/QueryModel.h"
#include "platform/db/RowEdits.h"
#include "platform/editor/SqlEditor.h"
#include "platform/grid/ResultGrid.h"
#include "query/EdicionRejilla.h"
#include "query/HojaSQL.h"
#include "query/HojasSQL.h"
#include "query/UnidadAplicarCambios.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

void esperarO(const char *que, const std::function<bool()> &hecho, qint64 ms = 300000)
{
    if (!esperar(hecho, ms)) {
        std::fprintf(stderr, "no llegó: %s\n", que);
        std::exit(1);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    Aplicacion app(argc, argv);
    const int celdas = argc > 1 ? std::atoi(argv[1]) : 10000;
    const QString fichero = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("/dev/null");
    TformMenuPrincipal ventana;
    Tmd modulo;
    if (!mostrarVentanaConectada(ventana, modulo)) {
        std::fprintf(stderr, "no se pudo conectar\n");
        return 1;
    }
    HojaSQL *hoja = ventana.hojas()->actual();
    hoja->editor()->setText(QStringLiteral("SELECT * FROM bench_edicion ORDER BY id"));
    ventana.accion(QStringLiteral("actEjecutarSQL"))->trigger();
    esperarO("el resultado", [hoja] { return !hoja->ocupada(); });
    auto *modelo = qobject_cast<QueryModel *>(ventana.grid()->model());
    if (!esperar([modelo] { return modelo->editable(); }, 60000)) {
        std::fprintf(stderr, "no llegó: la clave de la tabla (%s)\n",
                     modelo->query()->active() ? qPrintable(modelo->whyNotEditable()) : "la consulta no se ejecutó");
        return 1;
    }
    if (modelo->rowCount() < celdas) {
        std::fprintf(stderr, "bench_edicion tiene %d filas, menos que %d\n", modelo->rowCount(), celdas);
        return 1;
    }

    const qint64 antes = memoriaKb("VmRSS");
    QElapsedTimer reloj;
    reloj.start();
    for (int f = 0; f < celdas; ++f)
        modelo->setData(modelo->index(f, 1), QStringLiteral("cambiado %1").arg(f));
    const double editarMs = reloj.nsecsElapsed() / 1e6;
    const qint64 despues = memoriaKb("VmRSS");

    // The preview is timed from the command to the dialog on screen, its text in it.
    double vistaMs = -1;
    QString vista;
    QTimer mirar;
    QObject::connect(&mirar, &QTimer::timeout, [&] {
        auto *d = qobject_cast<TformAplicarCambios *>(QApplication::activeModalWidget());
        if (!d || !d->isVisible() || vistaMs >= 0)
            return;
        vistaMs = reloj.nsecsElapsed() / 1e6;
        vista = d->texto();
        reloj.restart();
        d->findChild<QPushButton *>(QStringLiteral("bAplicar"))->click();
    });
    mirar.start(1);
    reloj.restart();
    ventana.accion(QStringLiteral("actAplicarCambios"))->trigger();
    esperarO("los cambios aplicados", [&] { return vistaMs >= 0 && !hoja->edicion()->aplicando() && !hoja->ocupada(); });
    const double aplicarMs = reloj.nsecsElapsed() / 1e6;
    if (modelo->hasEdits()) {
        std::fprintf(stderr, "los cambios no se aplicaron\n");
        return 1;
    }

    QFile salida(fichero);
    if (salida.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        salida.write("START TRANSACTION;\n");
        for (const QString &s : vista.split(QStringLiteral("\n\n")))
            salida.write(s.toUtf8() + ";\n");
        salida.write("COMMIT;\n");
    }
    std::printf("celdas=%d editar_ms=%.1f vista_ms=%.1f aplicar_ms=%.1f memoria_cambios_kb=%lld\n", celdas, editarMs,
                vistaMs, aplicarMs, despues - antes);
    return 0;
}
