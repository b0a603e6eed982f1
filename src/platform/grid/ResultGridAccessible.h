#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QItemSelectionModel>
#include <QPointer>

class QModelIndex;
class ResultGrid;

// What assistive technology reads of a result grid: a table over the same rows, whose
// children are the cells (row by row), with the column titles and row numbers as their
// headers, the selection and the current cell. Cells are made when asked for and kept
// until the rows change, so a result of millions of rows costs what is read of it.
class ResultGridAccessible : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit ResultGridAccessible(ResultGrid *grid);
    ~ResultGridAccessible() override;

    // Makes Qt build this interface for every ResultGrid.
    static void install();
    // What the grid tells, when a reader is listening.
    static void currentChanged(ResultGrid *grid, const QModelIndex &current);
    static void rowsInserted(ResultGrid *grid, int first, int last);
    static void modelReset(ResultGrid *grid);

    void *interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::Role role() const override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;

    QAccessibleInterface *caption() const override;
    QAccessibleInterface *summary() const override;
    QAccessibleInterface *cellAt(int row, int column) const override;
    int columnCount() const override;
    int rowCount() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int row) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface *> selectedCells() const override;
    int selectedColumnCount() const override;
    QList<int> selectedColumns() const override;
    int selectedRowCount() const override;
    QList<int> selectedRows() const override;
    bool isColumnSelected(int column) const override;
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int column) override;
    bool unselectRow(int row) override;
    bool unselectColumn(int column) override;
    void modelChange(QAccessibleTableModelChangeEvent *event) override;

    // The most cells selectedCells() lists: a whole column of millions is not spelt out.
    static constexpr int kCeldasListadas = 10'000;

private:
    ResultGrid *grid() const;
    void forgetCells();
    // Selects or deselects a whole row (Vertical) or column (Horizontal).
    bool marcarLinea(Qt::Orientation orientation, int line, QItemSelectionModel::SelectionFlag command);

    mutable QHash<QPair<int, int>, QAccessible::Id> m_cells;
};
