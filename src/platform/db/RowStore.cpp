#include "RowStore.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>

struct RowStore::Block
{
    Block(qint64 first, qsizetype bytes) : firstRow(first), capacity(bytes), mapped(bytes >= kArenaBytes)
    {
        // Ordinary pages: large ones (MADV_HUGEPAGE) take one fault instead of 512, but a
        // fresh large page may come from memory the system has not used yet, and in a virtual
        // machine that cost up to 1.3 s per 100 MB on first touch, against about 50 ms.
        if (mapped) {
            void *pages = mmap(nullptr, size_t(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            data = pages == MAP_FAILED ? nullptr : static_cast<char *>(pages);
        } else {
            data = static_cast<char *>(std::malloc(size_t(bytes)));
        }
        if (!data)
            throw std::bad_alloc();
    }

    // The rows reach the arena's pages a stretch at a time, each stretch made in one call
    // (MADV_POPULATE_WRITE) instead of one fault per page: in a virtual machine that took
    // the system time of a 5-million-row fill from 1.2 s to 0.4 s. A stretch, not the
    // whole arena, so a small result does not hold two megabytes it never fills.
    void prepare(qsizetype end)
    {
        if (!mapped || end <= populated)
            return;
        const qsizetype to = std::min(capacity, (end + kStretch - 1) / kStretch * kStretch);
        if (madvise(data + populated, size_t(to - populated), MADV_POPULATE_WRITE) != 0 && errno != EINTR)
            populated = capacity; // an older system: the pages come by faults, as before
        else
            populated = to;
    }
    static constexpr qsizetype kStretch = 64 * 1024;

    ~Block()
    {
        if (mapped)
            munmap(data, size_t(capacity));
        else
            std::free(data);
    }

    // Where group g starts; the entries grow down from the arena's end.
    quint32 groupStart(qint64 g) const
    {
        quint32 start = 0;
        std::memcpy(&start, data + capacity - 4 * (g + 1), 4);
        return start;
    }
    void setGroupStart(qint64 g, quint32 start) { std::memcpy(data + capacity - 4 * (g + 1), &start, 4); }
    qsizetype room() const { return capacity - 4 * ((rows + kGroup - 1) / kGroup) - used; }

    const qint64 firstRow;
    const qsizetype capacity;
    const bool mapped;
    char *data;
    qsizetype populated = 0; // the arena's start that has its pages
    qsizetype used = 0;
    qint64 rows = 0; // written by the filling thread only
};

namespace {

constexpr quint64 kNull = 0;
constexpr quint64 kSame = 1;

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

// Reads one cell; "the same as above" leaves the cell as the row above had it.
inline const char *readCell(const char *p, RowStore::Cell &cell)
{
    quint64 prefix = 0;
    p = readVarint(p, prefix);
    if (prefix == kSame)
        return p;
    cell.null = prefix == kNull;
    const qsizetype length = prefix == kNull ? 0 : qsizetype(prefix - 2);
    cell.bytes = QByteArrayView(p, length);
    return p + length;
}

} // namespace

RowStore::RowStore(int columns) : m_columns(std::max(columns, 1))
{
    m_row.reserve(size_t(m_columns));
    m_above.reserve(size_t(m_columns));
}

RowStore::~RowStore() = default;

RowStore::Block *RowStore::newBlock(qsizetype rowBytes)
{
    // A small first arena for small results; then arenas of 2 MB.
    const qsizetype wanted = m_blocks.empty() ? kFirstArenaBytes : kArenaBytes;
    const qsizetype needed = rowBytes + 64;
    const qsizetype bytes = needed <= wanted ? wanted : (needed + kArenaBytes - 1) / kArenaBytes * kArenaBytes;
    auto fresh = std::make_unique<Block>(m_complete, bytes);
    Block *block = fresh.get();
    m_bytes.fetch_add(block->capacity, std::memory_order_relaxed);
    const QMutexLocker lock(&m_blocksLock);
    m_blocks.push_back(std::move(fresh));
    return block;
}

void RowStore::beginRow()
{
    if (!m_current)
        m_current = newBlock(0);
    Block *block = m_current;
    m_inRow = true;
    m_whole = block->rows % kGroup == 0;
    m_end = block->used;
    // A group's first row also takes the group's entry at the arena's end.
    m_limit = block->capacity - 4 * ((block->rows + kGroup - 1) / kGroup) - (m_whole ? 4 : 0);
    m_row.clear();
}

void RowStore::put(const char *data, qsizetype length)
{
    if (!m_inRow)
        beginRow();
    const size_t c = m_row.size();
    if (c >= size_t(m_columns))
        return;
    bool same = false;
    if (!m_whole) {
        const Value &above = m_above[c];
        // The last and first bytes tell most different values apart without a call.
        same = length == above.length
               && (length <= 0
                   || (data[length - 1] == above.data[length - 1] && *data == *above.data
                       && std::memcmp(data, above.data, size_t(length)) == 0));
        if (same) {
            if (m_end + 1 > m_limit) {
                moveRow(1 + varintSize(quint64(length) + 2) + length);
                put(data, length);
                return;
            }
            m_current->prepare(m_end + 1);
            m_current->data[m_end++] = char(kSame);
            m_row.push_back(above);
            return;
        }
    }
    const qsizetype bytes = length < 0 ? 1 : varintSize(quint64(length) + 2) + length;
    if (m_end + bytes > m_limit)
        moveRow(bytes);
    Block *block = m_current;
    block->prepare(m_end + bytes);
    char *p = block->data + m_end;
    if (length < 0) {
        *p = char(kNull);
        m_row.push_back({nullptr, -1});
    } else {
        p = writeVarint(p, quint64(length) + 2);
        if (length > 0)
            std::memcpy(p, data, size_t(length));
        m_row.push_back({p, length});
    }
    m_end += bytes;
}

void RowStore::moveRow(qsizetype more)
{
    qsizetype bytes = more + 4;
    for (const Value &v : m_row)
        bytes += v.length < 0 ? 1 : varintSize(quint64(v.length) + 2) + v.length;
    Block *block = m_current = newBlock(bytes);
    m_whole = true;
    m_end = 0;
    m_limit = block->capacity - 4;
    block->prepare(bytes);
    // The values written so far (or those above they repeat) stay where they are: the old
    // arena lives as long as the store.
    for (Value &v : m_row) {
        char *p = block->data + m_end;
        if (v.length < 0) {
            *p = char(kNull);
            m_end += 1;
            continue;
        }
        char *const start = p;
        p = writeVarint(p, quint64(v.length) + 2);
        if (v.length > 0)
            std::memcpy(p, v.data, size_t(v.length));
        v.data = p;
        m_end += (p - start) + v.length;
    }
}

void RowStore::addCell(const char *data, qsizetype length)
{
    put(data, length);
}

void RowStore::addNull()
{
    put(nullptr, -1);
}

void RowStore::endRow()
{
    if (!m_inRow)
        beginRow();
    while (m_row.size() < size_t(m_columns))
        put(nullptr, -1);
    Block *block = m_current;
    if (m_whole)
        block->setGroupStart(block->rows / kGroup, quint32(block->used));
    block->used = m_end;
    ++block->rows;
    ++m_complete;
    m_above.swap(m_row);
    m_inRow = false;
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

RowStore::Cell RowStore::cell(qint64 row, int column) const
{
    Cell result;
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_columns)
        return result;
    const Block *block = blockOf(row);
    if (!block)
        return result;
    // From the group's first row, whose values are whole, down to the row asked for.
    const qint64 index = row - block->firstRow;
    const char *p = block->data + block->groupStart(index / kGroup);
    for (qint64 r = index - index % kGroup; r <= index; ++r) {
        for (int c = 0; c < m_columns; ++c) {
            if (c == column) {
                p = readCell(p, result);
            } else {
                Cell skipped;
                p = readCell(p, skipped);
            }
        }
    }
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
        // published when the block was looked up, needs a lookup from the group's start.
        const QMutexLocker lock(&m_store.m_blocksLock);
        const auto &blocks = m_store.m_blocks;
        const auto it = std::upper_bound(blocks.begin(), blocks.end(), m_row,
                                         [](qint64 r, const std::unique_ptr<Block> &b) { return r < b->firstRow; });
        if (it == blocks.begin())
            return false;
        const Block *block = std::prev(it)->get();
        m_blockEnd = it == blocks.end() ? m_store.rowCount() : (*it)->firstRow;
        const qint64 index = m_row - block->firstRow;
        m_next = block->data + block->groupStart(index / kGroup);
        for (qint64 r = index - index % kGroup; r < index; ++r) {
            for (Cell &c : m_cells)
                m_next = readCell(m_next, c);
        }
    }
    for (Cell &c : m_cells)
        m_next = readCell(m_next, c);
    return true;
}
