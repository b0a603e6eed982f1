#pragma once

#include "platform/db/Query.h"

#include <vector>

class OdbcConnection;

// A statement over ODBC. The current result stays on the driver's cursor; rows are
// fetched from it as they are asked for and kept for going back.
class OdbcQuery : public Query
{
    Q_OBJECT
public:
    explicit OdbcQuery(OdbcConnection *connection, QObject *parent = nullptr);
    ~OdbcQuery() override;

    QString databaseName;

    qint64 recordCount() override { return m_recordCount; }

protected:
    qint64 run(const QString &sql, bool keepResult) override;
    void releaseResult() override;
    qint64 fetchRows(qint64 max) override;
    bool cellIsNull(qint64 row, int column) override;
    QString cellText(qint64 row, int column) override;

private:
    OdbcConnection *m_odbc;
    void *m_stmt = nullptr;
    qint64 m_recordCount = -1;
    std::vector<QString> m_cells; // row-major
    std::vector<bool> m_nulls;
};
