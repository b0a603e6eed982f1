#include "Query.h"

#include "Connection.h"
#include "platform/Error.h"

Query::Query(Connection *connection, QObject *parent)
    : QObject(parent), m_connection(connection)
{
    connect(connection, &Connection::beforeDisconnect, this, &Query::close);
}

Query::~Query() = default;

void Query::open()
{
    close();
    emit aboutToChange();
    try {
        m_rowsAffected = run(sqlText(), true);
    } catch (...) {
        m_fields.clear();
        releaseResult();
        emit changed();
        throw;
    }
    m_active = !m_fields.isEmpty();
    m_atEnd = !m_active;
    m_rowsFetched = 0;
    m_recNo = 0;
    if (!m_active)
        releaseResult();
    emit changed();
}

void Query::execSql()
{
    close();
    m_rowsAffected = run(sqlText(), false);
}

void Query::close()
{
    if (!m_active)
        return;
    emit aboutToChange();
    m_active = false;
    m_atEnd = true;
    m_rowsFetched = 0;
    m_recNo = 0;
    m_fields.clear();
    releaseResult();
    emit changed();
}

int Query::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

qint64 Query::fetchMore(qint64 max)
{
    if (!canFetchMore())
        return 0;
    const qint64 added = fetchRows(max);
    m_rowsFetched += added;
    if (added < max)
        m_atEnd = true;
    return added;
}

QString Query::text(qint64 row, int column)
{
    return cellIsNull(row, column) ? QString() : cellText(row, column);
}

bool Query::eof()
{
    if (!m_active)
        return true;
    if (m_recNo >= m_rowsFetched)
        fetchMore(256);
    return m_recNo >= m_rowsFetched;
}

QString Query::fieldText(const QString &name)
{
    const int column = fieldIndex(name);
    if (column < 0)
        throw Error(QStringLiteral("Field '%1' not found").arg(name));
    return fieldText(column);
}
