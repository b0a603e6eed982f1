#include "OciQuery.h"

#include "OciConnection.h"
#include "OciLibrary.h"

OciQuery::OciQuery(OciConnection *connection, QObject *parent)
    : Query(connection, parent), m_oci(connection)
{
}

OciQuery::~OciQuery() = default;

qint64 OciQuery::run(const QString &, bool)
{
    throw DbError(OciLibrary::missingClientMessage());
}

void OciQuery::releaseResult() {}

qint64 OciQuery::fetchRows(qint64)
{
    return 0;
}

bool OciQuery::cellIsNull(qint64, int)
{
    return true;
}

QString OciQuery::cellText(qint64, int)
{
    return {};
}
