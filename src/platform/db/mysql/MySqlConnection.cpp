#include "MySqlConnection.h"

#include <mysql.h>

MySqlConnection::~MySqlConnection()
{
    releaseOnDestruction();
}

DbError MySqlConnection::lastError() const
{
    return DbError(QStringLiteral("SQL Error: ") + QString::fromUtf8(mysql_error(m_mysql)));
}

void MySqlConnection::open()
{
    if (m_mysql)
        return;
    // Every generation the login dialog offers runs on the installed client library.
    if (!protocol.startsWith(QStringLiteral("mysql-")))
        throw DbError(QStringLiteral("Requested database driver was not found"));

    MYSQL *mysql = mysql_init(nullptr);
    if (!mysql)
        throw DbError(QStringLiteral("SQL Error: out of memory"));
    mysql_optionsv(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    const QByteArray host = hostName.toUtf8();
    const QByteArray usr = user.toUtf8();
    const QByteArray pwd = password.toUtf8();
    const QByteArray db = database.toUtf8();
    if (!mysql_real_connect(mysql, host.isEmpty() ? nullptr : host.constData(), usr.constData(),
                            pwd.constData(), db.isEmpty() ? nullptr : db.constData(),
                            static_cast<unsigned>(port), nullptr,
                            CLIENT_MULTI_STATEMENTS | CLIENT_MULTI_RESULTS)) {
        const DbError error(QStringLiteral("SQL Error: ") + QString::fromUtf8(mysql_error(mysql)));
        mysql_close(mysql);
        throw error;
    }
    mysql_autocommit(mysql, 1);
    m_mysql = mysql;
}

void MySqlConnection::disconnectFromServer()
{
    mysql_close(m_mysql);
    m_mysql = nullptr;
}
