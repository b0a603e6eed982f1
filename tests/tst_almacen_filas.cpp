// The row store on its own: what goes in comes out, cell by cell, through every way of
// reading it, across "the same as above", group and block boundaries; and a reader that
// runs while rows are added sees only whole rows, with their values.
#include "platform/db/RowStore.h"

#include <QTest>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace {

using Valor = std::optional<QByteArray>; // nullopt is NULL
using Valores = std::function<Valor(qint64 fila, int columna)>;

std::unique_ptr<RowStore> llenar(int columnas, qint64 filas, const Valores &valor)
{
    auto almacen = std::make_unique<RowStore>(columnas);
    for (qint64 f = 0; f < filas; ++f) {
        for (int c = 0; c < columnas; ++c) {
            const Valor v = valor(f, c);
            if (v)
                almacen->addCell(v->constData(), v->size());
            else
                almacen->addNull();
        }
        almacen->endRow();
    }
    almacen->publish();
    return almacen;
}

QString diferencia(qint64 fila, int columna, const RowStore::Cell &celda, const Valor &esperado)
{
    if (celda.null != !esperado.has_value() || (esperado && celda.bytes != QByteArrayView(*esperado)))
        return QStringLiteral("fila %1 columna %2: %3 en vez de %4")
            .arg(fila)
            .arg(columna)
            .arg(celda.null ? QStringLiteral("NULL") : QString::fromUtf8(celda.bytes.first(std::min<qsizetype>(40, celda.bytes.size()))))
            .arg(esperado ? QString::fromUtf8(esperado->left(40)) : QStringLiteral("NULL"));
    return {};
}

} // namespace

class PruebaAlmacenFilas : public QObject
{
    Q_OBJECT

private slots:
    void loQueEntraSale_data()
    {
        QTest::addColumn<int>("columnas");
        QTest::addColumn<qint64>("filas");
        QTest::addColumn<Valores>("valor");
        QTest::newRow("vacío") << 2 << qint64(0) << Valores([](qint64, int) { return Valor(); });
        QTest::newRow("NULL y texto vacío no son lo mismo")
            << 2 << qint64(40) << Valores([](qint64 f, int c) { return (f + c) % 2 ? Valor() : Valor(QByteArray()); });
        // Repeated values are kept once per group; a group's first row holds them whole.
        QTest::newRow("igual que la de encima")
            << 3 << qint64(100) << Valores([](qint64 f, int c) {
                   return c == 0 ? Valor(QByteArray::number(f)) : Valor(QByteArray("siempre lo mismo ") + char('a' + c));
               });
        QTest::newRow("igual salvo cada 7")
            << 1 << qint64(200) << Valores([](qint64 f, int) { return Valor(QByteArray::number(f / 7)); });
        QTest::newRow("NULL repetido y luego valor")
            << 2 << qint64(50) << Valores([](qint64 f, int c) { return f < 25 || c ? Valor() : Valor("x"); });
        // Lengths around the varint's one-byte limit.
        QTest::newRow("longitudes 125 a 130")
            << 1 << qint64(12) << Valores([](qint64 f, int) { return Valor(QByteArray(125 + int(f % 6), 'l')); });
        // Enough rows to fill the first arena and several large ones.
        QTest::newRow("muchas filas, varios bloques")
            << 4 << qint64(300000) << Valores([](qint64 f, int c) {
                   return c == 3 && f % 11 == 0 ? Valor() : Valor(QByteArray::number(f * 31 + c));
               });
        // A row that no longer fits moves to a new arena whole, the values it repeated too.
        QTest::newRow("igual que la de encima al cambiar de bloque")
            << 3 << qint64(30000) << Valores([](qint64 f, int c) {
                   if (c == 0)
                       return Valor("siempre igual");
                   if (c == 1)
                       return Valor(QByteArray::number(f / 3));
                   return Valor(QByteArray(200 + int(f % 50), char('a' + f % 26)));
               });
        QTest::newRow("un valor enorme tras valores repetidos")
            << 3 << qint64(40) << Valores([](qint64 f, int c) {
                   if (c == 1)
                       return f == 20 ? Valor(QByteArray(3 * 1024 * 1024, 'E')) : Valor("y");
                   return Valor(c == 0 ? "x" : "z");
               });
        // A value larger than an arena gets an arena of its own size.
        QTest::newRow("valores mayores que un bloque")
            << 2 << qint64(3) << Valores([](qint64 f, int c) {
                   return Valor(QByteArray(c ? 3 * 1024 * 1024 + int(f) : 10, char('A' + f)));
               });
    }
    void loQueEntraSale()
    {
        QFETCH(int, columnas);
        QFETCH(qint64, filas);
        QFETCH(Valores, valor);
        const std::unique_ptr<RowStore> lleno = llenar(columnas, filas, valor);
        const RowStore &almacen = *lleno;
        QCOMPARE(almacen.rowCount(), filas);
        QCOMPARE(almacen.columnCount(), columnas);
        // By position, backwards so no reading order helps.
        for (qint64 f = filas - 1; f >= 0; --f) {
            for (int c = 0; c < columnas; ++c) {
                const QString d = diferencia(f, c, almacen.cell(f, c), valor(f, c));
                QVERIFY2(d.isEmpty(), qPrintable(d));
            }
        }
        // In order, from a group's start, from inside a group, from the last row.
        for (const qint64 desde : {qint64(0), qint64(16), qint64(21), filas - 1}) {
            if (desde < 0 || desde >= std::max<qint64>(filas, 1))
                continue;
            RowStore::Reader lector(almacen, desde);
            qint64 f = desde;
            while (lector.next()) {
                QCOMPARE(lector.row(), f);
                for (int c = 0; c < columnas; ++c) {
                    const QString d = diferencia(f, c, lector[c], valor(f, c));
                    QVERIFY2(d.isEmpty(), qPrintable(d));
                }
                ++f;
            }
            QCOMPARE(f, filas);
        }
    }

    // Rows become visible only when published, and whole.
    void soloSeVenLasFilasPublicadas()
    {
        RowStore almacen(2);
        almacen.addCell("a", 1);
        almacen.addCell("b", 1);
        almacen.endRow();
        QCOMPARE(almacen.rowCount(), qint64(0));
        almacen.addCell("c", 1);
        almacen.publish();
        QCOMPARE(almacen.rowCount(), qint64(1));
        QCOMPARE(almacen.completeRows(), qint64(1));
    }

    // A reader runs while the worker adds rows: every row it sees is whole and right.
    void lectorMientrasSeLlena()
    {
        constexpr qint64 kFilas = 400000;
        RowStore almacen(3);
        const auto valor = [](qint64 f, int c) -> Valor {
            if (c == 2 && f % 5 == 0)
                return std::nullopt;
            return c == 1 ? QByteArray("repetido") : QByteArray::number(f * 7 + c);
        };
        std::atomic<bool> fin{false};
        std::thread escritor([&] {
            for (qint64 f = 0; f < kFilas; ++f) {
                for (int c = 0; c < 3; ++c) {
                    const Valor v = valor(f, c);
                    if (v)
                        almacen.addCell(v->constData(), v->size());
                    else
                        almacen.addNull();
                }
                almacen.endRow();
                if (f % 997 == 0)
                    almacen.publish();
            }
            almacen.publish();
            fin = true;
        });
        qint64 leidas = 0;
        QString error;
        while (error.isEmpty() && (!fin || leidas < almacen.rowCount())) {
            RowStore::Reader lector(almacen, leidas);
            while (error.isEmpty() && lector.next()) {
                for (int c = 0; c < 3 && error.isEmpty(); ++c)
                    error = diferencia(lector.row(), c, lector[c], valor(lector.row(), c));
                ++leidas;
            }
            // A random row by position, as the grid reads it.
            if (leidas > 0 && error.isEmpty()) {
                const qint64 f = (leidas * 7919) % leidas;
                error = diferencia(f, 0, almacen.cell(f, 0), valor(f, 0));
            }
        }
        escritor.join();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(leidas, kFilas);
    }
};

QTEST_GUILESS_MAIN(PruebaAlmacenFilas)
#include "tst_almacen_filas.moc"
