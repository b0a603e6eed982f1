/*
 * Hands out a factory that builds OciSession objects from login values copied when it is made.
 */
#include "OciConnection.h"

#include "OciSession.h"

OciConnection::~OciConnection()
{
    shutDown();
}

SessionFactory OciConnection::sessionFactory() const
{
    return [serverName = serverName, userName = userName, password = password] {
        return std::make_unique<OciSession>(serverName, userName, password);
    };
}
