#pragma once

#include <QByteArray>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class RowStore;

// The changes made to a result in the grid that are not on the server yet: new values
// of cells, rows marked for deletion and rows added at the end. Values are bytes as the
// store keeps them, std::nullopt for NULL. A cell set back to the value it had is no
// change. After a conflict a row can carry the values the server has now, which are
// then what its changes are measured against.
class RowEdits
{
public:
    using Value = std::optional<QByteArray>;

    RowEdits(std::shared_ptr<const RowStore> store, int columns);
    ~RowEdits();

    int columnCount() const { return m_columns; }
    // Rows of the store, then the added rows.
    qint64 storeRows() const { return m_storeRows; }
    qint64 rowCount() const { return m_storeRows + qint64(m_added.size()); }
    bool added(qint64 row) const { return row >= m_storeRows; }

    bool empty() const { return m_rows.empty() && m_added.empty(); }
    // Changed cells, rows to delete and rows to add, for the window's figures.
    qint64 changeCount() const;

    // What the row held before any change: the store's value, or the server's after a
    // conflict. For an added row, what was typed (nullopt when nothing was).
    Value original(qint64 row, int column) const;
    // The value the grid shows.
    Value value(qint64 row, int column) const;
    // The cell was changed (or, in an added row, typed).
    bool changed(qint64 row, int column) const;

    // Sets a cell; false when nothing changed (the same value it shows, or a row that is
    // to be deleted).
    bool setValue(qint64 row, int column, const Value &value);
    // Marks rows of the store for deletion, or takes the mark away; an added row is
    // dropped instead (the rows after it move up). True when something changed.
    bool setDeleted(qint64 row, bool deleted);
    bool deleted(qint64 row) const;
    // A new row at the end, every cell left to its default; returns its row.
    qint64 addRow();

    // The changed rows of the store, in order, and their changed columns.
    std::vector<qint64> changedRows() const;
    std::vector<int> changedColumns(qint64 row) const;
    // An added row's typed columns.
    std::vector<int> typedColumns(qint64 row) const;

    // The server holds other values for a row, or no longer has it (values empty); its
    // changes stay, now measured against those values.
    void setConflict(qint64 row, const std::optional<std::vector<Value>> &serverValues);
    bool inConflict(qint64 row) const;
    bool goneFromServer(qint64 row) const;
    void clearConflicts();

    // Bytes held by the changes, for memory figures.
    qint64 byteCount() const;

private:
    struct Row
    {
        std::map<int, Value> cells;
        bool deleted = false;
        bool conflict = false;
        bool gone = false;
        std::vector<Value> base; // the server's values after a conflict; empty otherwise
    };
    struct Added
    {
        std::map<int, Value> cells;
    };
    Value stored(qint64 row, int column) const;
    void dropIfEmpty(std::map<qint64, Row>::iterator it);

    std::shared_ptr<const RowStore> m_store;
    const int m_columns;
    const qint64 m_storeRows;
    std::map<qint64, Row> m_rows;
    std::vector<Added> m_added;
};
