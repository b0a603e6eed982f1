#pragma once

#include "OdbcConnection.h"
#include "platform/db/Query.h"

// A statement over ODBC. Its record count is what the driver says of the result
// when it opens, or -1 when the driver cannot tell.
class OdbcQuery : public Query
{
    Q_OBJECT
public:
    // Over a connection of its kind, or another session of one.
    explicit OdbcQuery(Connection *connection, QObject *parent = nullptr) : Query(connection, parent) {}

    QString databaseName;

    qint64 recordCount() const override { return driverCount(); }

protected:
    QString notConnectedMessage() const override { return QStringLiteral("No hay conexión con la base de datos"); }
};
