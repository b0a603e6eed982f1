// The text Ctrl+C puts on the clipboard, built from the row store and the selection's
// ranges alone: the columns every row shows, the cells left empty, the quoting, the
// rows past the store, and a copy stopped half-way.
#include "platform/db/RowStore.h"
#include "query/CopiaRejilla.h"

#include <QAbstractTableModel>
#include <QTest>

#include <atomic>
#include <memory>

namespace {

// Three columns: a number, a text that needs quotes every third row, NULL every fifth.
std::shared_ptr<RowStore> almacen(qint64 filas)
{
    auto a = std::make_shared<RowStore>(3);
    for (qint64 f = 0; f < filas; ++f) {
        const QByteArray n = QByteArray::number(f);
        a->addCell(n.constData(), n.size());
        const QByteArray t = f % 3 == 0 ? QByteArray("a\t\"b\"\nñ") : QByteArray("año ") + n;
        a->addCell(t.constData(), t.size());
        if (f % 5 == 0)
            a->addNull();
        else
            a->addCell("x", 1);
        a->endRow();
    }
    a->publish();
    return a;
}

// Ranges are given as cells of a model of the store's size: only its indexes are used.
class Tabla : public QAbstractTableModel
{
public:
    int rowCount(const QModelIndex & = {}) const override { return 1'000'000; }
    int columnCount(const QModelIndex & = {}) const override { return 3; }
    QVariant data(const QModelIndex &, int) const override { return {}; }
};

struct Rango
{
    int arriba, izquierda, abajo, derecha;
};

} // namespace

Q_DECLARE_METATYPE(QList<Rango>)

class PruebaCopiaRejilla : public QObject
{
    Q_OBJECT

private slots:
    void texto_data()
    {
        QTest::addColumn<QList<Rango>>("rangos");
        QTest::addColumn<bool>("cabeceras");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("un rectángulo, con comillas donde hacen falta")
            << QList<Rango>{{0, 0, 1, 1}} << false << QStringLiteral("0\t\"a\t\"\"b\"\"\nñ\"\n1\taño 1\n");
        QTest::newRow("NULL se copia vacío") << QList<Rango>{{4, 2, 5, 2}} << false << QStringLiteral("x\n\n");
        QTest::newRow("cabeceras de las columnas elegidas")
            << QList<Rango>{{1, 2, 1, 2}, {1, 0, 1, 0}} << true << QStringLiteral("id\tfin\n1\tx\n");
        QTest::newRow("filas con columnas distintas: la unión, las otras vacías")
            << QList<Rango>{{7, 0, 7, 0}, {2, 2, 2, 2}} << false << QStringLiteral("\tx\n7\t\n");
        QTest::newRow("rangos que se solapan, cada fila una vez")
            << QList<Rango>{{1, 0, 3, 0}, {2, 0, 4, 1}} << false << QStringLiteral("1\t\n2\taño 2\n3\t\"a\t\"\"b\"\"\nñ\"\n4\taño 4\n");
        QTest::newRow("filas que el almacén no tiene") << QList<Rango>{{8, 0, 20, 0}} << false << QStringLiteral("8\n9\n");
        QTest::newRow("todo fuera del almacén") << QList<Rango>{{50, 0, 60, 2}} << true << QString();
    }

    void texto()
    {
        QFETCH(QList<Rango>, rangos);
        QFETCH(bool, cabeceras);
        QFETCH(QString, esperado);
        Tabla tabla;
        QItemSelection seleccion;
        for (const Rango &r : rangos)
            seleccion.select(tabla.index(r.arriba, r.izquierda), tabla.index(r.abajo, r.derecha));
        const auto filas = almacen(10);
        QCOMPARE(textoParaCopiar(*filas, {QStringLiteral("id"), QStringLiteral("texto"), QStringLiteral("fin")}, seleccion,
                                 cabeceras),
                 esperado);
    }

    // A whole column of many rows, as a click on its title selects it: the rows in order,
    // told as they go, and nothing once it is stopped.
    void columnaEntera()
    {
        Tabla tabla;
        const qint64 n = 200'000;
        const auto filas = almacen(n);
        const QItemSelection columna(tabla.index(0, 0), tabla.index(int(n) - 1, 0));
        qint64 visto = 0;
        const QString texto = textoParaCopiar(*filas, {}, columna, false, nullptr, [&](qint64 h) { visto = h; });
        QCOMPARE(texto.count(u'\n'), n);
        QVERIFY(texto.endsWith(QStringLiteral("199998\n199999\n")));
        QVERIFY(visto > n / 2 && visto <= n);
        std::atomic<bool> parar{false};
        qint64 hasta = 0;
        const QString parado = textoParaCopiar(*filas, {}, columna, false, &parar, [&](qint64 h) {
            hasta = h;
            parar = true;
        });
        QCOMPARE(parado, QString());
        QVERIFY(hasta < n);
    }
};

QTEST_GUILESS_MAIN(PruebaCopiaRejilla)
#include "tst_copia_rejilla.moc"
