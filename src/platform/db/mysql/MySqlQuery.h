#pragma once

#include "MySqlConnection.h"
#include "platform/db/Query.h"

// Results are read whole as the server sends them, so the record count covers the
// whole result once it is read.
class MySqlQuery : public Query
{
    Q_OBJECT
public:
    // Over a connection of its kind, or another session of one.
    explicit MySqlQuery(Connection *connection, QObject *parent = nullptr) : Query(connection, parent) {}

    qint64 recordCount() const override { return rowCount(); }

protected:
    QString notConnectedMessage() const override { return QStringLiteral("SQL Error: not connected"); }
};
