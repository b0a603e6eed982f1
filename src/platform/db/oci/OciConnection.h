#pragma once

#include "platform/db/Connection.h"

// A session on an Oracle server through the Oracle Call Interface of the installed
// client, loaded at run time. Every statement commits on success.
class OciConnection : public Connection
{
    Q_OBJECT
public:
    using Connection::Connection;
    ~OciConnection() override;

    QString serverName; // the net service name
    QString userName;
    QString password;
    bool loginPrompt = false;

protected:
    SessionFactory sessionFactory() const override;
};
