#pragma once

#include "MySqlTls.h"
#include "platform/db/Connection.h"
#include "platform/ssh/SshTunnel.h"

#include <memory>
#include <optional>

class ReplyChannel;

// A MariaDB/MySQL connection through Connector/C: auto-commit on, utf8mb4,
// multi-statement requests allowed. Its link can be protected by TLS and can go
// through an SSH tunnel, which lives as long as the connection is open.
class MySqlConnection : public Connection
{
    Q_OBJECT
public:
    explicit MySqlConnection(QObject *parent = nullptr);
    ~MySqlConnection() override;

    QString protocol;
    QString hostName;
    int port = 0;
    QString database;
    QString user;
    QString password;
    TlsSettings tls;
    // Through an SSH host, when set; its target is hostName and port.
    std::optional<SshTunnelSettings> tunnel;
    bool readOptionFiles = true;

protected:
    SessionFactory sessionFactory() const override;

private:
    void endTunnel();

    std::shared_ptr<ReplyChannel> m_channel;
    mutable std::shared_ptr<SshTunnel> m_tunnel;
};
