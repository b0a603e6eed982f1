// The window while a large result fills: a grid on the program's model, a 10 ms timer
// that notes the longest gap between its ticks, and how long a cancel takes until the
// connection answers "SELECT 1" again (during SLEEP(60) and during the fill). Then
// Ctrl+C on the whole first column: how long it takes, the longest gap meanwhile, the
// memory it holds and gives back, and how soon a cancel ends it.
// Connection from TARVENIX_MYSQL_* variables; the SQL as the first argument.
#include "ConexionPruebas.h"
#include "Memoria.h"
#include "query/CopiaRejilla.h"
#include "platform/db/QueryModel.h"
#include "platform/grid/ResultGrid.h"
#include "platform/db/mysql/MySqlQuery.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>

namespace {

// From the cancel request until the connection has answered SELECT 1.
qint64 cancelar(MySqlConnection &conexion, MySqlQuery &consulta)
{
    bool parada = false;
    const auto c1 = QObject::connect(&consulta, &Query::cancelled, [&] { parada = true; });
    const auto c2 = QObject::connect(&consulta, &Query::finished, [&] { parada = true; });
    QElapsedTimer reloj;
    reloj.start();
    conexion.cancel();
    // A result that ended before the cancel sends no signal for it.
    esperar([&] { return parada || !consulta.running(); });
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    MySqlQuery uno(&conexion);
    bool respondida = false;
    QObject::connect(&uno, &Query::finished, [&] { respondida = true; });
    uno.sql = {QStringLiteral("SELECT 1")};
    uno.open();
    esperar([&] { return respondida; });
    return reloj.elapsed();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "uso: bench_ventana SQL\n");
        return 2;
    }
    MySqlConnection conexion;
    if (!abrirConexionDePruebas(conexion))
        return 1;

    MySqlQuery consulta(&conexion);
    QueryModel modelo(&consulta);
    ResultGrid rejilla;
    rejilla.setModel(&modelo);
    rejilla.resize(800, 500);
    rejilla.show();

    // The longest gap between two ticks of a 10 ms timer while the rows arrive.
    QElapsedTimer entreTicks;
    qint64 peorHueco = 0;
    int huecosLargos = 0;
    QTimer tic;
    QObject::connect(&tic, &QTimer::timeout, [&] {
        const qint64 hueco = entreTicks.restart();
        peorHueco = std::max(peorHueco, hueco);
        huecosLargos += hueco > 50 ? 1 : 0;
        // The view follows the rows as a user scrolling to the end would.
        rejilla.scrollToBottom();
    });

    bool terminada = false;
    qint64 primeras = -1;
    QElapsedTimer reloj;
    QObject::connect(&consulta, &Query::rowsArrived, [&] {
        if (primeras < 0)
            primeras = reloj.elapsed();
    });
    QObject::connect(&consulta, &Query::finished, [&] { terminada = true; });
    QObject::connect(&consulta, &Query::failed, [&](const QString &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e));
        std::exit(1);
    });
    consulta.sql = {QString::fromUtf8(argv[1])};
    reloj.start();
    entreTicks.start();
    tic.start(10);
    consulta.open();
    esperar([&] { return terminada; });
    const qint64 todas = reloj.elapsed();
    tic.stop();

    // Ctrl+C on the first column, as a click on its title selects it.
    const QItemSelection columna(modelo.index(0, 0), modelo.index(modelo.rowCount() - 1, 0));
    const auto copiar = [&](bool cancelarla) {
        CopiaRejilla *copia = CopiaRejilla::empezar(nullptr, &modelo, columna, false);
        if (!copia)
            return qint64(0);
        bool fin = false;
        QObject::connect(copia, &QObject::destroyed, [&] { fin = true; });
        QElapsedTimer espera;
        espera.start();
        if (cancelarla) {
            esperar([&] { return espera.elapsed() >= 200 || fin; });
            espera.restart();
            copia->cancelar();
        }
        esperar([&] { return fin; });
        return espera.elapsed();
    };
    const qint64 antesKb = memoriaKb("VmRSS");
    reiniciarPico();
    peorHueco = 0;
    entreTicks.start();
    tic.start(10);
    const qint64 copiaMs = copiar(false);
    tic.stop();
    const qint64 huecoCopia = peorHueco;
    const qint64 picoCopiaKb = memoriaKb("VmHWM") - antesKb;
    QApplication::clipboard()->clear();
    const qint64 despuesKb = memoriaKb("VmRSS") - antesKb;
    const qint64 cancelarCopia = copiar(true);

    // Cancel during SLEEP(60) and during the fill.
    consulta.sql = {QStringLiteral("SELECT SLEEP(60)")};
    consulta.open();
    esperar([&] { return conexion.busy(); });
    QElapsedTimer pausa;
    pausa.start();
    esperar([&] { return pausa.elapsed() >= 500; });
    const qint64 cancelSleep = cancelar(conexion, consulta);

    consulta.sql = {QString::fromUtf8(argv[1])};
    consulta.open();
    esperar([&] { return consulta.rowCount() > 100000 || !consulta.running(); });
    const qint64 cancelLlenado = cancelar(conexion, consulta);

    std::printf("primeras_ms=%lld todas_ms=%lld hueco_max_ms=%lld huecos_de_mas_de_50_ms=%d cancelar_sleep_ms=%lld "
                "cancelar_llenado_ms=%lld copiar_columna_ms=%lld hueco_copiando_ms=%lld pico_copia_kb=%lld "
                "resto_copia_kb=%lld cancelar_copia_ms=%lld\n",
                static_cast<long long>(primeras), static_cast<long long>(todas), static_cast<long long>(peorHueco),
                huecosLargos, static_cast<long long>(cancelSleep), static_cast<long long>(cancelLlenado),
                static_cast<long long>(copiaMs), static_cast<long long>(huecoCopia), static_cast<long long>(picoCopiaKb),
                static_cast<long long>(despuesKb), static_cast<long long>(cancelarCopia));
    return 0;
}
