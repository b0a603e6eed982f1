#pragma once

#include "platform/db/Connection.h"

#include <QStringList>

// A connection through the unixODBC driver manager. Its settings are the parameter
// lines "NAME=value"; it opens from "ODBC DSN", "USER NAME" and "PASSWORD".
class OdbcConnection : public Connection
{
    Q_OBJECT
public:
    using Connection::Connection;
    ~OdbcConnection() override;

    QString aliasName;
    QString databaseName;
    QString sessionName;
    bool loginPrompt = false;
    QStringList params;

    QString param(const QString &name) const;

protected:
    SessionFactory sessionFactory() const override;
};
