/*
 * Runs SQL through ODBC and holds the rows of a kept result in memory as text. run() executes the
 * statement and leaves its handle open on the first result with columns; fetchRows() then pulls
 * rows from that handle into two parallel arrays, which cellText() and cellIsNull() read by
 * position. releaseResult() frees the handle and empties both arrays, so cells last only until
 * then.
 */
#include "OdbcQuery.h"

#include "OdbcConnection.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

namespace {

bool isMemoType(SQLSMALLINT type)
{
    return type == SQL_LONGVARCHAR || type == SQL_WLONGVARCHAR;
}

} // namespace

OdbcQuery::OdbcQuery(OdbcConnection *connection, QObject *parent)
    : Query(connection, parent), m_odbc(connection)
{
}

OdbcQuery::~OdbcQuery()
{
    releaseResult();
}

qint64 OdbcQuery::run(const QString &sql, bool keepResult)
{
    if (!m_odbc->connected())
        throw DbError(QStringLiteral("No hay conexión con la base de datos"));
    SQLHSTMT stmt = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_odbc->handle(), &stmt)))
        throw OdbcConnection::diagnostics(SQL_HANDLE_DBC, m_odbc->handle(), QStringLiteral("ODBC"));
    // Stored before executing, so that releaseResult() can free the handle when the statement
    // fails.
    m_stmt = stmt;
    m_recordCount = -1;

    SQLRETURN rc = SQLExecDirectW(stmt, const_cast<SQLWCHAR *>(reinterpret_cast<const SQLWCHAR *>(sql.utf16())),
                                  SQL_NTS);
    qint64 affected = 0;
    for (;;) {
        // SQL_NO_DATA is no failure here: an UPDATE or DELETE that touches no rows returns it.
        if (rc != SQL_NO_DATA && !SQL_SUCCEEDED(rc)) {
            // Read before the release, since freeing the handle discards its diagnostic records.
            const DbError error = OdbcConnection::diagnostics(SQL_HANDLE_STMT, stmt,
                                                              QStringLiteral("Error de ODBC"));
            releaseResult();
            throw error;
        }
        SQLSMALLINT columns = 0;
        SQLNumResultCols(stmt, &columns);
        SQLLEN count = -1;
        SQLRowCount(stmt, &count);
        // Stops at the first result with columns and leaves the handle open for fetchRows(); what
        // is returned counts only the results before it.
        if (columns > 0 && keepResult) {
            for (SQLSMALLINT c = 1; c <= columns; ++c) {
                SQLWCHAR name[256];
                SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
                SQLULEN size = 0;
                SQLDescribeColW(stmt, c, name, 255, &nameLength, &type, &size, &digits, &nullable);
                m_fields.append({QString::fromUtf16(reinterpret_cast<const char16_t *>(name),
                                                    std::min<SQLSMALLINT>(nameLength, 255)),
                                 isMemoType(type)});
            }
            m_recordCount = count;
            return affected;
        }
        if (columns > 0) {
            // Rows of a statement that was only executed are read, counted and dropped;
            // drivers disagree on what SQLRowCount says for them.
            qint64 rows = 0;
            while (SQL_SUCCEEDED(rc = SQLFetch(stmt)))
                ++rows;
            affected += rows;
        } else if (count > 0) {
            affected += count;
        }
        rc = SQLMoreResults(stmt);
        if (rc == SQL_NO_DATA)
            break;
    }
    releaseResult();
    return affected;
}

// Safe to repeat: a null handle is skipped and the arrays are simply emptied again.
void OdbcQuery::releaseResult()
{
    if (m_stmt) {
        SQLFreeStmt(m_stmt, SQL_CLOSE);
        SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
    }
    m_stmt = nullptr;
    m_cells.clear();
    m_cells.shrink_to_fit();
    m_nulls.clear();
    m_nulls.shrink_to_fit();
}

qint64 OdbcQuery::fetchRows(qint64 max)
{
    const int columns = fieldCount();
    qint64 added = 0;
    constexpr SQLLEN kChunk = 2048;
    SQLWCHAR buffer[kChunk];
    while (added < max) {
        const SQLRETURN rc = SQLFetch(m_stmt);
        if (rc == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(rc))
            throw OdbcConnection::diagnostics(SQL_HANDLE_STMT, m_stmt, QStringLiteral("Error de ODBC"));
        for (SQLUSMALLINT c = 1; c <= columns; ++c) {
            QString value;
            bool null = false;
            // A long value comes in pieces, each SQLGetData call going on where the last one
            // stopped. The indicator tells the bytes still left before the call, not those
            // delivered, hence the cap at 2047 characters plus terminator. A value of 5000
            // characters reports 10000, 5906 and 1812 bytes and adds 2047, 2047 and 906
            // characters; the last call returns SQL_SUCCESS and ends the loop.
            for (;;) {
                SQLLEN indicator = 0;
                const SQLRETURN g = SQLGetData(m_stmt, c, SQL_C_WCHAR, buffer, sizeof buffer, &indicator);
                if (g == SQL_NO_DATA)
                    break;
                if (!SQL_SUCCEEDED(g))
                    throw OdbcConnection::diagnostics(SQL_HANDLE_STMT, m_stmt, QStringLiteral("Error de ODBC"));
                if (indicator == SQL_NULL_DATA) {
                    null = true;
                    break;
                }
                const qsizetype room = kChunk - 1;
                const qsizetype got = (indicator == SQL_NO_TOTAL || indicator / SQLLEN(sizeof(SQLWCHAR)) > room)
                                          ? room
                                          : indicator / SQLLEN(sizeof(SQLWCHAR));
                value.append(QStringView(reinterpret_cast<const char16_t *>(buffer), got));
                if (g == SQL_SUCCESS)
                    break;
            }
            // Keeps an empty text distinct from NULL, whose cell stays a null QString.
            if (!null && value.isNull())
                value = QStringLiteral("");
            m_cells.push_back(std::move(value));
            m_nulls.push_back(null);
        }
        ++added;
    }
    return added;
}

// Cells lie row after row in one flat array: with 4 fields, row 2, column 1 is at 2 * 4 + 1 = 9.
// Both indexes count from zero, and at() throws beyond the rows fetched.
bool OdbcQuery::cellIsNull(qint64 row, int column)
{
    return m_nulls.at(size_t(row * fieldCount() + column));
}

QString OdbcQuery::cellText(qint64 row, int column)
{
    return m_cells.at(size_t(row * fieldCount() + column));
}
