#include "MySqlConnection.h"

#include "MySqlSession.h"

MySqlConnection::~MySqlConnection()
{
    shutDown();
}

std::unique_ptr<Session> MySqlConnection::createSession() const
{
    return std::make_unique<MySqlSession>(MySqlSettings{protocol, hostName, port, database, user, password});
}
