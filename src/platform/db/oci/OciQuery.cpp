/*
 * Runs one statement on the connection's OCI handles and keeps the fetched rows as text. run()
 * prepares and executes; for a query, describeAndDefine() then binds one buffer per column,
 * fetchBatch() has the client fill those buffers and copies them into m_cells and m_nulls, and
 * cellText() and cellIsNull() read from there. The two arrays are flat, row after row, and grow in
 * step. releaseResult() ends the cycle and may be called at any point in it.
 */
#include "OciQuery.h"

#include "OciConnection.h"
#include "OciLibrary.h"

#include <cstring>

using namespace oci;

namespace {

// LONG values are read up to this size, one row at a time.
constexpr sb4 kLongBytes = 4 * 1024 * 1024;
// Bytes reserved per row for a LOB or LONG RAW column.
constexpr sb4 kLobBytes = 32 * 1024;

} // namespace

// One result column and the memory the client writes it into. The buffer, indicators and lengths
// are registered by address in describeAndDefine(), so they must not be resized or freed while
// rows are still being fetched.
struct OciQuery::Column
{
    ub2 type = 0;     // the server's type
    ub2 defined = 0;  // the type it is read as
    sb4 width = 0;    // bytes per row
    std::vector<char> buffer;
    std::vector<sb2> indicators;
    std::vector<ub2> lengths;
};

OciQuery::OciQuery(OciConnection *connection, QObject *parent)
    : Query(connection, parent), m_oci(connection)
{
    setRowsAffected(-1);
}

OciQuery::~OciQuery()
{
    releaseResult();
}

// Returns the processed row count for a statement that is not a query, 0 for a query whose rows
// are kept for fetchRows(), and the number of rows read for a query whose rows are dropped.
qint64 OciQuery::run(const QString &sql, bool keepResult)
{
    if (!m_oci->connected())
        throw DbError(QStringLiteral("ORA-03114: not connected to ORACLE"));
    const Functions &f = OciLibrary::functions();
    const QByteArray text = sql.toUtf8();
    m_oci->check(f.StmtPrepare2(m_oci->svc(), &m_stmt, m_oci->err(), reinterpret_cast<const OraText *>(text.constData()),
                                ub4(text.size()), nullptr, 0, OCI_NTV_SYNTAX, OCI_DEFAULT));
    try {
        ub2 type = 0;
        m_oci->check(f.AttrGet(m_stmt, OCI_HTYPE_STMT, &type, nullptr, OCI_ATTR_STMT_TYPE, m_oci->err()));
        const bool select = type == OCI_STMT_SELECT;
        // With 0 iterations a query is executed without fetching, since no buffers are defined
        // yet; other statements need 1 to run at all.
        m_oci->check(f.StmtExecute(m_oci->svc(), m_stmt, m_oci->err(), select ? 0 : 1, 0, nullptr, nullptr,
                                   OCI_COMMIT_ON_SUCCESS));
        if (!select) {
            ub4 rows = 0;
            m_oci->check(f.AttrGet(m_stmt, OCI_HTYPE_STMT, &rows, nullptr, OCI_ATTR_ROW_COUNT, m_oci->err()));
            releaseResult();
            return rows;
        }
        describeAndDefine();
        if (keepResult)
            return 0;
        // Rows of a statement that was only executed are read and dropped.
        qint64 rows = 0;
        while (qint64 got = fetchBatch(ub4(m_arraySize))) {
            rows += got;
            // Emptied after each batch, so memory stays at one batch however many rows there are.
            m_cells.clear();
            m_nulls.clear();
            if (m_exhausted)
                break;
        }
        releaseResult();
        return rows;
    } catch (...) {
        // Covers a failure at any step after the prepare, so the statement handle and buffers do
        // not outlive the exception.
        releaseResult();
        throw;
    }
}

void OciQuery::describeAndDefine()
{
    const Functions &f = OciLibrary::functions();
    ub4 count = 0;
    m_oci->check(f.AttrGet(m_stmt, OCI_HTYPE_STMT, &count, nullptr, OCI_ATTR_PARAM_COUNT, m_oci->err()));
    bool hasLong = false;
    // Column positions in OCI start at 1, while m_columns is indexed from 0.
    for (ub4 i = 1; i <= count; ++i) {
        void *param = nullptr;
        m_oci->check(f.ParamGet(m_stmt, OCI_HTYPE_STMT, m_oci->err(), &param, i));
        auto column = std::make_unique<Column>();
        OraText *name = nullptr;
        ub4 nameLength = 0;
        ub2 size = 0;
        m_oci->check(f.AttrGet(param, OCI_DTYPE_PARAM, &column->type, nullptr, OCI_ATTR_DATA_TYPE, m_oci->err()));
        m_oci->check(f.AttrGet(param, OCI_DTYPE_PARAM, &name, &nameLength, OCI_ATTR_NAME, m_oci->err()));
        m_oci->check(f.AttrGet(param, OCI_DTYPE_PARAM, &size, nullptr, OCI_ATTR_DATA_SIZE, m_oci->err()));
        f.DescriptorFree(param, OCI_DTYPE_PARAM);
        const bool memo = column->type == SQLT_LNG;
        m_fields.append({QString::fromUtf8(reinterpret_cast<const char *>(name), nameLength), memo});
        switch (column->type) {
        case SQLT_LNG:
            column->defined = SQLT_LVC;
            // The 4 extra bytes hold the length that SQLT_LVC puts before the data.
            column->width = kLongBytes + 4;
            hasLong = true;
            break;
        case SQLT_BLOB:
        case SQLT_LBI:
            column->defined = SQLT_BIN;
            column->width = kLobBytes;
            break;
        case SQLT_CLOB:
            column->defined = SQLT_STR;
            column->width = kLobBytes;
            break;
        default:
            // Text as the client converts it; room for UTF-8's widest characters.
            column->defined = SQLT_STR;
            // A size of 20 gives 20 * 4 + 1 = 81 bytes, the last for the terminator. A size of 10
            // gives only 41 and is raised to 64, which leaves room for numbers and dates, whose
            // text is longer than their stored form.
            column->width = std::max<sb4>(64, sb4(size) * 4 + 1);
            break;
        }
        m_columns.push_back(std::move(column));
    }
    // A LONG is read one row at a time, so its buffer stays one value large.
    m_arraySize = hasLong ? 1 : kArraySize;
    // A second pass, because the row count of every buffer depends on whether any column turned
    // out to be a LONG.
    for (ub4 i = 0; i < count; ++i) {
        Column &c = *m_columns[i];
        c.buffer.assign(size_t(c.width) * size_t(m_arraySize), 0);
        c.indicators.assign(size_t(m_arraySize), 0);
        c.lengths.assign(size_t(m_arraySize), 0);
        OCIDefine *define = nullptr;
        m_oci->check(f.DefineByPos(m_stmt, &define, m_oci->err(), i + 1, c.buffer.data(), c.width, c.defined,
                                   c.indicators.data(), c.lengths.data(), nullptr, OCI_DEFAULT));
    }
    m_exhausted = false;
}

// Fetches up to the given number of rows, appends them to the cell arrays and returns how many
// came. Once the result has ended it returns 0 without calling the server.
qint64 OciQuery::fetchBatch(ub4 rows)
{
    if (m_exhausted)
        return 0;
    const Functions &f = OciLibrary::functions();
    // The buffers hold m_arraySize rows, so asking for more would write past them.
    rows = std::min<ub4>(rows, ub4(m_arraySize));
    const sword status = f.StmtFetch2(m_stmt, m_oci->err(), rows, OCI_FETCH_NEXT, 0, OCI_DEFAULT);
    if (status != OCI_SUCCESS && status != OCI_SUCCESS_WITH_INFO && status != OCI_NO_DATA)
        throw OciConnection::errorOf(m_oci->err(), status);
    ub4 fetched = 0;
    m_oci->check(f.AttrGet(m_stmt, OCI_HTYPE_STMT, &fetched, nullptr, OCI_ATTR_ROWS_FETCHED, m_oci->err()));
    // A short batch already means the end, which saves a further fetch that would return nothing.
    if (status == OCI_NO_DATA || fetched < rows)
        m_exhausted = true;
    for (ub4 r = 0; r < fetched; ++r) {
        for (const auto &column : m_columns) {
            const Column &c = *column;
            // Rows lie at fixed steps of the column width: with a width of 64, row 2 starts at
            // byte 128.
            const char *value = c.buffer.data() + size_t(r) * size_t(c.width);
            // OCI sets the indicator to -1 for a null value.
            const bool null = c.indicators[r] == -1;
            QString text;
            if (!null) {
                if (c.defined == SQLT_LVC) {
                    sb4 length = 0;
                    std::memcpy(&length, value, sizeof length);
                    // Limits the stored length to the space behind the prefix.
                    text = QString::fromUtf8(value + 4, std::min(length, c.width - 4));
                } else if (c.defined == SQLT_BIN) {
                    // Two hex digits per byte: the bytes 0A FF become "0AFF".
                    text = QString::fromLatin1(QByteArray(value, c.lengths[r]).toHex().toUpper());
                } else {
                    text = QString::fromUtf8(value, qstrnlen(value, size_t(c.width)));
                }
            }
            m_cells.push_back(std::move(text));
            m_nulls.push_back(null);
        }
    }
    return fetched;
}

// Calls fetchBatch() until max rows are added or the result ends. With an array of 100 rows and
// max 250 it asks for 100, 100 and 50.
qint64 OciQuery::fetchRows(qint64 max)
{
    qint64 added = 0;
    while (added < max) {
        const qint64 got = fetchBatch(ub4(std::min<qint64>(max - added, m_arraySize)));
        added += got;
        if (got == 0 || m_exhausted)
            break;
    }
    return added;
}

// Can be called repeatedly, since the handle is cleared after its release and the containers may
// already be empty.
void OciQuery::releaseResult()
{
    if (m_stmt)
        OciLibrary::functions().StmtRelease(m_stmt, m_oci->err(), nullptr, 0, OCI_DEFAULT);
    m_stmt = nullptr;
    m_columns.clear();
    m_cells.clear();
    // clear() alone would keep the capacity, so the memory of a large result is given back
    // explicitly.
    m_cells.shrink_to_fit();
    m_nulls.clear();
    m_nulls.shrink_to_fit();
    m_exhausted = false;
}

// Cells are stored row by row: with 3 fields, row 2 and column 1 are at index 2 * 3 + 1 = 7. The
// row must already have been fetched.
bool OciQuery::cellIsNull(qint64 row, int column)
{
    return m_nulls.at(size_t(row * fieldCount() + column));
}

QString OciQuery::cellText(qint64 row, int column)
{
    return m_cells.at(size_t(row * fieldCount() + column));
}
