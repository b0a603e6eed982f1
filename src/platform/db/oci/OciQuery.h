#pragma once

#include "OciApi.h"
#include "platform/db/Query.h"

#include <memory>
#include <vector>

class OciConnection;

// A statement over an Oracle session, fetched in arrays. Its record count is the
// rows fetched so far; its affected-row count is the server's rows-processed count.
class OciQuery : public Query
{
    Q_OBJECT
public:
    explicit OciQuery(OciConnection *connection, QObject *parent = nullptr);
    ~OciQuery() override;

    qint64 recordCount() override { return rowsFetched(); }

    static constexpr int kArraySize = 256;

protected:
    qint64 run(const QString &sql, bool keepResult) override;
    void releaseResult() override;
    qint64 fetchRows(qint64 max) override;
    bool cellIsNull(qint64 row, int column) override;
    QString cellText(qint64 row, int column) override;

private:
    struct Column;
    void describeAndDefine();
    qint64 fetchBatch(oci::ub4 rows);

    OciConnection *m_oci;
    oci::OCIStmt *m_stmt = nullptr;
    std::vector<std::unique_ptr<Column>> m_columns;
    int m_arraySize = kArraySize;
    std::vector<QString> m_cells; // row-major
    std::vector<bool> m_nulls;
    bool m_exhausted = false;
};
