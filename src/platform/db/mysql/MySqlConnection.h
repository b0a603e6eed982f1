#pragma once

#include "platform/db/Connection.h"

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

protected:
    SessionFactory sessionFactory() const override;
};
