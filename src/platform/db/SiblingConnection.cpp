#include "SiblingConnection.h"

SiblingConnection::SiblingConnection(Connection *origin, QObject *parent) : Connection(parent), m_origin(origin)
{
    connect(origin, &Connection::beforeDisconnect, this, &Connection::close);
}

SessionFactory SiblingConnection::sessionFactory() const
{
    // The factory the connection opened with: building another would start another tunnel.
    return m_origin ? m_origin->m_factory : SessionFactory();
}

bool SiblingConnection::readyForJob()
{
    aboutToPost();
    return connected() || opening();
}

void SiblingConnection::aboutToPost()
{
    if (connected() || opening() || !m_origin || !m_origin->connected())
        return;
    timeouts = m_origin->timeouts;
    // What comes is what may look busy; the login behind it does not.
    openQuietly();
}
