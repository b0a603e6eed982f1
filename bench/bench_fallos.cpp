// Never hang, never lose work, in figures: how soon Esc gives the window back on a frozen
// link, how soon a frozen link is found during a fetch, what reconnecting costs on
// loopback, and what keeping the editor's text costs the window (a 1 MB text; a large
// one, with the longest gap of a 10 ms timer while it is copied).
// The test services' variables name the server and the fault proxy in front of it.
//   bench_fallos [MEGAS]      (the large text, 200 MB unless told)
#include "ConexionPruebas.h"
#include "app/Recuperacion.h"
#include "platform/db/mysql/MySqlQuery.h"
#include "platform/editor/SqlEditor.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

namespace {

void proxy(const char *orden)
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in direccion{};
    direccion.sin_family = AF_INET;
    direccion.sin_port = htons(quint16(qEnvironmentVariableIntValue("TARVENIX_PROXY_CONTROL")));
    direccion.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr *>(&direccion), sizeof direccion) == 0) {
        const QByteArray linea = QByteArray(orden) + '\n';
        (void)!::write(s, linea.constData(), size_t(linea.size()));
        char respuesta[8];
        (void)!::read(s, respuesta, sizeof respuesta);
    }
    ::close(s);
}

bool abrirPorProxy(MySqlConnection &conexion)
{
    prepararConexionDePruebas(conexion);
    conexion.port = qEnvironmentVariableIntValue("TARVENIX_PROXY_PUERTO");
    bool abierta = false;
    QObject::connect(&conexion, &Connection::opened, [&] { abierta = true; });
    conexion.open();
    return esperar([&] { return abierta; }, 30000) && abierta;
}

// Runs a statement and waits for its end; the microseconds it took, or -1.
qint64 ejecutar(MySqlQuery &consulta, const QString &sql)
{
    bool fin = false;
    const auto a = QObject::connect(&consulta, &Query::finished, [&] { fin = true; });
    const auto b = QObject::connect(&consulta, &Query::failed, [&] { fin = true; });
    QElapsedTimer reloj;
    reloj.start();
    consulta.sql = {sql};
    consulta.open();
    const bool hecho = esperar([&] { return fin; }, 60000);
    QObject::disconnect(a);
    QObject::disconnect(b);
    return hecho ? reloj.nsecsElapsed() / 1000 : -1;
}

// From Esc until the connection is no longer busy, with the link frozen after start().
qint64 escConEnlaceCongelado(const QString &sql, bool esperarFilas)
{
    MySqlConnection conexion;
    if (!abrirPorProxy(conexion))
        return -1;
    MySqlQuery consulta(&conexion);
    consulta.sql = {sql};
    consulta.open();
    esperar([&] { return esperarFilas ? consulta.rowCount() > 0 : conexion.busy(); }, 30000);
    proxy("congelar");
    esperar([] { return false; }, 300);
    QElapsedTimer reloj;
    reloj.start();
    conexion.cancel();
    esperar([&] { return !conexion.busy(); }, 30000);
    const qint64 ms = reloj.elapsed();
    proxy("pasar");
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 megas = argc > 1 ? QByteArray(argv[1]).toLongLong() : 200;
    const QString filas = QStringLiteral("SELECT a.seq, REPEAT('x', 200) FROM seq_1_to_100000 a, seq_1_to_100 b");

    std::printf("esc_congelado_sleep_ms=%lld\n", escConEnlaceCongelado(QStringLiteral("SELECT SLEEP(20)"), false));
    std::printf("esc_congelado_filas_ms=%lld\n", escConEnlaceCongelado(filas, true));
    std::fflush(stdout);

    // A frozen link during a fetch, found without anyone pressing Esc.
    {
        MySqlConnection conexion;
        qint64 detectado = -1;
        if (abrirPorProxy(conexion)) {
            MySqlQuery consulta(&conexion);
            bool fallo = false;
            QObject::connect(&consulta, &Query::failed, [&] { fallo = true; });
            consulta.sql = {filas};
            consulta.open();
            esperar([&] { return consulta.rowCount() > 0; }, 30000);
            proxy("congelar");
            QElapsedTimer reloj;
            reloj.start();
            if (esperar([&] { return fallo; }, 120000))
                detectado = reloj.elapsed();
            proxy("pasar");
        }
        std::printf("congelado_detectado_ms=%lld\n", detectado);
        std::fflush(stdout);
    }

    // Reconnecting on loopback: the first statement after the server dropped the session,
    // against the same statement on a session that holds.
    {
        MySqlConnection conexion;
        if (abrirConexionDePruebas(conexion)) {
            MySqlQuery consulta(&conexion);
            ejecutar(consulta, QStringLiteral("SELECT 1"));
            const qint64 normal = ejecutar(consulta, QStringLiteral("SELECT 1"));
            ejecutar(consulta, QStringLiteral("SELECT CONNECTION_ID()"));
            const QString id = consulta.text(0, 0);
            MySqlConnection otra;
            abrirConexionDePruebas(otra);
            MySqlQuery matar(&otra);
            ejecutar(matar, QStringLiteral("KILL ") + id);
            bool reconectada = false;
            QObject::connect(&conexion, &Connection::reconnected, [&] { reconectada = true; });
            bool fallo = false;
            QObject::connect(&consulta, &Query::failed, [&] { fallo = true; });
            const qint64 tras = ejecutar(consulta, QStringLiteral("SELECT 1"));
            std::printf("sentencia_us=%lld reconectar_y_sentencia_us=%lld reconectada=%d fallo=%d\n", normal, tras,
                        int(reconectada), int(fallo));
        }
        std::fflush(stdout);
    }

    // Keeping the editor's text: what a copy costs the window's thread.
    QTemporaryDir carpeta;
    SqlEditor editor;
    SqlEditor ultima;
    editor.resize(800, 500);
    editor.show();
    {
        Recuperacion recuperacion(carpeta.filePath(QStringLiteral("uno")), &editor, &ultima);
        recuperacion.restaurar(QString());
        QByteArray texto;
        while (texto.size() < 1024 * 1024)
            texto += "SELECT id, nombre FROM clientes WHERE ciudad = 'Bilbao' ORDER BY id;\r\n";
        editor.setBytes(texto);
        qint64 peor = 0;
        for (int i = 0; i < 5; ++i) {
            editor.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, 1000UL, "x");
            QElapsedTimer reloj;
            reloj.start();
            recuperacion.guardarYa();
            peor = std::max(peor, reloj.nsecsElapsed() / 1000);
            recuperacion.terminar();
        }
        std::printf("copia_1mb_us=%lld\n", peor);
    }
    {
        Recuperacion recuperacion(carpeta.filePath(QStringLiteral("grande")), &editor, &ultima);
        recuperacion.restaurar(QString());
        QByteArray texto;
        texto.reserve(megas * 1024 * 1024);
        const QByteArray linea = "INSERT INTO t VALUES (1, 'una linea de un volcado grande');\r\n";
        while (texto.size() < megas * 1024 * 1024)
            texto += linea;
        editor.setBytes(texto);
        texto.clear();
        // The edit is in the middle, where the document's gap must move to be copied.
        editor.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, static_cast<unsigned long>(megas * 512 * 1024), "x");
        QElapsedTimer entreTicks;
        qint64 peorHueco = 0;
        QTimer tic;
        QObject::connect(&tic, &QTimer::timeout, [&] { peorHueco = std::max(peorHueco, entreTicks.restart()); });
        entreTicks.start();
        tic.start(10);
        esperar([] { return false; }, 200);
        peorHueco = 0;
        recuperacion.guardarYa();
        // The copy is made a piece per turn of the loop, and written on its own thread.
        esperar([] { return false; }, 3000);
        tic.stop();
        recuperacion.terminar();
        std::printf("copia_grande_mb=%lld copia_grande_hueco_max_ms=%lld\n", megas, peorHueco);
    }
    return 0;
}
