#include "OciConnection.h"

#include "OciSession.h"

OciConnection::~OciConnection()
{
    shutDown();
}

std::unique_ptr<Session> OciConnection::createSession() const
{
    return std::make_unique<OciSession>(serverName, userName, password);
}
