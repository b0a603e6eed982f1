#pragma once

#include "platform/db/Connection.h"

// A session on an Oracle server through the Oracle Call Interface of the installed
// client, loaded at run time.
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

    void open() override;
    bool connected() const override { return m_session != nullptr; }

    struct Session;
    Session *session() const { return m_session; }

protected:
    void disconnectFromServer() override;

private:
    Session *m_session = nullptr;
};
