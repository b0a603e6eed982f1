#pragma once

#include <QByteArrayView>
#include <QMutex>

#include <atomic>
#include <memory>
#include <vector>

// The rows of one result, filled by the connection's worker while the window reads
// them. Rows live in blocks: one contiguous byte arena each, where a cell is a length
// prefix (a base-128 varint: 0 for NULL, 1 for "the same as the cell above", length + 2
// otherwise) followed by its bytes. Rows go in groups of 16; the first row of a group
// holds every value whole, and the arena's end keeps where each group starts. Rows
// become visible to readers only once complete (publish), and published bytes never move.
class RowStore
{
public:
    explicit RowStore(int columns);
    ~RowStore();
    RowStore(const RowStore &) = delete;
    RowStore &operator=(const RowStore &) = delete;

    int columnCount() const { return m_columns; }
    // Rows readers may read; safe from any thread.
    qint64 rowCount() const { return m_published.load(std::memory_order_acquire); }
    // Bytes the arenas hold, for memory figures.
    qint64 byteCount() const { return m_bytes.load(std::memory_order_relaxed); }

    // A cell of a published row: null, or its bytes (valid while the store lives).
    struct Cell
    {
        bool null = true;
        QByteArrayView bytes;
    };
    Cell cell(qint64 row, int column) const;

    // Reads published rows in order without a lookup per row.
    class Reader
    {
    public:
        explicit Reader(const RowStore &store, qint64 firstRow = 0);
        // Moves to the next row; false past the published rows.
        bool next();
        qint64 row() const { return m_row; }
        const Cell &operator[](int column) const { return m_cells[size_t(column)]; }

    private:
        const RowStore &m_store;
        qint64 m_row;
        qint64 m_blockEnd = 0;
        const char *m_next = nullptr;
        std::vector<Cell> m_cells;
    };

    // Filling, from one thread at a time: the cells of a row, then endRow().
    void addCell(const char *data, qsizetype length);
    void addNull();
    void endRow();
    // Makes every complete row visible to readers.
    void publish();
    qint64 completeRows() const { return m_complete; }

private:
    struct Block;
    static constexpr int kGroup = 16;
    static constexpr qsizetype kFirstArenaBytes = 64 * 1024 - 64;
    static constexpr qsizetype kArenaBytes = 2 * 1024 * 1024;

    const Block *blockOf(qint64 row) const;
    Block *newBlock(qsizetype rowBytes);
    // A row's cells go straight into the current arena, after its last row.
    void beginRow();
    void put(const char *data, qsizetype length);
    // The row so far, written whole at the start of a new arena with room for more.
    void moveRow(qsizetype more);

    const int m_columns;
    mutable QMutex m_blocksLock; // guards the block list, not the blocks' published bytes
    std::vector<std::unique_ptr<Block>> m_blocks;
    Block *m_current = nullptr;
    // Where a value lives in an arena; length -1 for NULL.
    struct Value
    {
        const char *data;
        qsizetype length;
    };
    // The row being added: its values so far, where it writes next, up to where it may.
    std::vector<Value> m_row;
    bool m_inRow = false;
    bool m_whole = false; // a group's first row: every value whole
    qsizetype m_end = 0;
    qsizetype m_limit = 0;
    // The previous row's values in the current arena, for "the same as above".
    std::vector<Value> m_above;
    qint64 m_complete = 0;
    std::atomic<qint64> m_published{0};
    std::atomic<qint64> m_bytes{0};
};
