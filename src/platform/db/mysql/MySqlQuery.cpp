/*
 * Runs a request that may hold several statements and keeps the first result with columns, stored
 * whole in client memory. fetchRows() then walks that result and records a row offset for each
 * row, and the cell readers jump back to those offsets through seek(). Both move the same cursor
 * inside m_result, so m_next remembers where fetching resumes and m_current which row is loaded.
 */
#include "MySqlQuery.h"

#include "MySqlConnection.h"

#include <mysql.h>

namespace {

constexpr unsigned kBinaryCharset = 63;

bool isMemo(const MYSQL_FIELD &f)
{
    switch (f.type) {
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
        // The server reports TEXT columns with these blob types too; only the character set tells
        // them from binary data.
        return f.charsetnr != kBinaryCharset;
    default:
        return false;
    }
}

} // namespace

MySqlQuery::MySqlQuery(MySqlConnection *connection, QObject *parent)
    : Query(connection, parent), m_mysql(connection)
{
}

MySqlQuery::~MySqlQuery()
{
    releaseResult();
}

qint64 MySqlQuery::recordCount()
{
    return m_result ? qint64(mysql_num_rows(m_result)) : 0;
}

qint64 MySqlQuery::run(const QString &sql, bool keepResult)
{
    if (!m_mysql->connected())
        throw DbError(QStringLiteral("SQL Error: not connected"));
    MYSQL *mysql = m_mysql->handle();
    const QByteArray bytes = sql.toUtf8();
    if (mysql_real_query(mysql, bytes.constData(), bytes.size()) != 0)
        throw m_mysql->lastError();

    // Every result of the request is consumed, so the connection stays usable.
    qint64 affected = 0;
    for (;;) {
        MYSQL_RES *result = mysql_store_result(mysql);
        if (result) {
            // Only an empty m_result takes a result, so one still held from an earlier run would
            // make this run's rows be counted and freed.
            if (keepResult && !m_result) {
                m_result = result;
                const unsigned count = mysql_num_fields(result);
                const MYSQL_FIELD *fields = mysql_fetch_fields(result);
                for (unsigned i = 0; i < count; ++i)
                    m_fields.append({QString::fromUtf8(fields[i].name, fields[i].name_length),
                                     isMemo(fields[i])});
                m_next = mysql_row_tell(result);
            } else {
                // Rows of dropped results add to the total: an UPDATE changing 3 rows and a
                // dropped SELECT of 5 give 8.
                affected += qint64(mysql_num_rows(result));
                mysql_free_result(result);
            }
        } else if (mysql_field_count(mysql) != 0) {
            throw m_mysql->lastError();
        } else {
            affected += qint64(mysql_affected_rows(mysql));
        }
        // Below 0 means no more results, 0 that another follows, above 0 that the next statement
        // failed.
        const int status = mysql_next_result(mysql);
        if (status < 0)
            break;
        if (status > 0)
            throw m_mysql->lastError();
    }
    return affected;
}

void MySqlQuery::releaseResult()
{
    if (m_result)
        mysql_free_result(m_result);
    m_result = nullptr;
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_next = nullptr;
    m_current = -1;
    m_row = nullptr;
    m_lengths = nullptr;
}

qint64 MySqlQuery::fetchRows(qint64 max)
{
    // Cell reads may have moved the cursor since the last batch. With 250 rows and max 100,
    // successive calls return 100, 100, 50 and 0.
    mysql_row_seek(m_result, m_next);
    m_current = -1;
    qint64 added = 0;
    while (added < max) {
        // The offset is taken before the fetch, since fetching steps past the row.
        MYSQL_ROW_OFFSET offset = mysql_row_tell(m_result);
        if (!mysql_fetch_row(m_result))
            break;
        m_rows.push_back(offset);
        ++added;
    }
    m_next = mysql_row_tell(m_result);
    return added;
}

void MySqlQuery::seek(qint64 row)
{
    // Cells of one row share a single fetch; fetchRows() resets m_current because it moves the
    // cursor.
    if (row == m_current)
        return;
    mysql_row_seek(m_result, m_rows.at(size_t(row)));
    m_row = mysql_fetch_row(m_result);
    m_lengths = mysql_fetch_lengths(m_result);
    m_current = row;
}

bool MySqlQuery::cellIsNull(qint64 row, int column)
{
    seek(row);
    return m_row[column] == nullptr;
}

QString MySqlQuery::cellText(qint64 row, int column)
{
    seek(row);
    // A NULL cell has a null pointer and length 0, which gives an empty string; cellIsNull() tells
    // the two apart.
    return QString::fromUtf8(m_row[column], qsizetype(m_lengths[column]));
}
