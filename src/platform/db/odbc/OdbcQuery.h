#pragma once

#include "OdbcConnection.h"
#include "platform/db/Query.h"

// A statement over ODBC. Its record count is what the driver says of the result when
// it opens, or -1 when the driver cannot tell; a driver that says 0 or -1 of a result
// whose rows were read (SQLite's says 0 of any) gives way to the rows read.
class OdbcQuery : public Query
{
    Q_OBJECT
public:
    // Over a connection of its kind, or another session of one.
    explicit OdbcQuery(Connection *connection, QObject *parent = nullptr) : Query(connection, parent) {}

    QString databaseName;

    qint64 recordCount() const override
    {
        const qint64 driver = driverCount();
        return driver <= 0 && !filling() && rowCount() > 0 ? rowCount() : driver;
    }

protected:
    QString notConnectedMessage() const override { return QStringLiteral("No hay conexión con la base de datos"); }
};
