// The result grid: where cells stand, how the keys and the mouse move and select, and that a
// result of ten million rows, and rows that keep arriving, behave as ten rows do.
#include <QAbstractTableModel>
#include <QAccessible>
#include <QDir>
#include <QHeaderView>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyleFactory>
#include <QTest>

#include "platform/grid/CellDelegate.h"
#include "platform/grid/ResultGrid.h"
#include "platform/grid/ResultGridAccessible.h"

namespace {

// Rows made up on demand, so any count costs nothing; rows can be added at the end.
class Filas : public QAbstractTableModel
{
public:
    // Ten million rows need no storage, because the cell texts are worked out from the row and
    // column. The odd row is fixed here at five from the end of the starting count: 10'000'000
    // rows put it at 9'999'995. A model that starts with fewer than five rows gets a negative
    // number, which no row matches.
    explicit Filas(int filas, int columnas = 4) : m_filas(filas), m_columnas(columnas), m_zeta(filas - 5) {}

    // A flat table: under a valid parent there is nothing, so no cell has children.
    int rowCount(const QModelIndex &padre = {}) const override { return padre.isValid() ? 0 : m_filas; }
    int columnCount(const QModelIndex &padre = {}) const override { return padre.isValid() ? 0 : m_columnas; }
    QVariant headerData(int seccion, Qt::Orientation orientacion, int rol) const override
    {
        // Only the first column can carry a title, and only once m_titulo is set. The others fall
        // back to the base class, which numbers sections from one: column 2 reads "3" and row
        // 9'999'999 reads "10000000".
        if (rol == Qt::DisplayRole && orientacion == Qt::Horizontal && seccion == 0 && !m_titulo.isEmpty())
            return m_titulo;
        return QAbstractTableModel::headerData(seccion, orientacion, rol);
    }
    // The order of the checks decides which text wins. m_texto fills column 0 of every row, the
    // odd row included; then comes the wide value in column 1 of m_filaAncha; then "zeta" across
    // its whole row; and last the text made from the position, such as "f7c2" for row 7, column 2.
    QVariant data(const QModelIndex &indice, int rol) const override
    {
        if (rol != Qt::DisplayRole)
            return {};
        if (indice.column() == 0 && !m_texto.isEmpty())
            return m_texto;
        if (indice.row() == m_filaAncha && indice.column() == 1)
            return QString(60, QLatin1Char('w'));
        if (indice.row() == m_zeta)
            return QStringLiteral("zeta");
        return QStringLiteral("f%1c%2").arg(indice.row()).arg(indice.column());
    }

    // Adds rows at the end and tells the views. filas must be at least 1, since the last row
    // announced is inclusive: 95 rows plus 10 announces 95 to 104.
    void anadir(int filas)
    {
        // The range is worked out from the old count, so this has to come before m_filas grows;
        // the count then has to change before endInsertRows, when the views ask for it again.
        beginInsertRows({}, m_filas, m_filas + filas - 1);
        m_filas += filas;
        endInsertRows();
    }

    // The tests write these three fields directly and no signal goes out, so a view learns nothing
    // from the change itself. Set them before the step that should read them, such as adding rows
    // or fitting a column. The value -1 means that no row is wide.
    int m_filaAncha = -1;
    QString m_texto;
    QString m_titulo;

private:
    int m_filas;
    int m_columnas;
    // A row that reads otherwise; rows that arrive later do not move it.
    int m_zeta;
};

// A model and a grid on screen, ready for one test. The constructor returns only after waiting for
// the window to be exposed, so that sizes and positions are real by the time a test asks for them.
struct Vista
{
    explicit Vista(int filas, int columnas = 4) : modelo(filas, columnas)
    {
        rejilla.setModel(&modelo);
        rejilla.resize(500, 300);
        rejilla.show();
        // Kept in a field and not checked here: a failed QVERIFY returns from the function it
        // stands in, so inside the constructor it would not stop the test. Each test that builds a
        // Vista checks ok before going on.
        ok = QTest::qWaitForWindowExposed(&rejilla);
    }
    QModelIndex celda(int fila, int columna) const { return modelo.index(fila, columna); }
    bool seVe(const QModelIndex &indice) const
    {
        // The whole cell has to fit in the viewport; one cut by an edge counts as not seen.
        return rejilla.viewport()->rect().contains(rejilla.visualRect(indice));
    }

    // Declared before the grid, so it is destroyed after it and the grid never outlives its model.
    Filas modelo;
    ResultGrid rejilla;
    bool ok = false;
};

} // namespace

// Qt Test runs the private slots as tests and skips those ending in _data, which it calls to get
// the rows of the test with the same name. No state is kept in the class: each test builds its own
// grid or model, so they can run alone or in any order.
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
    void filasQueLleganSeVenEnteras_data();
    void filasQueLleganSeVenEnteras();
    void ajustarColumnaMiraLoQueSeVe();
    void columnasAjustadasAlLlegarLasFilas();
    void columnasAjustadasHastaLlenarLaPantalla();
    void mayusculasMasAllaDeLosPixeles();
    void tablaParaLaAccesibilidad();
    void letraGrandeYDerechaAIzquierda();
    void celdaComoLaDibujaElEstilo_data();
    void celdaComoLaDibujaElEstilo();
};

// filaArriba is a row number and desplazamiento is in pixels, as the two scroll bars count. With
// columns of 100 pixels, "desplazada" expects row 45 five rows below the top and column 2 at 200 -
// 120 = 80.
void PruebaRejilla::cadaCeldaEstaDondeSeDibuja_data()
{
    QTest::addColumn<int>("filaArriba");
    QTest::addColumn<int>("desplazamiento");
    QTest::addColumn<int>("fila");
    QTest::addColumn<int>("columna");
    QTest::newRow("principio") << 0 << 0 << 0 << 0;
    QTest::newRow("abajo a la derecha") << 0 << 0 << 5 << 3;
    QTest::newRow("desplazada") << 40 << 120 << 45 << 2;
    // Near the end of ten million rows the cell still stands just three rows below the top, and
    // its left edge is at 100 - 60 = 40.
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
    // Twelve columns of 100 pixels make 1200, far more than the 500 of the grid, so the horizontal
    // bar has room for the offsets used.
    for (int c = 0; c < 12; ++c)
        v.rejilla.setColumnWidth(c, 100);
    v.rejilla.verticalScrollBar()->setValue(filaArriba);
    v.rejilla.horizontalScrollBar()->setValue(desplazamiento);
    // Both bars are read back first: a value cut to the bar's range would make the positions below
    // fail for another reason.
    QCOMPARE(v.rejilla.firstVisibleRow(), filaArriba);
    QCOMPARE(v.rejilla.horizontalScrollBar()->value(), desplazamiento);

    const QRect rect = v.rejilla.visualRect(v.celda(fila, columna));
    QCOMPARE(rect.top(), (fila - filaArriba) * v.rejilla.rowHeight());
    QCOMPARE(rect.left(), v.rejilla.horizontalHeader()->sectionViewportPosition(columna));
    // The header and the cells move together.
    QCOMPARE(rect.left(), v.rejilla.horizontalHeader()->sectionPosition(columna) - desplazamiento);
    // The corners check the edges of the cell. QRect::bottomRight is the last pixel inside the
    // rectangle, so it must still give this cell and not its neighbour.
    for (const QPoint &punto : {rect.center(), rect.topLeft(), rect.bottomRight()})
        QCOMPARE(v.rejilla.indexAt(punto), v.celda(fila, columna));
    // Below the last row there is no cell.
    Vista corta(3);
    // A grid with three rows leaves empty space below them; the point tried is two pixels into it.
    QVERIFY(corta.ok);
    QVERIFY(!corta.rejilla.indexAt(QPoint(5, 3 * corta.rejilla.rowHeight() + 2)).isValid());
}

// Each row gives the starting cell, the key and the cell expected after it. The grid has 100'000
// rows and 4 columns, so 99'999 and 3 are the last ones. At the edges the current cell stays where
// it is and does not wrap round.
void PruebaRejilla::teclas_data()
{
    QTest::addColumn<int>("fila");
    QTest::addColumn<int>("columna");
    QTest::addColumn<int>("tecla");
    QTest::addColumn<Qt::KeyboardModifiers>("modificadores");
    QTest::addColumn<int>("filaEsperada");
    QTest::addColumn<int>("columnaEsperada");
    // Qt Test checks that each value has exactly the type of its column. That is why the modifiers
    // are given as Qt::KeyboardModifiers, even when there are none, and the keys are cast to int.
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
    // Tab goes on to the first column of the next row, unlike the right arrow, which stops at the
    // last column.
    QTest::newRow("tab al final de la fila") << 7 << 3 << int(Qt::Key_Tab) << nada << 8 << 0;
    QTest::newRow("tab en la última celda") << 99'999 << 3 << int(Qt::Key_Tab) << nada << 99'999 << 3;
    // A page from 99'995 would go past the end, so it stops at the last row and keeps its column.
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
    // Moving is not enough: the grid must also have scrolled until the new current cell shows
    // whole.
    QVERIFY(v.seVe(v.rejilla.currentIndex()));
    // A page moves by the rows that fit.
    if (tecla == Qt::Key_PageDown || tecla == Qt::Key_Down) {
        // From row 0, the row reached is the page itself. The division drops a partly shown row: a
        // viewport 290 pixels high with rows of 20 would give row 14.
        v.rejilla.setCurrentIndex(v.celda(0, 0));
        QTest::keyClick(&v.rejilla, Qt::Key_PageDown);
        QCOMPARE(v.rejilla.currentIndex().row(), v.rejilla.viewport()->height() / v.rejilla.rowHeight());
    }
}

// Presses on one cell, moves with the button held and releases on another, then compares the
// selection with the rectangle between the two, here rows 1 to 3 and columns 0 to 2.
void PruebaRejilla::arrastrarSeleccionaElRectangulo()
{
    Vista v(1000);
    QVERIFY(v.ok);
    QWidget *area = v.rejilla.viewport();
    QTest::mousePress(area, Qt::LeftButton, {}, v.rejilla.visualRect(v.celda(1, 0)).center());
    // Built by hand to say exactly what a drag is: no button changes with this event (NoButton),
    // but the left one is held down (LeftButton in the second place). The position is given both
    // in the viewport and on the screen.
    QMouseEvent mover(QEvent::MouseMove, v.rejilla.visualRect(v.celda(3, 2)).center(),
                      area->mapToGlobal(v.rejilla.visualRect(v.celda(3, 2)).center()), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(area, &mover);
    QTest::mouseRelease(area, Qt::LeftButton, {}, v.rejilla.visualRect(v.celda(3, 2)).center());
    QModelIndexList elegidas = v.rejilla.selectionModel()->selectedIndexes();
    // The selection model promises no order for its indexes, so both lists are sorted before they
    // are compared.
    std::sort(elegidas.begin(), elegidas.end());
    QModelIndexList esperadas;
    for (int fila = 1; fila <= 3; ++fila)
        for (int columna = 0; columna <= 2; ++columna)
            esperadas << v.celda(fila, columna);
    std::sort(esperadas.begin(), esperadas.end());
    QCOMPARE(elegidas, esperadas);

    // Shift and a click extend it from the cell where it began.
    QTest::mouseClick(area, Qt::LeftButton, Qt::ShiftModifier, v.rejilla.visualRect(v.celda(4, 1)).center());
    // The drag began at row 1, column 0, and the click is on row 4, column 1: four rows by two
    // columns. Had the anchor moved to where the drag ended, the count would differ.
    QCOMPARE(v.rejilla.selectionModel()->selectedIndexes().size(), 4 * 2);

    // What is selected is drawn selected.
    const QImage imagen = v.rejilla.viewport()->grab().toImage();
    const QColor resaltado = v.rejilla.palette().color(QPalette::Active, QPalette::Highlight);
    const QColor base = v.rejilla.palette().color(QPalette::Active, QPalette::Base);
    // Takes a pixel close to the top right corner of the cell, away from the short text at its
    // left, so that the background is what gets compared. Cell (2, 1) is inside the selection left
    // by the Shift click and (2, 3) is outside it.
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
    // The strip with the numbers is found by its place, three pixels left of the viewport. The
    // press is given in the strip's own coordinates: two rows and three pixels down with row 500
    // at the top, which is row 502.
    QTest::mousePress(v.rejilla.childAt(area.left() - 3, area.top() + 2 * v.rejilla.rowHeight() + 3), Qt::LeftButton,
                      {}, QPoint(3, 2 * v.rejilla.rowHeight() + 3));
    QCOMPARE(v.rejilla.currentIndex().row(), 502);
    QVERIFY(v.rejilla.selectionModel()->isRowSelected(502, {}));
    QVERIFY(!v.rejilla.selectionModel()->isRowSelected(501, {}));

    QHeaderView *cabecera = v.rejilla.horizontalHeader();
    // A QHeaderView is itself a scroll area, so the mouse event goes to its viewport. The point
    // comes from the column's own position and so does not depend on the column widths.
    QTest::mouseClick(cabecera->viewport(), Qt::LeftButton, {},
                      QPoint(cabecera->sectionViewportPosition(2) + 5, cabecera->height() / 2));
    QVERIFY(v.rejilla.selectionModel()->isColumnSelected(2, {}));
    // Selecting the column replaces the row selected before; it is not added to it.
    QVERIFY(!v.rejilla.selectionModel()->isRowSelected(502, {}));
}

void PruebaRejilla::diezMillonesDeFilasYFilasQueLlegan()
{
    Vista v(10'000'000);
    QVERIFY(v.ok);
    // A letter typed does not walk ten million rows looking for it.
    v.rejilla.setCurrentIndex(v.celda(0, 0));
    // The row that reads "zeta" is 9'999'995, so a search by typing would find a match there and
    // move the current cell. It has to stay at the first one.
    QTest::keyClick(&v.rejilla, Qt::Key_Z);
    QCOMPARE(v.rejilla.currentIndex(), v.celda(0, 0));

    v.rejilla.scrollToBottom();
    const QModelIndex ultima = v.celda(9'999'999, 0);
    QVERIFY(v.seVe(ultima));
    // Goes from index to rectangle and back at the very last row, where an error that grows with
    // the row number would be largest.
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
        // Called straight after the insertion, with no event loop in between: the grid must reach
        // the new last row without waiting for a later layout.
        llegan.rejilla.scrollToBottom();
        const int filas = llegan.modelo.rowCount();
        QVERIFY(llegan.seVe(llegan.celda(filas - 1, 0)));
        QCOMPARE(llegan.rejilla.lastVisibleRow(), filas - 1);
    }
    // The numbers at the left are wide enough for the largest.
    const int anchoNumeros = llegan.rejilla.viewport()->geometry().left();
    QVERIFY(anchoNumeros > llegan.rejilla.fontMetrics().horizontalAdvance(QStringLiteral("10000000")));
}

// antes is the count at the start, alFinal whether the view is scrolled to the end, and llegan how
// many rows are added.
void PruebaRejilla::filasQueLleganSeVenEnteras_data()
{
    QTest::addColumn<int>("antes");
    QTest::addColumn<bool>("alFinal");
    QTest::addColumn<int>("llegan");
    QTest::newRow("pocas, llenan el hueco de abajo") << 3 << false << 4;
    QTest::newRow("al final, con media fila a la vista") << 2000 << true << 700;
    QTest::newRow("al final, una sola") << 2000 << true << 1;
    // From 95 to 105 rows the largest number goes from two digits to three, so the strip may widen
    // and push the cells aside; then everything has to be drawn again, not just the new rows.
    QTest::newRow("con una cifra mas en los numeros") << 95 << true << 10;
    QTest::newRow("arriba, muy por debajo de lo que se ve") << 2000 << false << 700;
}

// What is on screen after rows arrive is what a whole repaint shows: the part repainted for
// the new rows is all that changed.
void PruebaRejilla::filasQueLleganSeVenEnteras()
{
    QFETCH(int, antes);
    QFETCH(bool, alFinal);
    QFETCH(int, llegan);
    Vista v(antes);
    QVERIFY(v.ok);
    // Half a row shows below the last whole one.
    v.rejilla.resize(500, v.rejilla.height() - v.rejilla.viewport()->height() % v.rejilla.rowHeight()
                              + v.rejilla.rowHeight() / 2);
    if (alFinal)
        v.rejilla.scrollToBottom();
    // This reads what the screen really shows, while entera draws the whole grid again into an
    // image of its own. A region that was not repainted therefore shows as a difference. Both go
    // to the same format so that == compares the pixels.
    const auto enPantalla = [&] {
        return QGuiApplication::primaryScreen()->grabWindow(v.rejilla.winId()).toImage().convertToFormat(
            QImage::Format_RGB32);
    };
    const auto entera = [&] { return v.rejilla.grab().toImage().convertToFormat(QImage::Format_RGB32); };
    // The two have to agree before any row arrives, or a first paint still pending would be taken
    // for a fault of the insertion. Painting happens in the event loop, hence the retries.
    QTRY_VERIFY(enPantalla() == entera());
    v.modelo.anadir(llegan);
    QTRY_VERIFY(enPantalla() == entera());
}

void PruebaRejilla::ajustarColumnaMiraLoQueSeVe()
{
    Vista v(100'000);
    QVERIFY(v.ok);
    // Narrower than the short texts need, so the fit that follows has to widen it.
    v.rejilla.setColumnWidth(1, 30);
    QCOMPARE(v.rejilla.columnWidth(1), 30);
    const int texto = v.rejilla.fontMetrics().horizontalAdvance(QString(60, QLatin1Char('w')));

    // The wide value is far below: the column fits what is on screen.
    v.modelo.m_filaAncha = 50'000;
    v.rejilla.resizeColumnToContents(1);
    QVERIFY(v.rejilla.columnWidth(1) > 30);
    QVERIFY(v.rejilla.columnWidth(1) < texto);

    v.rejilla.scrollTo(v.celda(50'000, 1));
    // Now the wide row is on screen and the same call gives another width: more than the text
    // alone, because the cell has margins too.
    v.rejilla.resizeColumnToContents(1);
    QVERIFY(v.rejilla.columnWidth(1) > texto);
    // The columns to its right move with it.
    QCOMPARE(v.rejilla.visualRect(v.celda(50'000, 2)).left(),
             v.rejilla.horizontalHeader()->sectionViewportPosition(1) + v.rejilla.columnWidth(1));
}

// The columns fit themselves when the first rows arrive, within limits: a width set by hand is
// respected, none goes beyond half the viewport, and once the user has changed a width, later rows
// leave it alone.
void PruebaRejilla::columnasAjustadasAlLlegarLasFilas()
{
    Vista v(0, 3);
    QVERIFY(v.ok);
    const QString fecha = QStringLiteral("2026-12-15 10:30:00");
    v.modelo.m_texto = fecha;
    v.modelo.m_titulo = QStringLiteral("alta_del_cliente");
    // Row 2 is among the twenty that arrive. These fields are set before adding the rows, as the
    // fit reads them then.
    v.modelo.m_filaAncha = 2;
    // Sized by hand before any row came: it stays.
    v.rejilla.setColumnWidth(2, 33);
    v.modelo.anadir(20);
    // The fit may come later than the insertion, so this waits for the width to leave the default
    // one. The checks below need it done.
    QTRY_VERIFY(v.rejilla.columnWidth(0) != v.rejilla.horizontalHeader()->defaultSectionSize());

    // The date and its title show whole, with no room to spare beyond the margins.
    const QFontMetrics letra = v.rejilla.fontMetrics();
    // The title sets a minimum too, so the upper bound below starts from the wider of title and
    // date and allows 20 pixels of margins.
    const int titulo = v.rejilla.horizontalHeader()->sectionSizeHint(0);
    QVERIFY(v.rejilla.visualRect(v.celda(0, 0)).width() >= letra.horizontalAdvance(fecha));
    QVERIFY(v.rejilla.columnWidth(0) >= titulo);
    QVERIFY(v.rejilla.columnWidth(0) <= std::max(titulo, letra.horizontalAdvance(fecha)) + 20);
    // The wide value is cut at half the grid.
    QCOMPARE(v.rejilla.columnWidth(1), v.rejilla.viewport()->width() / 2);
    QCOMPARE(v.rejilla.columnWidth(2), 33);

    // More rows, or the user's own width: nothing moves again.
    v.rejilla.setColumnWidth(0, 40);
    v.modelo.anadir(20);
    // That nothing happens cannot be waited for with a retry: this gives a late fit the time to
    // run before the width is checked.
    QTest::qWait(20);
    QCOMPARE(v.rejilla.columnWidth(0), 40);
}

// A result published a few rows at a time: the columns fit every row that came before
// the screen was full, not only the first publication's.
void PruebaRejilla::columnasAjustadasHastaLlenarLaPantalla()
{
    Vista v(0, 3);
    QVERIFY(v.ok);
    // Row 3 is not in the first publication, which brings only row 0, but is in the second, which
    // brings rows 1 to 5. Six rows do not fill the grid, so the columns are still being fitted.
    v.modelo.m_filaAncha = 3;
    v.modelo.anadir(1);
    QTRY_VERIFY(v.rejilla.columnWidth(1) != v.rejilla.horizontalHeader()->defaultSectionSize());
    // The first fit saw only a short text; this makes sure the width reached later comes from the
    // second one.
    QVERIFY(v.rejilla.columnWidth(1) < v.rejilla.viewport()->width() / 2);
    v.modelo.anadir(5);
    QTRY_COMPARE(v.rejilla.columnWidth(1), v.rejilla.viewport()->width() / 2);
}

// At twenty pixels a row, row 54'000'000 lies at 1'080'000'000 pixels, past 2^30 (1'073'741'824).
// Two such coordinates added together no longer fit in a 32-bit int, so selections down there have
// to be worked out in rows and columns.
void PruebaRejilla::mayusculasMasAllaDeLosPixeles()
{
    // Beyond 2^30 pixels of rows: sixty million rows of twenty pixels.
    const int filas = 60'000'000;
    Vista v(filas);
    QVERIFY(v.ok);
    v.rejilla.setFocus();
    QWidget *area = v.rejilla.viewport();
    v.rejilla.scrollTo(v.celda(54'000'000, 0), QAbstractItemView::PositionAtTop);
    QTest::mouseClick(area, Qt::LeftButton, {}, v.rejilla.visualRect(v.celda(54'000'002, 1)).center());
    v.rejilla.scrollTo(v.celda(59'999'999, 0));
    // The cell where the selection began is millions of rows above and off screen, so it has to be
    // remembered as a cell. Row 59'999'990 is nine above the last and can be clicked now that the
    // end is in view.
    QTest::mouseClick(area, Qt::LeftButton, Qt::ShiftModifier, v.rejilla.visualRect(v.celda(59'999'990, 2)).center());
    QItemSelection elegidas = v.rejilla.selectionModel()->selection();
    // One range, however many rows it holds; its four edges are then checked without listing the
    // cells.
    QCOMPARE(elegidas.size(), 1);
    QCOMPARE(elegidas.first().top(), 54'000'002);
    QCOMPARE(elegidas.first().bottom(), 59'999'990);
    QCOMPARE(elegidas.first().left(), 1);
    QCOMPARE(elegidas.first().right(), 2);

    // The keys too: from a cell far down, Shift+Ctrl+Home reaches the first row.
    v.rejilla.setCurrentIndex(v.celda(55'555'555, 3));
    QTest::keyClick(&v.rejilla, Qt::Key_Home, Qt::ShiftModifier | Qt::ControlModifier);
    elegidas = v.rejilla.selectionModel()->selection();
    QCOMPARE(elegidas.size(), 1);
    QCOMPARE(elegidas.first().top(), 0);
    QCOMPARE(elegidas.first().bottom(), 55'555'555);
    QCOMPARE(elegidas.first().left(), 0);
    QCOMPARE(elegidas.first().right(), 3);

    // Dragging from the row numbers down there sweeps rows, not pixels.
    const QRect vista = v.rejilla.viewport()->geometry();
    QWidget *numeros = v.rejilla.childAt(vista.left() - 3, vista.top() + 3);
    // Read before the press, so what is expected follows from where the view stands at that
    // moment.
    const int arriba = v.rejilla.firstVisibleRow();
    QTest::mousePress(numeros, Qt::LeftButton, {}, QPoint(3, 3));
    QMouseEvent mover(QEvent::MouseMove, QPoint(3, 4 * v.rejilla.rowHeight() + 3),
                      numeros->mapToGlobal(QPoint(3, 4 * v.rejilla.rowHeight() + 3)), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(numeros, &mover);
    // Released over the first row again, with no move back to it. The selection must stay as the
    // last move left it, five rows down to arriba + 4.
    QTest::mouseRelease(numeros, Qt::LeftButton, {}, QPoint(3, 3));
    QCOMPARE(v.rejilla.selectionModel()->selection(), QItemSelection(v.celda(arriba, 0), v.celda(arriba + 4, 3)));
    // Every cell of that row is selected, but only five of the column's sixty million, so the row
    // counts as whole and the column as part.
    QCOMPARE(v.rejilla.lineSelected(Qt::Vertical, arriba + 4), ResultGrid::LineSelected::Whole);
    QCOMPARE(v.rejilla.lineSelected(Qt::Horizontal, 0), ResultGrid::LineSelected::Part);
}

// Asks through the interfaces that a screen reader uses. Ten million rows by three columns make
// thirty million children, so cells have to be made when asked for.
void PruebaRejilla::tablaParaLaAccesibilidad()
{
    Vista v(10'000'000, 3);
    QVERIFY(v.ok);
    v.modelo.m_titulo = QStringLiteral("nombre");
    QAccessibleInterface *tabla = QAccessible::queryAccessibleInterface(&v.rejilla);
    QVERIFY(tabla);
    QCOMPARE(tabla->role(), QAccessible::Table);
    QAccessibleTableInterface *t = tabla->tableInterface();
    QVERIFY(t);
    QCOMPARE(t->rowCount(), 10'000'000);
    QCOMPARE(t->columnCount(), 3);
    QCOMPARE(tabla->childCount(), 30'000'000);
    QCOMPARE(t->columnDescription(0), QStringLiteral("nombre"));
    QCOMPARE(t->columnDescription(2), QStringLiteral("3"));
    QCOMPARE(t->rowDescription(9'999'999), QStringLiteral("10000000"));

    struct Caso { int fila, columna; QString texto; };
    // The first cell, one near it, the odd row and the last cell, each with the text the model
    // gives for it.
    const Caso casos[] = {{0, 0, QStringLiteral("f0c0")}, {7, 2, QStringLiteral("f7c2")},
                          {9'999'995, 1, QStringLiteral("zeta")}, {9'999'999, 2, QStringLiteral("f9999999c2")}};
    for (const Caso &c : casos) {
        QAccessibleInterface *celda = t->cellAt(c.fila, c.columna);
        QVERIFY(celda);
        QCOMPARE(celda->role(), QAccessible::Cell);
        QCOMPARE(celda->text(QAccessible::Name), c.texto);
        QCOMPARE(celda->tableCellInterface()->rowIndex(), c.fila);
        QCOMPARE(celda->tableCellInterface()->columnIndex(), c.columna);
        QCOMPARE(celda->parent(), tabla);
        // Children are counted along the rows, without the headers: row 7, column 2 is 7 * 3 + 2 =
        // 23. The next check expects the very same interface back, not an equal copy.
        QCOMPARE(tabla->indexOfChild(celda), c.fila * 3 + c.columna);
        QCOMPARE(tabla->child(c.fila * 3 + c.columna), celda);
    }
    QVERIFY(!t->cellAt(10'000'000, 0));
    // What is on screen is found by its place.
    const QRect sitio = v.rejilla.visualRect(v.celda(2, 1));
    // childAt and rect work in screen coordinates, while visualRect is in the viewport's, hence
    // the mapping.
    QCOMPARE(tabla->childAt(v.rejilla.viewport()->mapToGlobal(sitio.center()).x(),
                            v.rejilla.viewport()->mapToGlobal(sitio.center()).y()),
             t->cellAt(2, 1));
    QCOMPARE(t->cellAt(2, 1)->rect().center(), v.rejilla.viewport()->mapToGlobal(sitio.center()));

    // The selection and the current cell.
    v.rejilla.setFocus();
    v.rejilla.selectRow(4);
    QVERIFY(t->isRowSelected(4));
    QVERIFY(!t->isRowSelected(3));
    QCOMPARE(t->selectedCellCount(), 3);
    QCOMPARE(t->selectedRows(), QList<int>{4});
    QVERIFY(t->cellAt(4, 2)->state().selected);
    QVERIFY(!t->cellAt(3, 2)->state().selected);
    v.rejilla.selectColumn(1);
    QCOMPARE(t->selectedColumns(), QList<int>{1});
    // The count covers the whole column, but the list of cells stops at kCeldasListadas, so that
    // one question does not create ten million interfaces.
    QCOMPARE(t->selectedCellCount(), 10'000'000);
    QCOMPARE(t->selectedCells().size(), ResultGridAccessible::kCeldasListadas);
    v.rejilla.setCurrentIndex(v.celda(6, 2));
    QCOMPARE(tabla->focusChild(), t->cellAt(6, 2));
    QVERIFY(t->cellAt(6, 2)->state().focused);
    // The other way round: a selection asked for through the interface has to reach the grid's own
    // selection model.
    QVERIFY(t->selectRow(8));
    QVERIFY(v.rejilla.selectionModel()->isRowSelected(8, {}));
}

// A larger font has to make the rows taller and move the cells with them; the layout direction
// then mirrors the grid, while clicks and positions must go on agreeing.
void PruebaRejilla::letraGrandeYDerechaAIzquierda()
{
    Vista v(1000);
    QVERIFY(v.ok);
    const int antes = v.rejilla.rowHeight();
    QFont letra = v.rejilla.font();
    letra.setPointSizeF(letra.pointSizeF() * 2);
    v.rejilla.setFont(letra);
    QVERIFY(v.rejilla.rowHeight() > antes);
    QVERIFY(v.rejilla.rowHeight() >= QFontMetrics(letra).height());
    QCOMPARE(v.rejilla.visualRect(v.celda(3, 0)).top(), 3 * v.rejilla.rowHeight());

    // From right to left the row numbers stand right of the cells, and the first column too.
    v.rejilla.setLayoutDirection(Qt::RightToLeft);
    // Looks for the strip just right of the viewport and accepts it only if it lies wholly beyond
    // that edge. Until the layout has been mirrored it gives null, which is why it is called with
    // retries, and then once more to keep the pointer.
    const auto numerosALaDerecha = [&] {
        const QRect vista = v.rejilla.viewport()->geometry();
        QWidget *w = v.rejilla.childAt(vista.right() + 3, vista.top() + 3);
        return w && w != v.rejilla.viewport() && w->geometry().left() > vista.right() ? w : nullptr;
    };
    QTRY_VERIFY(numerosALaDerecha());
    QWidget *numeros = numerosALaDerecha();
    QVERIFY(v.rejilla.visualRect(v.celda(0, 0)).left() > v.rejilla.visualRect(v.celda(0, 1)).left());
    QCOMPARE(v.rejilla.indexAt(v.rejilla.visualRect(v.celda(2, 1)).center()), v.celda(2, 1));
    QTest::mousePress(numeros, Qt::LeftButton, {}, QPoint(3, 2 * v.rejilla.rowHeight() + 3));
    QVERIFY(v.rejilla.selectionModel()->isRowSelected(2, {}));
}

namespace {
// Powers of two, so that states can be combined: Seleccionada | Inactiva is 3. Letra holds plain
// alternatives, one for each case.
enum Estado { Normal = 0, Seleccionada = 1, Inactiva = 2, Alterna = 4, Desactivada = 8, Foco = 16 };
enum Letra { Corriente, Tachada, NegritaGrande };
} // namespace

void PruebaRejilla::celdaComoLaDibujaElEstilo_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("alineacion");
    QTest::addColumn<int>("estado");
    QTest::addColumn<int>("letra");
    QTest::addColumn<bool>("gris");
    QTest::addColumn<bool>("derechaAIzquierda");
    QTest::addColumn<int>("elision");
    const int izquierda = Qt::AlignLeft | Qt::AlignVCenter;
    const int derecha = Qt::AlignRight | Qt::AlignVCenter;
    const int centro = Qt::AlignHCenter | Qt::AlignVCenter;
    const QString larga = QStringLiteral("una cadena demasiado larga para la celda");
    // Shortens the rows: a case names only what differs from a plain, enabled, left-to-right cell
    // elided at the right.
    const auto caso = [](const char *nombre, const QString &texto, int alineacion, int estado = Normal,
                         int letra = Corriente, bool gris = false, bool rtl = false, int elision = Qt::ElideRight) {
        QTest::newRow(nombre) << texto << alineacion << estado << letra << gris << rtl << elision;
    };
    caso("corta", QStringLiteral("f1c1"), izquierda);
    caso("numero a la derecha", QStringLiteral("12345.67"), derecha);
    caso("centrada", QStringLiteral("mitad"), centro);
    caso("larga elidida", larga, izquierda);
    caso("larga a la derecha", larga, derecha);
    caso("elidida por la izquierda", larga, izquierda, Normal, Corriente, false, false, Qt::ElideLeft);
    caso("elidida en medio", larga, derecha, Normal, Corriente, false, false, Qt::ElideMiddle);
    // Far longer than the cell: where only its start is measured, and where that is not enough.
    const QString muyLarga = QStringLiteral("Wim fija la tilde: ").repeated(20);
    caso("muy larga", muyLarga, izquierda);
    caso("muy larga a la derecha", muyLarga, derecha);
    caso("muy larga centrada", muyLarga, centro);
    caso("muy larga de derecha a izquierda", muyLarga, derecha, Normal, Corriente, false, true);
    // Narrow letters first and wide ones after: a start measured in characters takes up much less
    // width here than in the next case, which is all wide letters.
    caso("muy larga de letras estrechas", QString(300, QLatin1Char('i')) + QString(40, QLatin1Char('W')), derecha);
    caso("muy larga de letras anchas", QString(300, QLatin1Char('W')), izquierda);
    caso("muy larga elidida en medio", muyLarga, izquierda, Normal, Corriente, false, false, Qt::ElideMiddle);
    caso("espacios al final", QStringLiteral("abc   "), derecha);
    caso("espacios al principio", QStringLiteral("   abc"), derecha);
    caso("larga con espacios al final", larga + QStringLiteral("      "), derecha);
    // Eight letters and forty spaces: whether the text is elided depends on whether the trailing
    // spaces are measured.
    caso("cabe sin sus espacios", QStringLiteral("abcdefgh") + QString(40, QLatin1Char(' ')), derecha);
    caso("solo espacios", QStringLiteral("      "), derecha);
    caso("vacia", QString(), izquierda);
    caso("latin1", QStringLiteral("año, çà, ñandú ß"), izquierda);
    // A no-break space is a different character from the plain spaces above, so it gets a case of
    // its own.
    caso("espacio duro al final", QStringLiteral("abc\u00a0"), derecha);
    caso("NULL en gris", QStringLiteral("NULL"), izquierda, Normal, Corriente, true);
    caso("tachada", QStringLiteral("borrada"), izquierda, Normal, Tachada);
    caso("negrita mas alta que la fila", QStringLiteral("Grande"), derecha, Normal, NegritaGrande);
    caso("seleccionada", QStringLiteral("elegida"), izquierda, Seleccionada);
    caso("seleccionada sin foco en la ventana", QStringLiteral("elegida"), izquierda, Seleccionada | Inactiva);
    caso("seleccionada y gris", QStringLiteral("NULL"), izquierda, Seleccionada, Corriente, true);
    caso("fila alterna", QStringLiteral("alterna"), izquierda, Alterna);
    caso("desactivada", QStringLiteral("apagada"), izquierda, Desactivada);
    caso("de derecha a izquierda", QStringLiteral("abc."), izquierda, Normal, Corriente, false, true);
    caso("de derecha a izquierda elidida", larga, derecha, Normal, Corriente, false, true);
    // What the style draws itself.
    caso("hebreo", QStringLiteral("\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd"), izquierda);
    caso("chino", QStringLiteral("\u6f22\u5b57\u30c6\u30ad\u30b9\u30c8"), izquierda);
    caso("acento que se combina", QStringLiteral("cafe\u0301"), izquierda);
    caso("euro", QStringLiteral("12,50 \u20ac"), derecha);
    caso("tabulador", QStringLiteral("a\tb"), izquierda);
    caso("dos lineas", QStringLiteral("uno\ndos"), izquierda);
    caso("foco", QStringLiteral("actual"), izquierda, Foco);
}

// The grid's cells are drawn, pixel for pixel, and measured as the style's own item delegate
// draws and measures them.
void PruebaRejilla::celdaComoLaDibujaElEstilo()
{
    QFETCH(QString, texto);
    QFETCH(int, alineacion);
    QFETCH(int, estado);
    QFETCH(int, letra);
    QFETCH(bool, gris);
    QFETCH(bool, derechaAIzquierda);
    QFETCH(int, elision);

    QStandardItemModel modelo(1, 1);
    auto *celda = new QStandardItem;
    // The model takes ownership of the item, so nothing here deletes it.
    modelo.setItem(0, 0, celda);
    celda->setText(texto);
    celda->setData(QVariant::fromValue(Qt::Alignment(alineacion)), Qt::TextAlignmentRole);
    if (gris)
        celda->setData(QColor(Qt::gray), Qt::ForegroundRole);
    QFont fuente = QApplication::font();
    if (letra == Tachada)
        fuente.setStrikeOut(true);
    if (letra == NegritaGrande) {
        fuente.setBold(true);
        fuente.setPointSizeF(fuente.pointSizeF() * 2.5);
    }
    // A plain case leaves the font role empty, so the cell takes the font of the option. The
    // enlarged one is 2.5 times the usual size, while the cell is only 6 pixels taller than the
    // usual font.
    if (letra != Corriente)
        celda->setFont(fuente);
    const QModelIndex indice = modelo.index(0, 0);

    for (const QString &nombre : {QStringLiteral("Fusion"), QStringLiteral("Windows")}) {
        // setStyle does not take ownership. The style is declared before the widget, so it is
        // destroyed after it and is still there while the widget needs it.
        std::unique_ptr<QStyle> estilo(QStyleFactory::create(nombre));
        QVERIFY2(estilo, qPrintable(nombre));
        QWidget vista;
        vista.setStyle(estilo.get());
        vista.setLayoutDirection(derechaAIzquierda ? Qt::RightToLeft : Qt::LeftToRight);
        // Colours of their own for each state, so a text drawn in another state's shows.
        QPalette paleta = vista.palette();
        paleta.setColor(QPalette::Inactive, QPalette::HighlightedText, QColor(0xff, 0xee, 0x00));
        paleta.setColor(QPalette::Inactive, QPalette::Text, QColor(0x00, 0x44, 0x00));
        paleta.setColor(QPalette::Disabled, QPalette::Text, QColor(0xaa, 0x00, 0x00));
        vista.setPalette(paleta);
        QStyleOptionViewItem opcion;
        // Copies the widget's palette, direction and state, so the direction and the palette have
        // to be set above this line.
        opcion.initFrom(&vista);
        opcion.widget = &vista;
        opcion.font = vista.font();
        opcion.fontMetrics = QFontMetrics(opcion.font);
        // Away from the origin, so that a delegate drawing from (0, 0) instead of from its
        // rectangle would show.
        opcion.rect = QRect(4, 3, 90, QFontMetrics(opcion.font).height() + 6);
        opcion.showDecorationSelected = true;
        opcion.textElideMode = Qt::TextElideMode(elision);
        // The widget is never shown, so its window is not active; both flags are put on by hand,
        // and each case then takes off or adds its own.
        opcion.state |= QStyle::State_Enabled | QStyle::State_Active;
        if (estado & Seleccionada)
            opcion.state |= QStyle::State_Selected;
        if (estado & Inactiva)
            opcion.state &= ~QStyle::State_Active;
        if (estado & Desactivada)
            opcion.state &= ~QStyle::State_Enabled;
        if (estado & Foco)
            opcion.state |= QStyle::State_HasFocus;
        if (estado & Alterna)
            opcion.features |= QStyleOptionViewItem::Alternate;

        // Both delegates draw through here with the same option and index, so a difference can
        // only come from the delegate. The image is 8 pixels wider and 6 taller than the cell,
        // which leaves 4 at each side and 3 above and below: anything drawn outside the cell is
        // compared too.
        const auto pintar = [&](const QStyledItemDelegate &delegado) {
            QImage imagen(opcion.rect.size() + QSize(8, 6), QImage::Format_RGB32);
            imagen.fill(Qt::white);
            QPainter pintor(&imagen);
            delegado.paint(&pintor, opcion, indice);
            return imagen;
        };
        const QStyledItemDelegate delEstilo;
        const CellDelegate deLaRejilla;
        const QImage esperada = pintar(delEstilo);
        const QImage obtenida = pintar(deLaRejilla);
        if (obtenida != esperada) {
            // Leaves both images in the temporary folder to be looked at. The names are fixed, so
            // a later failing case overwrites them.
            esperada.save(QDir::temp().filePath(QStringLiteral("celda-esperada.png")));
            obtenida.save(QDir::temp().filePath(QStringLiteral("celda-obtenida.png")));
        }
        QVERIFY2(obtenida == esperada, qPrintable(nombre + QStringLiteral(": la celda no es la del estilo")));
        // Columns fit to what the style would ask for.
        QCOMPARE(deLaRejilla.sizeHint(opcion, indice), delEstilo.sizeHint(opcion, indice));
    }
}

// Creates the application object that widgets need and runs the tests. The class with Q_OBJECT
// lives in this source file, so its generated code has to be included here as well.
QTEST_MAIN(PruebaRejilla)
#include "tst_rejilla.moc"
