#include "Connection.h"

void Connection::close()
{
    if (!connected())
        return;
    emit beforeDisconnect();
    disconnectFromServer();
    emit afterDisconnect();
}

void Connection::releaseOnDestruction()
{
    if (!connected())
        return;
    emit beforeDisconnect();
    disconnectFromServer();
}
