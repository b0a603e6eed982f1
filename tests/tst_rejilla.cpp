// The result grid: where cells stand, how the keys and the mouse move and select, and that a
// result of ten million rows, and rows that keep arriving, behave as ten rows do.
#include <QAbstractTableModel>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

#include "platform/grid/ResultGrid.h"

namespace {

// Rows made up on demand, so any count costs nothing; rows can be added at the end.
class Filas : public QAbstractTableModel
{
public:
    explicit Filas(int filas, int columnas = 4) : m_filas(filas), m_columnas(columnas) {}

    int rowCount(const QModelIndex &padre = {}) const override { return padre.isValid() ? 0 : m_filas; }
    int columnCount(const QModelIndex &padre = {}) const override { return padre.isValid() ? 0 : m_columnas; }
    QVariant data(const QModelIndex &indice, int rol) const override
    {
        if (rol != Qt::DisplayRole)
            return {};
        if (indice.row() == m_filaAncha && indice.column() == 1)
            return QString(60, QLatin1Char('w'));
        if (indice.row() == m_filas - 5)
            return QStringLiteral("zeta");
        return QStringLiteral("f%1c%2").arg(indice.row()).arg(indice.column());
    }

    void anadir(int filas)
    {
        beginInsertRows({}, m_filas, m_filas + filas - 1);
        m_filas += filas;
        endInsertRows();
    }

    int m_filaAncha = -1;

private:
    int m_filas;
    int m_columnas;
};

struct Vista
{
    explicit Vista(int filas, int columnas = 4) : modelo(filas, columnas)
    {
        rejilla.setModel(&modelo);
        rejilla.resize(500, 300);
        rejilla.show();
        ok = QTest::qWaitForWindowExposed(&rejilla);
    }
    QModelIndex celda(int fila, int columna) const { return modelo.index(fila, columna); }
    bool seVe(const QModelIndex &indice) const
    {
        return rejilla.viewport()->rect().contains(rejilla.visualRect(indice));
    }

    Filas modelo;
    ResultGrid rejilla;
    bool ok = false;
};

} // namespace

class PruebaRejilla : public QObject
{
    Q_OBJECT
private slots:
    void cadaCeldaEstaDondeSeDibuja_data();
    void cadaCeldaEstaDondeSeDibuja();
    void teclas_data();
    void teclas();
    void arrastrarSeleccionaElRectangulo();
    void numerosYCabecerasSeleccionanFilaYColumna();
    void diezMillonesDeFilasYFilasQueLlegan();
    void ajustarColumnaMiraLoQueSeVe();
};

void PruebaRejilla::cadaCeldaEstaDondeSeDibuja_data()
{
    QTest::addColumn<int>("filaArriba");
    QTest::addColumn<int>("desplazamiento");
    QTest::addColumn<int>("fila");
    QTest::addColumn<int>("columna");
    QTest::newRow("principio") << 0 << 0 << 0 << 0;
    QTest::newRow("abajo a la derecha") << 0 << 0 << 5 << 3;
    QTest::newRow("desplazada") << 40 << 120 << 45 << 2;
    QTest::newRow("muy abajo") << 9'999'000 << 60 << 9'999'003 << 1;
}

void PruebaRejilla::cadaCeldaEstaDondeSeDibuja()
{
    QFETCH(int, filaArriba);
    QFETCH(int, desplazamiento);
    QFETCH(int, fila);
    QFETCH(int, columna);
    Vista v(10'000'000, 12);
    QVERIFY(v.ok);
    v.rejilla.verticalScrollBar()->setValue(filaArriba);
    v.rejilla.horizontalScrollBar()->setValue(desplazamiento);
    QCOMPARE(v.rejilla.firstVisibleRow(), filaArriba);
    QCOMPARE(v.rejilla.horizontalScrollBar()->value(), desplazamiento);

    const QRect rect = v.rejilla.visualRect(v.celda(fila, columna));
    QCOMPARE(rect.top(), (fila - filaArriba) * v.rejilla.rowHeight());
    QCOMPARE(rect.left(), v.rejilla.horizontalHeader()->sectionViewportPosition(columna));
    // The header and the cells move together.
    QCOMPARE(rect.left(), v.rejilla.horizontalHeader()->sectionPosition(columna) - desplazamiento);
    for (const QPoint &punto : {rect.center(), rect.topLeft(), rect.bottomRight()})
        QCOMPARE(v.rejilla.indexAt(punto), v.celda(fila, columna));
    // Below the last row there is no cell.
    Vista corta(3);
    QVERIFY(corta.ok);
    QVERIFY(!corta.rejilla.indexAt(QPoint(5, 3 * corta.rejilla.rowHeight() + 2)).isValid());
}

void PruebaRejilla::teclas_data()
{
    QTest::addColumn<int>("fila");
    QTest::addColumn<int>("columna");
    QTest::addColumn<int>("tecla");
    QTest::addColumn<Qt::KeyboardModifiers>("modificadores");
    QTest::addColumn<int>("filaEsperada");
    QTest::addColumn<int>("columnaEsperada");
    const Qt::KeyboardModifiers nada;
    QTest::newRow("abajo") << 3 << 1 << int(Qt::Key_Down) << nada << 4 << 1;
    QTest::newRow("arriba en la primera") << 0 << 1 << int(Qt::Key_Up) << nada << 0 << 1;
    QTest::newRow("izquierda en la primera") << 5 << 0 << int(Qt::Key_Left) << nada << 5 << 0;
    QTest::newRow("derecha en la última") << 5 << 3 << int(Qt::Key_Right) << nada << 5 << 3;
    QTest::newRow("inicio") << 7 << 2 << int(Qt::Key_Home) << nada << 7 << 0;
    QTest::newRow("fin") << 7 << 1 << int(Qt::Key_End) << nada << 7 << 3;
    QTest::newRow("ctrl+inicio") << 70 << 2 << int(Qt::Key_Home) << Qt::KeyboardModifiers(Qt::ControlModifier) << 0 << 0;
    QTest::newRow("ctrl+fin") << 7 << 0 << int(Qt::Key_End) << Qt::KeyboardModifiers(Qt::ControlModifier) << 99'999
                              << 3;
    QTest::newRow("tab al final de la fila") << 7 << 3 << int(Qt::Key_Tab) << nada << 8 << 0;
    QTest::newRow("tab en la última celda") << 99'999 << 3 << int(Qt::Key_Tab) << nada << 99'999 << 3;
    QTest::newRow("página abajo cerca del final") << 99'995 << 2 << int(Qt::Key_PageDown) << nada << 99'999 << 2;
}

void PruebaRejilla::teclas()
{
    QFETCH(int, fila);
    QFETCH(int, columna);
    QFETCH(int, tecla);
    QFETCH(Qt::KeyboardModifiers, modificadores);
    QFETCH(int, filaEsperada);
    QFETCH(int, columnaEsperada);
    Vista v(100'000);
    QVERIFY(v.ok);
    v.rejilla.setFocus();
    v.rejilla.setCurrentIndex(v.celda(fila, columna));
    QTest::keyClick(&v.rejilla, Qt::Key(tecla), modificadores);
    QCOMPARE(v.rejilla.currentIndex(), v.celda(filaEsperada, columnaEsperada));
    QVERIFY(v.seVe(v.rejilla.currentIndex()));
    // A page moves by the rows that fit.
    if (tecla == Qt::Key_PageDown || tecla == Qt::Key_Down) {
        v.rejilla.setCurrentIndex(v.celda(0, 0));
        QTest::keyClick(&v.rejilla, Qt::Key_PageDown);
        QCOMPARE(v.rejilla.currentIndex().row(), v.rejilla.viewport()->height() / v.rejilla.rowHeight());
    }
}

void PruebaRejilla::arrastrarSeleccionaElRectangulo()
{
    Vista v(1000);
    QVERIFY(v.ok);
    QWidget *area = v.rejilla.viewport();
    QTest::mousePress(area, Qt::LeftButton, {}, v.rejilla.visualRect(v.celda(1, 0)).center());
    QMouseEvent mover(QEvent::MouseMove, v.rejilla.visualRect(v.celda(3, 2)).center(),
                      area->mapToGlobal(v.rejilla.visualRect(v.celda(3, 2)).center()), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(area, &mover);
    QTest::mouseRelease(area, Qt::LeftButton, {}, v.rejilla.visualRect(v.celda(3, 2)).center());
    QModelIndexList elegidas = v.rejilla.selectionModel()->selectedIndexes();
    std::sort(elegidas.begin(), elegidas.end());
    QModelIndexList esperadas;
    for (int fila = 1; fila <= 3; ++fila)
        for (int columna = 0; columna <= 2; ++columna)
            esperadas << v.celda(fila, columna);
    std::sort(esperadas.begin(), esperadas.end());
    QCOMPARE(elegidas, esperadas);

    // Shift and a click extend it from the cell where it began.
    QTest::mouseClick(area, Qt::LeftButton, Qt::ShiftModifier, v.rejilla.visualRect(v.celda(4, 1)).center());
    QCOMPARE(v.rejilla.selectionModel()->selectedIndexes().size(), 4 * 2);

    // What is selected is drawn selected.
    const QImage imagen = v.rejilla.viewport()->grab().toImage();
    const QColor resaltado = v.rejilla.palette().color(QPalette::Active, QPalette::Highlight);
    const QColor base = v.rejilla.palette().color(QPalette::Active, QPalette::Base);
    const auto color = [&](int fila, int columna) {
        const QRect celda = v.rejilla.visualRect(v.celda(fila, columna));
        return imagen.pixelColor(celda.right() - 2, celda.top() + 2);
    };
    QCOMPARE(color(2, 1), resaltado);
    QCOMPARE(color(2, 3), base);
}

void PruebaRejilla::numerosYCabecerasSeleccionanFilaYColumna()
{
    Vista v(10'000'000);
    QVERIFY(v.ok);
    v.rejilla.verticalScrollBar()->setValue(500);
    // The row numbers sit left of the viewport, one per row.
    const QRect area = v.rejilla.viewport()->geometry();
    QTest::mousePress(v.rejilla.childAt(area.left() - 3, area.top() + 2 * v.rejilla.rowHeight() + 3), Qt::LeftButton,
                      {}, QPoint(3, 2 * v.rejilla.rowHeight() + 3));
    QCOMPARE(v.rejilla.currentIndex().row(), 502);
    QVERIFY(v.rejilla.selectionModel()->isRowSelected(502, {}));
    QVERIFY(!v.rejilla.selectionModel()->isRowSelected(501, {}));

    QHeaderView *cabecera = v.rejilla.horizontalHeader();
    QTest::mouseClick(cabecera->viewport(), Qt::LeftButton, {},
                      QPoint(cabecera->sectionViewportPosition(2) + 5, cabecera->height() / 2));
    QVERIFY(v.rejilla.selectionModel()->isColumnSelected(2, {}));
    QVERIFY(!v.rejilla.selectionModel()->isRowSelected(502, {}));
}

void PruebaRejilla::diezMillonesDeFilasYFilasQueLlegan()
{
    Vista v(10'000'000);
    QVERIFY(v.ok);
    // A letter typed does not walk ten million rows looking for it.
    v.rejilla.setCurrentIndex(v.celda(0, 0));
    QTest::keyClick(&v.rejilla, Qt::Key_Z);
    QCOMPARE(v.rejilla.currentIndex(), v.celda(0, 0));

    v.rejilla.scrollToBottom();
    const QModelIndex ultima = v.celda(9'999'999, 0);
    QVERIFY(v.seVe(ultima));
    QCOMPARE(v.rejilla.indexAt(v.rejilla.visualRect(ultima).center()), ultima);
    // Going back to the top from the end.
    v.rejilla.scrollTo(v.celda(0, 0));
    QCOMPARE(v.rejilla.firstVisibleRow(), 0);
    v.rejilla.scrollTo(v.celda(5'000'000, 3), QAbstractItemView::PositionAtCenter);
    QVERIFY(v.seVe(v.celda(5'000'000, 3)));

    // Rows that arrive: a view that follows the end keeps showing the last row.
    Vista llegan(0);
    QVERIFY(llegan.ok);
    QVERIFY(!llegan.rejilla.indexAt(QPoint(2, 2)).isValid());
    for (int paso = 0; paso < 5; ++paso) {
        llegan.modelo.anadir(2'000'000);
        llegan.rejilla.scrollToBottom();
        const int filas = llegan.modelo.rowCount();
        QVERIFY(llegan.seVe(llegan.celda(filas - 1, 0)));
        QCOMPARE(llegan.rejilla.lastVisibleRow(), filas - 1);
    }
    // The numbers at the left are wide enough for the largest.
    const int anchoNumeros = llegan.rejilla.viewport()->geometry().left();
    QVERIFY(anchoNumeros > llegan.rejilla.fontMetrics().horizontalAdvance(QStringLiteral("10000000")));
}

void PruebaRejilla::ajustarColumnaMiraLoQueSeVe()
{
    Vista v(100'000);
    QVERIFY(v.ok);
    v.rejilla.setColumnWidth(1, 30);
    QCOMPARE(v.rejilla.columnWidth(1), 30);
    const int texto = v.rejilla.fontMetrics().horizontalAdvance(QString(60, QLatin1Char('w')));

    // The wide value is far below: the column fits what is on screen.
    v.modelo.m_filaAncha = 50'000;
    v.rejilla.resizeColumnToContents(1);
    QVERIFY(v.rejilla.columnWidth(1) > 30);
    QVERIFY(v.rejilla.columnWidth(1) < texto);

    v.rejilla.scrollTo(v.celda(50'000, 1));
    v.rejilla.resizeColumnToContents(1);
    QVERIFY(v.rejilla.columnWidth(1) > texto);
    // The columns to its right move with it.
    QCOMPARE(v.rejilla.visualRect(v.celda(50'000, 2)).left(),
             v.rejilla.horizontalHeader()->sectionViewportPosition(1) + v.rejilla.columnWidth(1));
}

QTEST_MAIN(PruebaRejilla)
#include "tst_rejilla.moc"
