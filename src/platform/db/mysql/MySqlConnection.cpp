#include "MySqlConnection.h"

#include "MySqlSession.h"

MySqlConnection::~MySqlConnection()
{
    shutDown();
}

SessionFactory MySqlConnection::sessionFactory() const
{
    const MySqlSettings settings{protocol, hostName, port, database, user, password, timeouts};
    return [settings] { return std::make_unique<MySqlSession>(settings); };
}
