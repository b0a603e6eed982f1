#include "RowStore.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

struct RowStore::Block
{
    Block(qint64 first, qsizetype bytes) : firstRow(first), capacity(bytes)
    {
        data = static_cast<char *>(std::malloc(size_t(bytes)));
        if (!data)
            throw std::bad_alloc();
    }
    ~Block() { std::free(data); }

    const qint64 firstRow;
    const qsizetype capacity;
    char *data;
    qsizetype used = 0;
    int rows = 0; // written by the filling thread only
    quint32 starts[kMaxRowsPerBlock / kStride] = {};
};

namespace {

inline int varintSize(quint64 v)
{
    int n = 1;
    while (v >= 0x80) {
        v >>= 7;
        ++n;
    }
    return n;
}

inline char *writeVarint(char *p, quint64 v)
{
    while (v >= 0x80) {
        *p++ = char(v | 0x80);
        v >>= 7;
    }
    *p++ = char(v);
    return p;
}

inline const char *readVarint(const char *p, quint64 &v)
{
    v = 0;
    int shift = 0;
    for (;;) {
        const auto byte = static_cast<unsigned char>(*p++);
        v |= quint64(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return p;
        shift += 7;
    }
}

} // namespace

RowStore::RowStore(int columns) : m_columns(std::max(columns, 1)) {}

RowStore::~RowStore() = default;

void RowStore::reserve(qsizetype bytes)
{
    Block *block = m_current;
    if (block && block->used + bytes <= block->capacity)
        return;
    // The row being added moves whole to a new block; published bytes stay where they are.
    const qsizetype partial = block ? block->used - m_rowStart : 0;
    auto fresh = std::make_unique<Block>(m_complete, std::max(kArenaBytes, partial + bytes));
    if (partial > 0)
        std::memcpy(fresh->data, block->data + m_rowStart, size_t(partial));
    fresh->used = partial;
    if (block)
        block->used = m_rowStart;
    m_rowStart = 0;
    m_current = fresh.get();
    m_bytes.fetch_add(fresh->capacity, std::memory_order_relaxed);
    const QMutexLocker lock(&m_blocksLock);
    m_blocks.push_back(std::move(fresh));
}

void RowStore::addCell(const char *data, qsizetype length)
{
    if (m_cellsInRow == 0 && m_current && m_current->rows >= kMaxRowsPerBlock) {
        m_current = nullptr;
        m_rowStart = 0;
    }
    const quint64 prefix = quint64(length) + 1;
    reserve(varintSize(prefix) + length);
    if (m_cellsInRow == 0)
        m_rowStart = m_current->used;
    char *p = writeVarint(m_current->data + m_current->used, prefix);
    if (length > 0)
        std::memcpy(p, data, size_t(length));
    m_current->used = (p - m_current->data) + length;
    ++m_cellsInRow;
}

void RowStore::addNull()
{
    if (m_cellsInRow == 0 && m_current && m_current->rows >= kMaxRowsPerBlock) {
        m_current = nullptr;
        m_rowStart = 0;
    }
    reserve(1);
    if (m_cellsInRow == 0)
        m_rowStart = m_current->used;
    m_current->data[m_current->used++] = 0;
    ++m_cellsInRow;
}

void RowStore::endRow()
{
    while (m_cellsInRow < m_columns)
        addNull();
    Block *block = m_current;
    if (block->rows % kStride == 0)
        block->starts[block->rows / kStride] = quint32(m_rowStart);
    ++block->rows;
    ++m_complete;
    m_cellsInRow = 0;
    m_rowStart = block->used;
}

void RowStore::publish()
{
    m_published.store(m_complete, std::memory_order_release);
}

const RowStore::Block *RowStore::blockOf(qint64 row) const
{
    const QMutexLocker lock(&m_blocksLock);
    const auto it = std::upper_bound(m_blocks.begin(), m_blocks.end(), row,
                                     [](qint64 r, const std::unique_ptr<Block> &b) { return r < b->firstRow; });
    return it == m_blocks.begin() ? nullptr : std::prev(it)->get();
}

const char *RowStore::readCell(const char *p, Cell &cell)
{
    quint64 prefix = 0;
    p = readVarint(p, prefix);
    cell.null = prefix == 0;
    const qsizetype length = prefix == 0 ? 0 : qsizetype(prefix - 1);
    cell.bytes = QByteArrayView(p, length);
    return p + length;
}

const char *RowStore::skipCells(const char *p, int cells)
{
    for (int i = 0; i < cells; ++i) {
        quint64 prefix = 0;
        p = readVarint(p, prefix);
        if (prefix > 0)
            p += prefix - 1;
    }
    return p;
}

RowStore::Cell RowStore::cell(qint64 row, int column) const
{
    Cell result;
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_columns)
        return result;
    const Block *block = blockOf(row);
    if (!block)
        return result;
    const qint64 index = row - block->firstRow;
    const char *p = block->data + block->starts[index / kStride];
    p = skipCells(p, int(index % kStride) * m_columns + column);
    readCell(p, result);
    return result;
}

RowStore::Reader::Reader(const RowStore &store, qint64 firstRow)
    : m_store(store), m_row(firstRow - 1), m_cells(size_t(store.columnCount()))
{
}

bool RowStore::Reader::next()
{
    if (m_row + 1 >= m_store.rowCount())
        return false;
    ++m_row;
    if (!m_next || m_row >= m_blockEnd) {
        // Rows of one block follow each other; a new block, or the end of what was
        // published when the block was looked up, needs a lookup.
        const QMutexLocker lock(&m_store.m_blocksLock);
        const auto &blocks = m_store.m_blocks;
        const auto it = std::upper_bound(blocks.begin(), blocks.end(), m_row,
                                         [](qint64 r, const std::unique_ptr<Block> &b) { return r < b->firstRow; });
        if (it == blocks.begin())
            return false;
        const Block *block = std::prev(it)->get();
        m_blockEnd = it == blocks.end() ? m_store.rowCount() : (*it)->firstRow;
        const qint64 index = m_row - block->firstRow;
        m_next = block->data + block->starts[index / kStride];
        m_next = skipCells(m_next, int(index % kStride) * m_store.m_columns);
    }
    for (Cell &c : m_cells)
        m_next = readCell(m_next, c);
    return true;
}
