// The window while a large result fills: the program's editor above a grid on its model,
// a 10 ms timer that notes the longest gap between its ticks, and how long a cancel takes
// until the connection answers "SELECT 1" again (during SLEEP(60) and during the fill).
// On X (QT_QPA_PLATFORM=xcb; offscreen otherwise) a second X client types into the editor
// while the rows arrive and times each key from the X server to its glyph on screen. Then
// Ctrl+C on the whole first column: how long it takes, the longest gap meanwhile, the
// memory it holds and gives back, and how soon a cancel ends it.
// Connection from TARVENIX_MYSQL_* variables; the SQL as the first argument.
#include "ConexionPruebas.h"
#include "Memoria.h"
#include "query/CopiaRejilla.h"
#include "platform/db/QueryModel.h"
#include "platform/grid/ResultGrid.h"
#include "platform/db/mysql/MySqlQuery.h"

#include "platform/editor/SqlEditor.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

#ifdef TARVENIX_SONDA_X
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#endif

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

#ifdef TARVENIX_SONDA_X
// Types "a" into window through the X server every 100 ms until parar, and notes for each
// key the milliseconds until the pixels of zona (the window's coordinates) change: what
// the user waits from a key to its glyph. Its own connection to the server, on its thread.
class SondaTeclas
{
public:
    SondaTeclas(unsigned long ventana, QRect zona) : m_ventana(ventana), m_zona(zona)
    {
        m_hilo = std::thread([this] { medir(); });
    }
    ~SondaTeclas() { terminar(); }
    void terminar()
    {
        m_parar = true;
        if (m_hilo.joinable())
            m_hilo.join();
    }
    const std::vector<double> &esperas() const { return m_esperas; }

private:
    quint64 huella(Display *d) const
    {
        XImage *imagen = XGetImage(d, m_ventana, m_zona.x(), m_zona.y(), unsigned(m_zona.width()), unsigned(m_zona.height()),
                                   AllPlanes, ZPixmap);
        if (!imagen)
            return 0;
        quint64 h = 1469598103934665603ULL;
        const size_t bytes = size_t(imagen->bytes_per_line) * size_t(imagen->height);
        for (size_t i = 0; i < bytes; ++i)
            h = (h ^ quint8(imagen->data[i])) * 1099511628211ULL;
        XDestroyImage(imagen);
        return h;
    }
    void medir()
    {
        Display *d = XOpenDisplay(nullptr);
        if (!d)
            return;
        const KeyCode a = XKeysymToKeycode(d, XK_a);
        using Reloj = std::chrono::steady_clock;
        while (!m_parar) {
            const quint64 antes = huella(d);
            const auto inicio = Reloj::now();
            XTestFakeKeyEvent(d, a, True, 0);
            XTestFakeKeyEvent(d, a, False, 0);
            XFlush(d);
            while (!m_parar && huella(d) == antes && Reloj::now() - inicio < std::chrono::seconds(5))
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            if (m_parar)
                break;
            m_esperas.push_back(std::chrono::duration<double, std::milli>(Reloj::now() - inicio).count());
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        XCloseDisplay(d);
    }

    const unsigned long m_ventana;
    const QRect m_zona;
    std::atomic<bool> m_parar{false};
    std::vector<double> m_esperas;
    std::thread m_hilo;
};
#endif

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool enX = QGuiApplication::platformName() == QLatin1String("xcb");
    if (argc < 2) {
        std::fprintf(stderr, "uso: bench_ventana SQL\n");
        return 2;
    }
    MySqlConnection conexion;
    if (!abrirConexionDePruebas(conexion))
        return 1;

    MySqlQuery consulta(&conexion);
    QueryModel modelo(&consulta);
    QWidget ventana;
    auto *editor = new SqlEditor(&ventana);
    auto *rejillaEnVentana = new ResultGrid(&ventana);
    ResultGrid &rejilla = *rejillaEnVentana;
    auto *disposicion = new QVBoxLayout(&ventana);
    disposicion->addWidget(editor, 1);
    disposicion->addWidget(rejillaEnVentana, 3);
    rejilla.setModel(&modelo);
    // A caret that blinks would change the pixels the probe watches.
    editor->SendScintilla(QsciScintilla::SCI_SETCARETPERIOD, 0L);
    ventana.resize(800, 640);
    ventana.show();
    ventana.activateWindow();
    editor->setFocus();
    esperar([&] { return ventana.isActiveWindow() || !enX; }, 5000);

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
    std::vector<double> teclas;
#ifdef TARVENIX_SONDA_X
    // The first line of the editor's text, where the keys' glyphs appear.
    std::optional<SondaTeclas> sonda;
    if (enX) {
        const QPoint esquina = editor->viewport()->mapTo(&ventana, QPoint(0, 0));
        sonda.emplace(ventana.winId(), QRect(esquina, QSize(editor->viewport()->width(), editor->textHeight(0) + 2)));
    }
#endif
    esperar([&] { return terminada; });
    const qint64 todas = reloj.elapsed();
    tic.stop();
#ifdef TARVENIX_SONDA_X
    if (sonda) {
        sonda->terminar();
        teclas = sonda->esperas();
    }
#endif
    std::sort(teclas.begin(), teclas.end());
    const double teclaMax = teclas.empty() ? -1 : teclas.back();
    const double teclaMediana = teclas.empty() ? -1 : teclas[teclas.size() / 2];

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

    // Every key timed is in the editor, or the probe timed something else.
    const qsizetype escritas = editor->text().size();
    std::printf("plataforma=%s teclas=%zu teclas_en_el_editor=%lld tecla_a_glifo_max_ms=%.1f tecla_a_glifo_mediana_ms=%.1f "
                "primeras_ms=%lld todas_ms=%lld hueco_max_ms=%lld huecos_de_mas_de_50_ms=%d cancelar_sleep_ms=%lld "
                "cancelar_llenado_ms=%lld copiar_columna_ms=%lld hueco_copiando_ms=%lld pico_copia_kb=%lld "
                "resto_copia_kb=%lld cancelar_copia_ms=%lld\n",
                qPrintable(QGuiApplication::platformName()), teclas.size(), static_cast<long long>(escritas), teclaMax,
                teclaMediana,
                static_cast<long long>(primeras), static_cast<long long>(todas), static_cast<long long>(peorHueco),
                huecosLargos, static_cast<long long>(cancelSleep), static_cast<long long>(cancelLlenado),
                static_cast<long long>(copiaMs), static_cast<long long>(huecoCopia), static_cast<long long>(picoCopiaKb),
                static_cast<long long>(despuesKb), static_cast<long long>(cancelarCopia));
    return 0;
}
