#include "OdbcConnection.h"

#include "OdbcSession.h"

OdbcConnection::~OdbcConnection()
{
    shutDown();
}

QString OdbcConnection::param(const QString &name) const
{
    const QString prefix = name + u'=';
    for (const QString &line : params) {
        if (line.startsWith(prefix, Qt::CaseInsensitive))
            return line.mid(prefix.size());
    }
    return {};
}

std::unique_ptr<Session> OdbcConnection::createSession() const
{
    return std::make_unique<OdbcSession>(param(QStringLiteral("ODBC DSN")), param(QStringLiteral("USER NAME")),
                                         param(QStringLiteral("PASSWORD")));
}
