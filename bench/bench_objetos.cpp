// The object browser on a large schema: makes a database of N one-column tables on the
// test server (kept between runs when it already has that shape), opens the browser on it
// as a user does and prints the catalog queries the schema's expansion sends, the time
// the server takes for the same queries, the time from their answer to the first screen
// of names, a key in the filter box, the window's longest gap meanwhile and the memory
// the browser adds; beside them, SHOW TABLES and information_schema.TABLES through the
// mariadb client for the same schema.
// With "esquemas=N", N schemas of one table each instead: the list of schemas read and shown,
// a key in the filter box, the gap and the memory; with "columnas=N", a table of N columns
// (Aria; MariaDB's table definition stops short of 2,600 columns): its detail read and its
// columns shown.
//   bench_objetos TABLAS...      (default 1000 10000 100000)
//   bench_objetos esquemas=2000 columnas=2400
#include "ConexionPruebas.h"
#include "Esperar.h"
#include "Memoria.h"
#include "connection/Catalogo.h"
#include "objetos/ModeloObjetos.h"
#include "objetos/PanelObjetos.h"
#include "platform/db/SmallResult.h"
#include "platform/db/mysql/MySqlSession.h"
#include "settings/UnidadProcedimientos.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QTreeView>

#include <algorithm>
#include <cstdio>

namespace {

QString base(int tablas)
{
    return QStringLiteral("tarvenix_bench_objetos_%1").arg(tablas);
}

// The database with the shape asked for, made only when it does not have it yet.
bool prepararBase(int tablas)
{
    MySqlSession sesion(ajustesDePruebas());
    const CancelFlag nada;
    try {
        sesion.open();
        SmallResult cuenta;
        sesion.execute(QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '%1'").arg(base(tablas)),
                       &cuenta, nada);
        if (cuenta.text(0, 0).toLongLong() == tablas)
            return true;
        QElapsedTimer reloj;
        reloj.start();
        sesion.execute(QStringLiteral("DROP DATABASE IF EXISTS %1; CREATE DATABASE %1").arg(base(tablas)), nullptr, nada);
        // Names as a real schema's: a few prefixes, a number.
        const char *const prefijos[] = {"cliente", "pedido", "factura", "linea", "producto", "almacen", "proveedor"};
        QString lote;
        for (int t = 0; t < tablas; ++t) {
            lote += QStringLiteral("CREATE TABLE %1.%2_%3 (id INT);")
                        .arg(base(tablas), QString::fromLatin1(prefijos[t % 7]))
                        .arg(t, 6, 10, QLatin1Char('0'));
            if ((t + 1) % 500 == 0 || t + 1 == tablas) {
                sesion.execute(lote, nullptr, nada);
                lote.clear();
            }
        }
        std::fprintf(stderr, "base de %d tablas creada en %lld s\n", tablas, static_cast<long long>(reloj.elapsed() / 1000));
        return true;
    } catch (const DbError &e) {
        std::fprintf(stderr, "no se pudo preparar la base: %s\n", qPrintable(e.message()));
        return false;
    }
}

// The same queries the catalog sends for a schema's objects, on a session of their own.
qint64 servidorMs(int tablas)
{
    MySqlSession sesion(ajustesDePruebas());
    const CancelFlag nada;
    sesion.open();
    const QString s = Catalogo::literal(base(tablas), Catalogo::Familia::MySQL);
    QElapsedTimer reloj;
    reloj.start();
    for (const QString &sql : {QStringLiteral("SELECT TABLE_NAME, TABLE_TYPE FROM information_schema.TABLES WHERE TABLE_SCHEMA = ") + s,
                               QStringLiteral("SELECT ROUTINE_NAME, ROUTINE_TYPE FROM information_schema.ROUTINES WHERE "
                                              "ROUTINE_SCHEMA = %1 UNION ALL SELECT TRIGGER_NAME, 'TRIGGER' FROM "
                                              "information_schema.TRIGGERS WHERE EVENT_OBJECT_SCHEMA = %1 UNION ALL SELECT "
                                              "EVENT_NAME, 'EVENT' FROM information_schema.EVENTS WHERE EVENT_SCHEMA = %1")
                                   .arg(s)}) {
        SmallResult filas;
        sesion.execute(sql, &filas, nada);
        filas.rowCount();
    }
    return reloj.elapsed();
}

// A statement through the mariadb client, its output thrown away: the wall time.
qint64 clienteMs(const QString &sql)
{
    QProcess cliente;
    cliente.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    cliente.setStandardOutputFile(QProcess::nullDevice());
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    entorno.insert(QStringLiteral("MYSQL_PWD"), qEnvironmentVariable("TARVENIX_MYSQL_PASSWORD"));
    cliente.setProcessEnvironment(entorno);
    QElapsedTimer reloj;
    reloj.start();
    cliente.start(QStringLiteral("mariadb"), {QStringLiteral("--no-defaults"), QStringLiteral("-h"), qEnvironmentVariable("TARVENIX_MYSQL_HOST"),
                                              QStringLiteral("-P"), qEnvironmentVariable("TARVENIX_MYSQL_PORT"), QStringLiteral("-u"),
                                              qEnvironmentVariable("TARVENIX_MYSQL_USER"), QStringLiteral("-e"), sql});
    cliente.waitForFinished(600000);
    return reloj.elapsed();
}

QModelIndex fila(const QAbstractItemModel *m, const QModelIndex &padre, const QString &texto)
{
    for (int r = 0; r < m->rowCount(padre); ++r) {
        const QModelIndex i = m->index(r, 0, padre);
        if (i.data().toString() == texto || i.data().toString().startsWith(texto + QStringLiteral(" (")))
            return i;
    }
    return {};
}

// The browser over a connection of its own to the test server, shown as a user sees it.
struct Explorador
{
    MySqlConnection conexion;
    std::unique_ptr<Catalogo> catalogo;
    PanelObjetos panel;

    bool abrir()
    {
        conexionActual.nativoMySQL = true;
        if (!abrirConexionDePruebas(conexion))
            return false;
        catalogo = std::make_unique<Catalogo>(&conexion, Catalogo::Familia::MySQL);
        panel.resize(300, 900);
        panel.show();
        return true;
    }

    // Keys typed into the filter box, each drawn before the next: the slowest, in ms.
    double teclear(const QList<QKeyEvent *> &teclas)
    {
        auto *caja = panel.findChild<QLineEdit *>(QStringLiteral("txtFiltro"));
        double peor = 0;
        for (QKeyEvent *tecla : teclas) {
            QElapsedTimer r;
            r.start();
            QApplication::sendEvent(caja, tecla);
            panel.arbol()->viewport()->repaint();
            peor = std::max(peor, double(r.nsecsElapsed()) / 1e6);
            delete tecla;
        }
        return peor;
    }
};

QKeyEvent *letra(const QString &texto)
{
    return new QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier, texto);
}

void medir(int tablas)
{
    const QString esquema = base(tablas);
    const qint64 servidor = servidorMs(tablas);
    const qint64 show = clienteMs(QStringLiteral("SHOW TABLES FROM ") + esquema);
    const qint64 is = clienteMs(QStringLiteral("SELECT TABLE_NAME, TABLE_TYPE FROM information_schema.TABLES WHERE TABLE_SCHEMA = '%1'")
                                    .arg(esquema));

    Explorador explorador;
    if (!explorador.abrir())
        return;
    Catalogo &catalogo = *explorador.catalogo;
    PanelObjetos &panel = explorador.panel;
    QTreeView *arbol = panel.arbol();
    ModeloObjetos *modelo = panel.modelo();

    // The window's timer, as the program's: the longest wait between two of its ticks.
    QElapsedTimer tic;
    qint64 huecoMax = 0;
    QTimer temporizador;
    temporizador.setTimerType(Qt::PreciseTimer);
    QObject::connect(&temporizador, &QTimer::timeout, [&] { huecoMax = std::max(huecoMax, tic.restart()); });

    const qint64 antes = memoriaKb("VmRSS");
    panel.ponerCatalogo(&catalogo, QStringLiteral("bench"));
    const QModelIndex raiz = modelo->index(0, 0);
    esperar([&] { return fila(modelo, raiz, esquema).isValid(); }, 60000);
    const QModelIndex e = fila(modelo, raiz, esquema);
    const int consultasAntes = catalogo.consultas();
    QElapsedTimer reloj;
    qint64 llegada = -1;
    const auto enlace = QObject::connect(&catalogo, &Catalogo::llegado, [&] {
        if (llegada < 0)
            llegada = reloj.elapsed();
    });
    tic.start();
    temporizador.start(10);
    reloj.start();
    arbol->expand(e);
    esperar([&] { return fila(modelo, e, QStringLiteral("Tablas")).isValid(); }, 600000);
    const qint64 lectura = reloj.elapsed();
    // The names of the folder, drawn: the first screen.
    const QModelIndex carpeta = fila(modelo, e, QStringLiteral("Tablas"));
    arbol->expand(carpeta);
    esperar([&] { return modelo->rowCount(carpeta) > 0; }, 60000);
    arbol->scrollTo(modelo->index(0, 0, carpeta), QAbstractItemView::PositionAtTop);
    arbol->viewport()->repaint();
    const qint64 pantalla = reloj.elapsed() - llegada;
    QObject::disconnect(enlace);
    esperar([] { return false; }, 200);
    temporizador.stop();
    const qint64 memoria = (memoriaKb("VmRSS") - antes) / 1024;

    // Keys in the filter box, typed and taken back.
    QList<QKeyEvent *> teclas;
    for (const char *c : {"c", "l", "i", "0", "4", "2"})
        teclas << letra(QString::fromLatin1(c));
    for (int i = 0; i < 6; ++i)
        teclas << new QKeyEvent(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    const double teclaMax = explorador.teclear(teclas);
    std::printf("objetos tablas=%d consultas=%d servidor_ms=%lld lectura_ms=%lld primera_pantalla_ms=%lld tecla_ms_max=%.1f "
                "hueco_max_ms=%lld memoria_mb=%lld cliente_show_tables_ms=%lld cliente_information_schema_ms=%lld\n",
                tablas, catalogo.consultas() - consultasAntes, static_cast<long long>(servidor), static_cast<long long>(lectura),
                static_cast<long long>(pantalla), teclaMax, static_cast<long long>(huecoMax), static_cast<long long>(memoria),
                static_cast<long long>(show), static_cast<long long>(is));
    std::fflush(stdout);
}

// Runs statements on a session of the bench's own; false (and why) when one fails.
bool ejecutarDirecto(const QString &sql)
{
    MySqlSession sesion(ajustesDePruebas());
    const CancelFlag nada;
    try {
        sesion.open();
        sesion.execute(sql, nullptr, nada);
        return true;
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return false;
    }
}

QString esquemaDeLista(int i)
{
    return QStringLiteral("tarvenix_bench_esq_%1").arg(i, 5, 10, QLatin1Char('0'));
}

// The browser before and after a wait for something, measured as above: the time, the
// window's longest gap meanwhile and the memory it added.
struct Medida
{
    qint64 ms = 0;
    qint64 huecoMax = 0;
    qint64 memoriaMb = 0;
};

Medida medirHasta(const std::function<void()> &empezar, const std::function<bool()> &hecho)
{
    QElapsedTimer tic;
    Medida m;
    QTimer temporizador;
    temporizador.setTimerType(Qt::PreciseTimer);
    QObject::connect(&temporizador, &QTimer::timeout, [&] { m.huecoMax = std::max(m.huecoMax, tic.restart()); });
    const qint64 antes = memoriaKb("VmRSS");
    QElapsedTimer reloj;
    tic.start();
    temporizador.start(10);
    reloj.start();
    empezar();
    esperar(hecho, 600000);
    m.ms = reloj.elapsed();
    esperar([] { return false; }, 200);
    temporizador.stop();
    m.memoriaMb = (memoriaKb("VmRSS") - antes) / 1024;
    return m;
}

void medirEsquemas(int n)
{
    QString crear;
    for (int i = 0; i < n; ++i)
        crear += QStringLiteral("CREATE DATABASE IF NOT EXISTS %1; CREATE TABLE IF NOT EXISTS %1.tabla_%2 (id INT);")
                     .arg(esquemaDeLista(i))
                     .arg(i);
    if (!ejecutarDirecto(crear))
        return;
    Explorador explorador;
    if (!explorador.abrir())
        return;
    ModeloObjetos *modelo = explorador.panel.modelo();
    const Medida lista = medirHasta([&] { explorador.panel.ponerCatalogo(explorador.catalogo.get(), QStringLiteral("bench")); },
                                    [&] { return modelo->rowCount(modelo->index(0, 0)) >= n; });
    const double teclaMax = explorador.teclear({letra(QStringLiteral("0")), letra(QStringLiteral("1")), letra(QStringLiteral("2"))});
    std::printf("esquemas n=%d lectura_ms=%lld hueco_max_ms=%lld memoria_mb=%lld tecla_ms_max=%.1f\n", n,
                static_cast<long long>(lista.ms), static_cast<long long>(lista.huecoMax),
                static_cast<long long>(lista.memoriaMb), teclaMax);
    std::fflush(stdout);
    QString borrar;
    for (int i = 0; i < n; ++i)
        borrar += QStringLiteral("DROP DATABASE IF EXISTS %1;").arg(esquemaDeLista(i));
    ejecutarDirecto(borrar);
}

void medirColumnas(int n)
{
    const QString bd = QStringLiteral("tarvenix_bench_columnas");
    QStringList columnas;
    for (int c = 0; c < n; ++c)
        columnas << QStringLiteral("c%1 INT").arg(c);
    if (!ejecutarDirecto(QStringLiteral("CREATE DATABASE IF NOT EXISTS %1; CREATE OR REPLACE TABLE %1.ancha (%2) ENGINE=Aria")
                             .arg(bd, columnas.join(QStringLiteral(", ")))))
        return;
    Explorador explorador;
    if (!explorador.abrir())
        return;
    QTreeView *arbol = explorador.panel.arbol();
    ModeloObjetos *modelo = explorador.panel.modelo();
    explorador.panel.ponerCatalogo(explorador.catalogo.get(), QStringLiteral("bench"));
    const QModelIndex raiz = modelo->index(0, 0);
    esperar([&] { return fila(modelo, raiz, bd).isValid(); }, 60000);
    const QModelIndex e = fila(modelo, raiz, bd);
    arbol->expand(e);
    esperar([&] { return fila(modelo, e, QStringLiteral("Tablas")).isValid(); }, 60000);
    const QModelIndex tablas = fila(modelo, e, QStringLiteral("Tablas"));
    arbol->expand(tablas);
    esperar([&] { return fila(modelo, tablas, QStringLiteral("ancha")).isValid(); }, 60000);
    const QModelIndex tabla = fila(modelo, tablas, QStringLiteral("ancha"));
    QModelIndex grupo;
    const Medida detalle = medirHasta(
        [&] { arbol->expand(tabla); },
        [&] {
            grupo = fila(modelo, tabla, QStringLiteral("Columnas"));
            return grupo.isValid();
        });
    arbol->expand(grupo);
    arbol->scrollTo(modelo->index(0, 0, grupo), QAbstractItemView::PositionAtTop);
    arbol->viewport()->repaint();
    std::printf("columnas n=%d lectura_ms=%lld hueco_max_ms=%lld memoria_mb=%lld filas=%d\n", n,
                static_cast<long long>(detalle.ms), static_cast<long long>(detalle.huecoMax),
                static_cast<long long>(detalle.memoriaMb), modelo->rowCount(grupo));
    std::fflush(stdout);
    ejecutarDirecto(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(bd));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QList<int> tamanos;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(QLatin1String("esquemas=")))
            medirEsquemas(arg.section(u'=', 1).toInt());
        else if (arg.startsWith(QLatin1String("columnas=")))
            medirColumnas(arg.section(u'=', 1).toInt());
        else
            tamanos << arg.toInt();
    }
    if (tamanos.isEmpty() && argc > 1)
        return 0;
    if (tamanos.isEmpty())
        tamanos = {1000, 10000, 100000};
    for (int tablas : tamanos) {
        if (!prepararBase(tablas))
            return 1;
        medir(tablas);
    }
    return 0;
}
