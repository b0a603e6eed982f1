#pragma once

#include <QByteArrayView>
#include <QMutex>

#include <atomic>
#include <memory>
#include <vector>

// The rows of one result, filled by the connection's worker while the window reads
// them. Rows live in blocks: one contiguous byte arena each, where a cell is a
// length prefix (a base-128 varint of length + 1; 0 marks NULL) followed by its
// bytes, with the start of every 16th row noted. Rows become visible to readers
// only once complete (publish), and published bytes never move.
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
    // Bytes held in arenas, for progress and memory figures.
    qint64 byteCount() const { return m_bytes.load(std::memory_order_relaxed); }

    // A cell of a published row: null, or its bytes (valid while the store lives).
    struct Cell
    {
        bool null = true;
        QByteArrayView bytes;
    };
    Cell cell(qint64 row, int column) const;

    // Reads published rows in order without a lookup per cell.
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

    // Filling, from one thread at a time.
    void addCell(const char *data, qsizetype length);
    void addNull();
    // The row whose cells were added becomes complete; it is published at the next publish().
    void endRow();
    // Makes every complete row visible to readers.
    void publish();
    qint64 completeRows() const { return m_complete; }

private:
    struct Block;
    static constexpr int kStride = 16;
    static constexpr int kMaxRowsPerBlock = 64 * 1024;
    static constexpr qsizetype kArenaBytes = 1024 * 1024;

    void reserve(qsizetype bytes);
    const Block *blockOf(qint64 row) const;
    static const char *skipCells(const char *p, int cells);
    static const char *readCell(const char *p, Cell &cell);

    const int m_columns;
    mutable QMutex m_blocksLock; // guards the block list, not the blocks' published bytes
    std::vector<std::unique_ptr<Block>> m_blocks;
    Block *m_current = nullptr;
    qsizetype m_rowStart = 0; // where the row being added starts in the current arena
    int m_cellsInRow = 0;
    qint64 m_complete = 0;
    std::atomic<qint64> m_published{0};
    std::atomic<qint64> m_bytes{0};
};
