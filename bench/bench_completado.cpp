// Completion on a large schema: makes a database of N tables × M columns on the test
// server (kept between runs when it already has that shape), then reads its catalog as
// the program does and prints the queries per level, the time until everything is in,
// the longest gap of the window's 10 ms timer meanwhile, the memory the catalog keeps,
// and how long the list takes to show after a key once the catalog is in.
//   bench_completado [TABLAS] [COLUMNAS]      (default 20,000 × 20)
#include "ConexionPruebas.h"
#include "Esperar.h"
#include "Memoria.h"
#include "connection/Catalogo.h"
#include "platform/db/SmallResult.h"
#include "platform/db/mysql/MySqlSession.h"
#include "platform/editor/SqlEditor.h"
#include "query/Completado.h"
#include "settings/UnidadProcedimientos.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

const QString kBase = QStringLiteral("tarvenix_bench_catalogo");

// The database with the shape asked for, made only when it does not have it yet.
bool prepararBase(int tablas, int columnas)
{
    MySqlSession sesion(ajustesDePruebas());
    const CancelFlag nada;
    try {
        sesion.open();
        SmallResult cuenta;
        sesion.execute(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT TABLE_NAME) FROM information_schema.COLUMNS "
                                      "WHERE TABLE_SCHEMA = '%1'").arg(kBase), &cuenta, nada);
        const qint64 hay = cuenta.text(0, 0).toLongLong();
        const qint64 tablasHay = cuenta.text(0, 1).toLongLong();
        if (hay == qint64(tablas) * columnas && tablasHay == tablas)
            return true;
        QElapsedTimer reloj;
        reloj.start();
        sesion.execute(QStringLiteral("DROP DATABASE IF EXISTS %1; CREATE DATABASE %1 CHARACTER SET utf8mb4").arg(kBase),
                       nullptr, nada);
        // Names and types varied as a real schema's are: a few prefixes, several types.
        const char *const prefijos[] = {"cliente", "pedido", "factura", "linea", "producto", "almacen", "proveedor"};
        const char *const tipos[] = {"INT", "VARCHAR(40)", "DECIMAL(12,2)", "DATETIME", "TEXT", "BIGINT"};
        QString lote;
        for (int t = 0; t < tablas; ++t) {
            QString columnasSql;
            for (int c = 0; c < columnas; ++c) {
                if (c)
                    columnasSql += QStringLiteral(", ");
                columnasSql += QStringLiteral("%1_%2 %3").arg(QString::fromLatin1(prefijos[(t + c) % 7])).arg(c).arg(
                    QString::fromLatin1(tipos[(t * 7 + c) % 6]));
            }
            lote += QStringLiteral("CREATE TABLE %1.%2_%3 (%4) ENGINE=InnoDB;")
                        .arg(kBase, QString::fromLatin1(prefijos[t % 7]))
                        .arg(t, 5, 10, QLatin1Char('0'))
                        .arg(columnasSql);
            if ((t + 1) % 200 == 0 || t + 1 == tablas) {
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

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int tablas = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int columnas = argc > 2 ? std::atoi(argv[2]) : 20;
    if (!prepararBase(tablas, columnas))
        return 1;

    conexionActual.nativoMySQL = true;
    MySqlConnection conexion;
    prepararConexionDePruebas(conexion);
    conexion.database = kBase;
    bool abierta = false;
    QObject::connect(&conexion, &Connection::opened, [&] { abierta = true; });
    conexion.open();
    if (!esperar([&] { return abierta; }, 60000))
        return 1;
    Catalogo catalogo(&conexion, Catalogo::Familia::MySQL);

    // The window's timer, as the program's: the longest wait between two of its ticks.
    QElapsedTimer tic;
    qint64 huecoMax = 0;
    QTimer temporizador;
    temporizador.setTimerType(Qt::PreciseTimer);
    QObject::connect(&temporizador, &QTimer::timeout, [&] {
        huecoMax = std::max(huecoMax, tic.restart());
    });

    const qint64 antes = memoriaKb("VmRSS");
    reiniciarPico();
    QElapsedTimer reloj;
    reloj.start();
    tic.start();
    temporizador.start(10);
    catalogo.pedirObjetos(QString());
    catalogo.pedirColumnas(QString());
    const int consultasObjetos = 2;
    esperar([&] {
        return catalogo.pedirObjetos(QString()) == Catalogo::Estado::Listo
               && catalogo.pedirColumnas(QString()) == Catalogo::Estado::Listo;
    });
    const qint64 cargaMs = reloj.elapsed();
    // The ticks right after the arrival count too: the reply is handed over then.
    esperar([] { return false; }, 200);
    temporizador.stop();
    const qint64 memoriaMb = (memoriaKb("VmRSS") - antes) / 1024;
    // The peak too: what the reading held on the way (the server's rows, before they were
    // kept as names) counts even when it is given back.
    const qint64 picoMb = (memoriaKb("VmHWM") - antes) / 1024;
    qint64 tablasLeidas = qint64(catalogo.objetos(QString()).size());

    // The list after a key, once everything is in.
    SqlEditor editor;
    editor.setDialect(SqlLexer::Dialect::MySql);
    editor.resize(800, 400);
    editor.show();
    Completado completado(&editor, [&] { return &catalogo; });
    const auto despues = [&](const QString &texto, int tecla) {
        editor.setText(texto);
        editor.SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
        QElapsedTimer r;
        r.start();
        if (tecla) {
            // The key as the keyboard gives it: the editor writes it, then completion runs.
            QKeyEvent pulsada(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(tecla)));
            QApplication::sendEvent(&editor, &pulsada);
        } else {
            completado.mostrar();
        }
        const double ms = double(r.nsecsElapsed()) / 1e6;
        editor.cancelList();
        return std::make_pair(ms, completado.ofrecidos().size());
    };
    double listaMax = 0;
    qsizetype nombres = 0;
    for (int vuelta = 0; vuelta < 5; ++vuelta) {
        for (const auto &[texto, tecla] : std::initializer_list<std::pair<QString, int>>{
                 {QStringLiteral("SELECT * FROM c"), 'l'},
                 {QStringLiteral("SELECT * FROM pedido_0042"), '1'},
                 {QStringLiteral("SELECT x FROM factura_00100 f WHERE f"), '.'},
                 {QStringLiteral("SELECT p.cliente_1, p.pedido_2 FROM pedido_00043 p JOIN linea_00045 l ON l.id = p.id WHERE p"), '.'},
                 {QStringLiteral("SELECT * FROM "), 0}}) {
            const auto [ms, n] = despues(texto, tecla);
            listaMax = std::max(listaMax, ms);
            nombres = std::max(nombres, n);
        }
    }
    std::printf("tablas=%d columnas_por_tabla=%d tablas_leidas=%lld consultas_objetos=%d consultas_columnas=%d "
                "carga_ms=%lld hueco_max_ms=%lld memoria_mb=%lld pico_mb=%lld lista_ms_max=%.2f nombres_max=%lld\n",
                tablas, columnas, static_cast<long long>(tablasLeidas), consultasObjetos,
                catalogo.consultas() - consultasObjetos, static_cast<long long>(cargaMs),
                static_cast<long long>(huecoMax), static_cast<long long>(memoriaMb), static_cast<long long>(picoMb), listaMax,
                static_cast<long long>(nombres));
    return 0;
}
