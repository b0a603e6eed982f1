#pragma once

#include "OciConnection.h"
#include "platform/db/Query.h"

// A statement over an Oracle session. Its record count is the rows fetched so far;
// its affected-row count is the server's rows-processed count, -1 until a statement ran.
class OciQuery : public Query
{
    Q_OBJECT
public:
    // Over a connection of its kind, or another session of one.
    explicit OciQuery(Connection *connection, QObject *parent = nullptr) : Query(connection, parent)
    {
        setRowsAffected(-1);
    }

    qint64 recordCount() const override { return rowCount(); }

protected:
    QString notConnectedMessage() const override { return QStringLiteral("ORA-03114: not connected to ORACLE"); }
};
