/*
 * Opens MySQL sessions, through an SSH tunnel when one is set. Building a session factory also
 * starts a fresh tunnel object, and that tunnel is stopped on disconnect, on a failed open and on
 * destruction.
 */
#include "MySqlConnection.h"

#include "MySqlSession.h"
#include "platform/Async.h"

MySqlConnection::MySqlConnection(QObject *parent)
    : Connection(parent), m_channel(std::make_shared<ReplyChannel>(this))
{
    // The tunnel goes with the connection.
    connect(this, &Connection::afterDisconnect, this, &MySqlConnection::endTunnel);
    connect(this, &Connection::openFailed, this, &MySqlConnection::endTunnel);
}

MySqlConnection::~MySqlConnection()
{
    m_channel->close();
    shutDown();
    endTunnel();
}

void MySqlConnection::endTunnel()
{
    // The member is emptied before stop(), so a repeated call finds nothing to do.
    if (const std::shared_ptr<SshTunnel> tunnel = std::exchange(m_tunnel, nullptr))
        tunnel->stop();
}

SessionFactory MySqlConnection::sessionFactory() const
{
    if (m_tunnel)
        m_tunnel->stop();
    m_tunnel.reset();
    if (tunnel) {
        SshTunnelSettings settings = *tunnel;
        settings.targetHost = hostName;
        // A port of 0 or less becomes 3306 for the tunnel's target; the session settings below
        // keep the port as given.
        settings.targetPort = port > 0 ? port : 3306;
        settings.connectSeconds = timeouts.connectSeconds;
        m_tunnel = std::make_shared<SshTunnel>(settings);
        // Said on the window's thread at once; the next statement builds the tunnel again.
        m_tunnel->setOnExit([channel = m_channel, self = const_cast<MySqlConnection *>(this)](const QString &why) {
            channel->post([self, why] { emit self->notice(QStringLiteral("El túnel SSH se cerró: ") + why); });
        });
    }
    // The lambda holds its own copy of these settings, shared tunnel pointer included, so later
    // property changes do not reach sessions it makes.
    MySqlSettings settings{protocol, hostName, port, database, user, password, timeouts, tls, readOptionFiles, m_tunnel};
    return [settings] { return std::make_unique<MySqlSession>(settings); };
}
