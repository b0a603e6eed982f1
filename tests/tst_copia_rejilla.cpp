// The text Ctrl+C puts on the clipboard, built from the row store and the selection's
// ranges alone: the columns every row shows, the cells left empty, the quoting, the
// rows past the store, and a copy stopped half-way; and what the row numbers and the
// column titles select, read as that same text.
#include "platform/db/RowStore.h"
#include "platform/grid/ResultGrid.h"
#include "query/CopiaRejilla.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QTest>

#include <atomic>
#include <memory>

namespace {

// Three columns: a number, a text that needs quotes every third row, NULL every fifth.
std::shared_ptr<RowStore> almacen(qint64 filas)
{
    // Each pass of the loop adds exactly three cells before endRow, matching the 3 given here. The
    // expected strings of both data tables are worked out from these rows, so a change to a cell
    // or to either modulus changes them too.
    auto a = std::make_shared<RowStore>(3);
    for (qint64 f = 0; f < filas; ++f) {
        const QByteArray n = QByteArray::number(f);
        a->addCell(n.constData(), n.size());
        // Worked rows: 0 has the awkward text and a NULL, 3 the awkward text and "x", 4 "año 4"
        // and "x", 5 "año 5" and a NULL. The awkward text holds a tab, quotes and a line break at
        // once.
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
    // Far more rows than the stores built here, so index() gives valid indexes even for ranges
    // that lie past the store's last row.
    int rowCount(const QModelIndex & = {}) const override { return 1'000'000; }
    int columnCount(const QModelIndex & = {}) const override { return 3; }
    QVariant data(const QModelIndex &, int) const override { return {}; }
};

// Six rows of three columns, as the store of six rows holds them.
class Seis : public QAbstractTableModel
{
public:
    int rowCount(const QModelIndex & = {}) const override { return 6; }
    int columnCount(const QModelIndex & = {}) const override { return 3; }
    QVariant data(const QModelIndex &i, int rol) const override
    {
        // Text such as "2,1" matches nothing in the store, so a copy that read the model instead
        // of the store would fail the comparison.
        return rol == Qt::DisplayRole ? QVariant(QStringLiteral("%1,%2").arg(i.row()).arg(i.column())) : QVariant();
    }
};

struct Rango
{
    // Both ends are included: {8, 0, 20, 0} is column 0 of rows 8 to 20.
    int arriba, izquierda, abajo, derecha;
};

// A press (or, with arrastrar, the mouse held down and moved) on a row number or a column title.
struct Gesto
{
    Qt::Orientation donde;
    // Counted from zero: a row when donde is Vertical, a column when it is Horizontal.
    int linea;
    Qt::KeyboardModifiers teclas;
    // A drag must come right after the press it continues; its teclas are not used.
    bool arrastrar = false;
};

} // namespace

// These stand outside the unnamed namespace because the macro specialises a Qt template, which has
// to be done at global scope.
Q_DECLARE_METATYPE(QList<Rango>)
Q_DECLARE_METATYPE(QList<Gesto>)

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
        // The ranges name column 2 before column 0, yet titles and cells come out in column order,
        // and the unselected column 1 leaves no gap.
        QTest::newRow("cabeceras de las columnas elegidas")
            << QList<Rango>{{1, 2, 1, 2}, {1, 0, 1, 0}} << true << QStringLiteral("id\tfin\n1\tx\n");
        // The union is columns 0 and 2. Row 2 was chosen only in column 2 and row 7 only in column
        // 0, so each keeps one empty cell, though the store holds a value there. Rows are sorted,
        // whatever the order of the ranges.
        QTest::newRow("filas con columnas distintas: la unión, las otras vacías")
            << QList<Rango>{{7, 0, 7, 0}, {2, 2, 2, 2}} << false << QStringLiteral("\tx\n7\t\n");
        // Rows 2 and 3 lie in both ranges and are written once; row 1 lies only in the first, so
        // its column 1 stays empty.
        QTest::newRow("rangos que se solapan, cada fila una vez")
            << QList<Rango>{{1, 0, 3, 0}, {2, 0, 4, 1}} << false << QStringLiteral("1\t\n2\taño 2\n3\t\"a\t\"\"b\"\"\nñ\"\n4\taño 4\n");
        QTest::newRow("filas que el almacén no tiene") << QList<Rango>{{8, 0, 20, 0}} << false << QStringLiteral("8\n9\n");
        // With no row to write, not even the titles are copied, though they are asked for.
        QTest::newRow("todo fuera del almacén") << QList<Rango>{{50, 0, 60, 2}} << true << QString();
    }

    void texto()
    {
        QFETCH(QList<Rango>, rangos);
        QFETCH(bool, cabeceras);
        QFETCH(QString, esperado);
        Tabla tabla;
        QItemSelection seleccion;
        // select() appends each range as given, without merging, so overlaps and odd orders reach
        // textoParaCopiar intact.
        for (const Rango &r : rangos)
            seleccion.select(tabla.index(r.arriba, r.izquierda), tabla.index(r.abajo, r.derecha));
        const auto filas = almacen(10);
        QCOMPARE(textoParaCopiar(*filas, {QStringLiteral("id"), QStringLiteral("texto"), QStringLiteral("fin")}, seleccion,
                                 cabeceras),
                 esperado);
    }

    void gestosEnNumerosYTitulos_data()
    {
        QTest::addColumn<QList<Gesto>>("gestos");
        QTest::addColumn<QString>("esperado");
        const Qt::KeyboardModifiers nada;
        const Qt::KeyboardModifiers mayus(Qt::ShiftModifier);
        const Qt::KeyboardModifiers ctrl(Qt::ControlModifier);
        const auto fila = Qt::Vertical;
        const auto columna = Qt::Horizontal;
        QTest::newRow("una fila") << QList<Gesto>{{fila, 1, nada}} << QStringLiteral("1\taño 1\tx\n");
        QTest::newRow("Mayús extiende filas") << QList<Gesto>{{fila, 1, nada}, {fila, 3, mayus}}
                                              << QStringLiteral("1\taño 1\tx\n2\taño 2\tx\n3\t\"a\t\"\"b\"\"\nñ\"\tx\n");
        // The second Mayús press measures again from row 2, not from row 4: 2 to 4 is replaced by
        // 1 to 2.
        QTest::newRow("Mayús otra vez, desde la misma fila")
            << QList<Gesto>{{fila, 2, nada}, {fila, 4, mayus}, {fila, 1, mayus}}
            << QStringLiteral("1\taño 1\tx\n2\taño 2\tx\n");
        QTest::newRow("Ctrl añade una fila") << QList<Gesto>{{fila, 1, nada}, {fila, 4, ctrl}}
                                             << QStringLiteral("1\taño 1\tx\n4\taño 4\tx\n");
        QTest::newRow("Ctrl quita una fila entera")
            << QList<Gesto>{{fila, 1, nada}, {fila, 2, mayus}, {fila, 1, ctrl}} << QStringLiteral("2\taño 2\tx\n");
        QTest::newRow("arrastrar por los números") << QList<Gesto>{{fila, 5, nada}, {fila, 4, nada, true}}
                                                   << QStringLiteral("4\taño 4\tx\n5\taño 5\t\n");
        // The first and last lines are empty because rows 0 and 5 hold NULL in column 2.
        QTest::newRow("una columna") << QList<Gesto>{{columna, 2, nada}} << QStringLiteral("\nx\nx\nx\nx\n\n");
        QTest::newRow("Mayús extiende columnas")
            << QList<Gesto>{{columna, 2, nada}, {columna, 1, mayus}}
            << QStringLiteral("\"a\t\"\"b\"\"\nñ\"\t\naño 1\tx\naño 2\tx\n\"a\t\"\"b\"\"\nñ\"\tx\naño 4\tx\naño 5\t\n");
        QTest::newRow("Ctrl añade una columna")
            << QList<Gesto>{{columna, 0, nada}, {columna, 2, ctrl}} << QStringLiteral("0\t\n1\tx\n2\tx\n3\tx\n4\tx\n5\t\n");
        QTest::newRow("arrastrar por los títulos")
            << QList<Gesto>{{columna, 0, nada}, {columna, 1, nada, true}}
            << QStringLiteral("0\t\"a\t\"\"b\"\"\nñ\"\n1\taño 1\n2\taño 2\n3\t\"a\t\"\"b\"\"\nñ\"\n4\taño 4\n5\taño 5\n");
        // Row 3 brings in all three columns, so the other rows, selected only in column 0, gain
        // two empty cells each.
        QTest::newRow("Ctrl pasa de columnas a filas: se suman")
            << QList<Gesto>{{columna, 0, nada}, {fila, 3, ctrl}}
            << QStringLiteral("0\t\t\n1\t\t\n2\t\t\n3\t\"a\t\"\"b\"\"\nñ\"\tx\n4\t\t\n5\t\t\n");
    }

    void gestosEnNumerosYTitulos()
    {
        QFETCH(QList<Gesto>, gestos);
        QFETCH(QString, esperado);
        Seis modelo;
        ResultGrid rejilla;
        rejilla.setModel(&modelo);
        rejilla.resize(500, 300);
        rejilla.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rejilla));
        QHeaderView *titulos = rejilla.horizontalHeader();
        const QRect vista = rejilla.viewport()->geometry();
        // The strip of row numbers is found by position, three pixels left of the viewport, so the
        // window must already be shown and laid out.
        QWidget *numeros = rejilla.childAt(vista.left() - 3, vista.top() + 3);
        QVERIFY(numeros && numeros != rejilla.viewport());
        for (const Gesto &g : gestos) {
            QWidget *destino = g.donde == Qt::Vertical ? numeros : titulos->viewport();
            // Row numbers are placed by the fixed row height, counting from an unscrolled top: row
            // 4 is pressed at 4 * rowHeight() + 3.
            const QPoint punto = g.donde == Qt::Vertical
                                     ? QPoint(3, g.linea * rejilla.rowHeight() + 3)
                                     : QPoint(titulos->sectionViewportPosition(g.linea) + 5, titulos->height() / 2);
            if (g.arrastrar) {
                // Built by hand so that the left button counts as held: a move has no button of
                // its own, and the held ones go in the next argument.
                QMouseEvent mover(QEvent::MouseMove, punto, destino->mapToGlobal(punto), Qt::NoButton, Qt::LeftButton,
                                  Qt::NoModifier);
                QCoreApplication::sendEvent(destino, &mover);
                QTest::mouseRelease(destino, Qt::LeftButton, {}, punto);
                continue;
            }
            // A drag goes on from the last press: its release waits for the drag.
            QTest::mousePress(destino, Qt::LeftButton, g.teclas, punto);
            // The test for the last gesture comes first, so the next element is never read past
            // the end. The subtraction gives g's index because g refers to the list's own element,
            // not to a copy.
            if (&g == &gestos.constLast() || !gestos[&g - gestos.constData() + 1].arrastrar)
                QTest::mouseRelease(destino, Qt::LeftButton, g.teclas, punto);
        }
        const auto filas = almacen(6);
        QCOMPARE(textoParaCopiar(*filas, {}, rejilla.selectionModel()->selection(), false), esperado);
        // The titles of what holds selected cells are marked: whole, or in part.
        for (int c = 0; c < 3; ++c) {
            bool alguna = false;
            bool todas = true;
            for (int f = 0; f < 6; ++f) {
                const bool elegida = rejilla.selectionModel()->isSelected(modelo.index(f, c));
                alguna |= elegida;
                todas &= elegida;
            }
            // todas is tested first because a whole column also sets alguna. After "Ctrl pasa de
            // columnas a filas", column 0 is Whole and columns 1 and 2 are Part.
            const auto marca = todas ? ResultGrid::LineSelected::Whole
                                     : alguna ? ResultGrid::LineSelected::Part : ResultGrid::LineSelected::None;
            QCOMPARE(rejilla.lineSelected(Qt::Horizontal, c), marca);
        }
    }

    // A whole column of many rows, as a click on its title selects it: the rows in order,
    // told as they go, and nothing once it is stopped.
    void columnaEntera()
    {
        Tabla tabla;
        const qint64 n = 200'000;
        const auto filas = almacen(n);
        // The range includes its last row, hence n - 1.
        const QItemSelection columna(tabla.index(0, 0), tabla.index(int(n) - 1, 0));
        qint64 visto = 0;
        const QString texto = textoParaCopiar(*filas, {}, columna, false, nullptr, [&](qint64 h) { visto = h; });
        QCOMPARE(texto.count(u'\n'), n);
        QVERIFY(texto.endsWith(QStringLiteral("199998\n199999\n")));
        // Only the last progress told is kept. It must pass the half but need not be n, so the
        // copy may report in steps.
        QVERIFY(visto > n / 2 && visto <= n);
        std::atomic<bool> parar{false};
        qint64 hasta = 0;
        // The flag is raised from inside the first progress report, so the stop always falls while
        // the copy is under way, with no second thread or timing involved.
        const QString parado = textoParaCopiar(*filas, {}, columna, false, &parar, [&](qint64 h) {
            hasta = h;
            parar = true;
        });
        // A stopped copy gives back an empty text, not the rows written so far.
        QCOMPARE(parado, QString());
        QVERIFY(hasta < n);
    }
};

QTEST_MAIN(PruebaCopiaRejilla)
#include "tst_copia_rejilla.moc"
