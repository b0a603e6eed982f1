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

    void open() override;
    bool connected() const override { return m_dbc != nullptr; }

    void *handle() const { return m_dbc; }
    QString param(const QString &name) const;

    // The driver's messages for a failed call on a handle.
    static DbError diagnostics(short handleType, void *handle, const QString &fallback);

protected:
    void disconnectFromServer() override;

private:
    void *m_env = nullptr;
    void *m_dbc = nullptr;
};
