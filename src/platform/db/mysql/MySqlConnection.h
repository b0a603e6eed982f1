#pragma once

#include "platform/db/Connection.h"

struct st_mysql;

// A MariaDB/MySQL connection through Connector/C: auto-commit on, utf8mb4,
// multi-statement requests allowed.
class MySqlConnection : public Connection
{
    Q_OBJECT
public:
    using Connection::Connection;
    ~MySqlConnection() override;

    QString protocol;
    QString hostName;
    int port = 0;
    QString database;
    QString user;
    QString password;

    void open() override;
    bool connected() const override { return m_mysql != nullptr; }

    st_mysql *handle() const { return m_mysql; }
    // The message of the last failure on this connection.
    DbError lastError() const;

protected:
    void disconnectFromServer() override;

private:
    st_mysql *m_mysql = nullptr;
};
