/*
 * Keeps the changes made to a result apart from its row store, which is only read. Changes to
 * stored rows sit in m_rows, keyed by row number; new rows sit in m_added and are numbered after
 * the stored ones. A cell is looked up first among the typed values, then among the server's
 * values left by a conflict, then in the store. setValue() and setDeleted() return whether
 * something really changed, which QueryModel uses to decide whether to repaint and signal.
 */
#include "RowEdits.h"

#include "RowStore.h"

// The store's row count is taken once and from then on divides stored rows from added ones: with
// 100 stored rows, row 101 is m_added[1]. A null store counts as 0 rows.
RowEdits::RowEdits(std::shared_ptr<const RowStore> store, int columns)
    : m_store(std::move(store)), m_columns(columns), m_storeRows(m_store ? m_store->rowCount() : 0)
{
}

RowEdits::~RowEdits() = default;

// Each added row counts once, a deleted row once however many cells were typed in it, and other
// rows once per typed cell. Two added rows, a deleted row with 3 typed cells and a row with 2 make
// 5.
qint64 RowEdits::changeCount() const
{
    qint64 n = qint64(m_added.size());
    for (const auto &[row, r] : m_rows)
        n += r.deleted ? 1 : qint64(r.cells.size());
    return n;
}

// No value stands for NULL, a zero-length one for an empty text. The bytes are copied out of the
// store.
RowEdits::Value RowEdits::stored(qint64 row, int column) const
{
    const RowStore::Cell cell = m_store->cell(row, column);
    return cell.null ? Value() : Value(cell.bytes.toByteArray());
}

RowEdits::Value RowEdits::original(qint64 row, int column) const
{
    if (added(row)) {
        const Added &a = m_added[size_t(row - m_storeRows)];
        const auto it = a.cells.find(column);
        return it == a.cells.end() ? Value() : it->second;
    }
    const auto it = m_rows.find(row);
    // After a conflict the server's newer values replace the stored ones as what a change is
    // compared with.
    if (it != m_rows.end() && !it->second.base.empty())
        return it->second.base[size_t(column)];
    return stored(row, column);
}

RowEdits::Value RowEdits::value(qint64 row, int column) const
{
    if (!added(row)) {
        const auto it = m_rows.find(row);
        if (it != m_rows.end()) {
            const auto cell = it->second.cells.find(column);
            if (cell != it->second.cells.end())
                return cell->second;
        }
    }
    return original(row, column);
}

bool RowEdits::changed(qint64 row, int column) const
{
    if (added(row))
        return m_added[size_t(row - m_storeRows)].cells.count(column) > 0;
    const auto it = m_rows.find(row);
    return it != m_rows.end() && it->second.cells.count(column) > 0;
}

// Keeps m_rows free of entries that say nothing. The iterator may be erased here, so callers must
// not use it afterwards.
void RowEdits::dropIfEmpty(std::map<qint64, Row>::iterator it)
{
    const Row &r = it->second;
    if (r.cells.empty() && !r.deleted && !r.conflict)
        m_rows.erase(it);
}

bool RowEdits::setValue(qint64 row, int column, const Value &value)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_columns)
        return false;
    if (added(row)) {
        auto &cells = m_added[size_t(row - m_storeRows)].cells;
        const auto it = cells.find(column);
        // In an added row, NULL typed into an untouched cell is a change, since the cell no longer
        // takes its default.
        if (it != cells.end() && it->second == value)
            return false;
        cells[column] = value;
        return true;
    }
    // A row marked for deletion takes no new values until it is unmarked.
    if (deleted(row) || this->value(row, column) == value)
        return false;
    auto it = m_rows.try_emplace(row).first;
    // Back to what it was: no change any more.
    if (original(row, column) == value)
        it->second.cells.erase(column);
    else
        it->second.cells[column] = value;
    dropIfEmpty(it);
    return true;
}

// Typed cells of a stored row are kept while it is marked, so unmarking brings them back. An added
// row is erased instead.
bool RowEdits::setDeleted(qint64 row, bool del)
{
    if (row < 0 || row >= rowCount())
        return false;
    if (added(row)) {
        if (!del)
            return false;
        // Added rows after this one move down by one number.
        m_added.erase(m_added.begin() + (row - m_storeRows));
        return true;
    }
    if (deleted(row) == del)
        return false;
    auto it = m_rows.try_emplace(row).first;
    it->second.deleted = del;
    dropIfEmpty(it);
    return true;
}

bool RowEdits::deleted(qint64 row) const
{
    const auto it = m_rows.find(row);
    return it != m_rows.end() && it->second.deleted;
}

qint64 RowEdits::addRow()
{
    m_added.emplace_back();
    return rowCount() - 1;
}

// Stored rows in ascending order; rows that are merely in conflict are skipped, and added rows are
// not listed.
std::vector<qint64> RowEdits::changedRows() const
{
    std::vector<qint64> rows;
    rows.reserve(m_rows.size());
    for (const auto &[row, r] : m_rows) {
        if (r.deleted || !r.cells.empty())
            rows.push_back(row);
    }
    return rows;
}

std::vector<int> RowEdits::changedColumns(qint64 row) const
{
    std::vector<int> columns;
    if (const auto it = m_rows.find(row); it != m_rows.end()) {
        for (const auto &[column, v] : it->second.cells)
            columns.push_back(column);
    }
    return columns;
}

// Columns nobody typed in an added row are left out, which keeps them apart from those set to
// NULL.
std::vector<int> RowEdits::typedColumns(qint64 row) const
{
    std::vector<int> columns;
    if (added(row)) {
        for (const auto &[column, v] : m_added[size_t(row - m_storeRows)].cells)
            columns.push_back(column);
    }
    return columns;
}

void RowEdits::setConflict(qint64 row, const std::optional<std::vector<Value>> &serverValues)
{
    if (row < 0 || row >= m_storeRows)
        return;
    Row &r = m_rows[row];
    r.conflict = true;
    // A row gone from the server brings no values, so its typed cells and any earlier base stay as
    // they are.
    r.gone = !serverValues;
    if (!serverValues)
        return;
    r.base = *serverValues;
    // original() indexes this by column, so it must span all columns; missing ones are filled with
    // NULL.
    r.base.resize(size_t(m_columns));
    // What now matches the server is no change any more.
    for (auto it = r.cells.begin(); it != r.cells.end();) {
        // If the user typed 7 and the server now holds 7 too, the cell is dropped from the
        // changes.
        if (r.base[size_t(it->first)] == it->second)
            it = r.cells.erase(it);
        else
            ++it;
    }
}

bool RowEdits::inConflict(qint64 row) const
{
    const auto it = m_rows.find(row);
    return it != m_rows.end() && it->second.conflict;
}

bool RowEdits::goneFromServer(qint64 row) const
{
    const auto it = m_rows.find(row);
    return it != m_rows.end() && it->second.gone;
}

void RowEdits::clearConflicts()
{
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        it->second.conflict = false;
        it->second.gone = false;
        const Row &r = it->second;
        // A row with server values stays even without changes, because original() still needs them
        // in place of the stored ones.
        it = r.cells.empty() && !r.deleted && r.base.empty() ? m_rows.erase(it) : std::next(it);
    }
}

// Adds up the typed values and the server values kept from conflicts; NULL counts as 0 bytes.
qint64 RowEdits::byteCount() const
{
    qint64 bytes = 0;
    for (const auto &[row, r] : m_rows) {
        for (const auto &[column, v] : r.cells)
            bytes += v ? v->size() : 0;
        for (const Value &v : r.base)
            bytes += v ? v->size() : 0;
    }
    for (const Added &a : m_added) {
        for (const auto &[column, v] : a.cells)
            bytes += v ? v->size() : 0;
    }
    return bytes;
}
