// The end of the program: one owner waits for every background thread against one
// deadline, and abandons, by name, what is stuck. Linked to the base library alone.
#include "platform/Async.h"
#include "platform/BackgroundOwner.h"

#include <QElapsedTimer>
#include <QTest>

#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

using namespace std::chrono_literals;

QStringList g_registro;

void guardarRegistro(QtMsgType, const QMessageLogContext &, const QString &mensaje)
{
    g_registro << mensaje;
}

// A thread that waits until it is asked to stop, as a well-behaved worker does.
struct Obediente
{
    std::atomic<bool> parar{false};
    std::thread hilo;

    explicit Obediente(const QString &nombre)
    {
        auto inscripcion = BackgroundOwner::enroll(nombre, [this] { parar = true; });
        hilo = std::thread([this, inscripcion] {
            while (!parar)
                std::this_thread::sleep_for(5ms);
            inscripcion->ended();
        });
    }
    ~Obediente() { hilo.join(); }
};

// A thread stuck in a read that nothing will answer until the test writes.
struct Atascado
{
    int tubo[2];
    std::thread hilo;

    explicit Atascado(const QString &nombre)
    {
        QVERIFY(::pipe(tubo) == 0);
        auto inscripcion = BackgroundOwner::enroll(nombre, [] {});
        hilo = std::thread([this, inscripcion] {
            char c;
            (void)!::read(tubo[0], &c, 1);
            inscripcion->ended();
        });
    }
    ~Atascado()
    {
        (void)!::write(tubo[1], "x", 1);
        hilo.join();
        ::close(tubo[0]);
        ::close(tubo[1]);
    }
};

} // namespace

class PruebaApagado : public QObject
{
    Q_OBJECT

private slots:
    void todoLoQueParaTerminaAntes()
    {
        BackgroundOwner dueno;
        Obediente a(QStringLiteral("a")), b(QStringLiteral("b")), c(QStringLiteral("c"));
        QObject receptor;
        BackgroundTask tarea(&receptor);
        tarea.start(QStringLiteral("tarea"), [](const BackgroundTask::Context &t) {
            while (!t.cancelled())
                std::this_thread::sleep_for(5ms);
        });
        QElapsedTimer reloj;
        reloj.start();
        QCOMPARE(dueno.finish(BackgroundOwner::Clock::now() + 5s), QStringList());
        QVERIFY2(reloj.elapsed() < 1000, qPrintable(QString::number(reloj.elapsed())));
    }

    // One deadline for all of it: what is stuck is named, in the log too, and the rest
    // has ended.
    void loAtascadoSeAbandonaAlPlazo()
    {
        BackgroundOwner dueno;
        Atascado atascado(QStringLiteral("exportar a /nfs/informe.csv"));
        Obediente a(QStringLiteral("el historial"));
        Atascado otro(QStringLiteral("la sesión de bdNativoMySQL"));
        g_registro.clear();
        const QtMessageHandler anterior = qInstallMessageHandler(guardarRegistro);
        QElapsedTimer reloj;
        reloj.start();
        const QStringList abandonado = dueno.finish(BackgroundOwner::Clock::now() + 400ms);
        const qint64 ms = reloj.elapsed();
        qInstallMessageHandler(anterior);
        QCOMPARE(abandonado, (QStringList{"exportar a /nfs/informe.csv", "la sesión de bdNativoMySQL"}));
        QVERIFY2(ms >= 390 && ms < 1400, qPrintable(QString::number(ms)));
        QCOMPARE(g_registro.size(), 2);
        QVERIFY2(g_registro[0].contains(QLatin1String("Al cerrar se abandona")) && g_registro[0].contains(QLatin1String("informe.csv")),
                 qPrintable(g_registro[0]));
    }

    // Work that starts once the end has begun is asked to stop at once; without an
    // owner nothing is asked and each piece waits for its own.
    void loQueEmpiezaAlFinalParaEnseguida()
    {
        bool sinDueno = false;
        {
            auto suelta = BackgroundOwner::enroll(QStringLiteral("suelta"), [&] { sinDueno = true; });
            suelta->ended();
        }
        QVERIFY(!sinDueno);
        BackgroundOwner dueno;
        QCOMPARE(dueno.finish(BackgroundOwner::Clock::now()), QStringList());
        bool pedido = false;
        auto tarde = BackgroundOwner::enroll(QStringLiteral("tarde"), [&] { pedido = true; });
        QVERIFY(pedido);
    }
};

QTEST_GUILESS_MAIN(PruebaApagado)
#include "tst_apagado.moc"
