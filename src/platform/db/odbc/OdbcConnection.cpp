/*
 * Looks up settings by name in the parameter lines and hands them to a factory that makes
 * sessions.
 */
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

SessionFactory OdbcConnection::sessionFactory() const
{
    // The captures are copies, so later changes to params do not reach a factory already made.
    return [dsn = param(QStringLiteral("ODBC DSN")), user = param(QStringLiteral("USER NAME")),
            password = param(QStringLiteral("PASSWORD")), timeouts = timeouts] {
        return std::make_unique<OdbcSession>(dsn, user, password, timeouts);
    };
}
