#pragma once

#include "platform/db/Query.h"

class OciConnection;

// A statement over an Oracle session. Its record count is the rows fetched so far.
class OciQuery : public Query
{
    Q_OBJECT
public:
    explicit OciQuery(OciConnection *connection, QObject *parent = nullptr);
    ~OciQuery() override;

    qint64 recordCount() override { return rowsFetched(); }

protected:
    qint64 run(const QString &sql, bool keepResult) override;
    void releaseResult() override;
    qint64 fetchRows(qint64 max) override;
    bool cellIsNull(qint64 row, int column) override;
    QString cellText(qint64 row, int column) override;

private:
    OciConnection *m_oci;
};
