#include "OciConnection.h"

#include "OciLibrary.h"

OciConnection::~OciConnection() = default;

void OciConnection::open()
{
    if (m_session)
        return;
    OciLibrary::handle();
    throw DbError(OciLibrary::missingClientMessage());
}

void OciConnection::disconnectFromServer()
{
    m_session = nullptr;
}
