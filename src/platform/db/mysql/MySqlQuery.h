#pragma once

#include "platform/db/Query.h"

#include <vector>

class MySqlConnection;
struct st_mysql_res;
struct st_mysql_rows;

// Results are stored client-side, so several queries can share the connection;
// cells are read as text only when asked for.
class MySqlQuery : public Query
{
    Q_OBJECT
public:
    explicit MySqlQuery(MySqlConnection *connection, QObject *parent = nullptr);
    ~MySqlQuery() override;

    qint64 recordCount() override;

protected:
    qint64 run(const QString &sql, bool keepResult) override;
    void releaseResult() override;
    qint64 fetchRows(qint64 max) override;
    bool cellIsNull(qint64 row, int column) override;
    QString cellText(qint64 row, int column) override;

private:
    void seek(qint64 row);

    MySqlConnection *m_mysql;
    st_mysql_res *m_result = nullptr;
    std::vector<st_mysql_rows *> m_rows; // offsets of the fetched rows
    st_mysql_rows *m_next = nullptr;     // offset of the next row to fetch
    qint64 m_current = -1;
    char **m_row = nullptr;
    unsigned long *m_lengths = nullptr;
};
