#include "OdbcConnection.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

namespace {

QString fromWide(const SQLWCHAR *text, qsizetype length)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(text), length);
}

const SQLWCHAR *wide(const QString &text)
{
    return reinterpret_cast<const SQLWCHAR *>(text.utf16());
}

} // namespace

OdbcConnection::~OdbcConnection()
{
    releaseOnDestruction();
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

DbError OdbcConnection::diagnostics(short handleType, void *handle, const QString &fallback)
{
    QStringList messages;
    SQLWCHAR state[6];
    SQLWCHAR text[SQL_MAX_MESSAGE_LENGTH + 1];
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    for (SQLSMALLINT record = 1;; ++record) {
        const SQLRETURN rc = SQLGetDiagRecW(handleType, handle, record, state, &native, text,
                                            SQL_MAX_MESSAGE_LENGTH, &length);
        if (!SQL_SUCCEEDED(rc))
            break;
        messages.append(fromWide(text, std::min<qsizetype>(length, SQL_MAX_MESSAGE_LENGTH)));
    }
    return DbError(messages.isEmpty() ? fallback : messages.join(u'\n'));
}

void OdbcConnection::open()
{
    if (m_dbc)
        return;
    SQLHENV env = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        throw DbError(QStringLiteral("ODBC: no se pudo iniciar el gestor de controladores"));
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLHDBC dbc = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
        const DbError error = diagnostics(SQL_HANDLE_ENV, env, QStringLiteral("ODBC"));
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        throw error;
    }
    const QString dsn = param(QStringLiteral("ODBC DSN"));
    const QString user = param(QStringLiteral("USER NAME"));
    const QString password = param(QStringLiteral("PASSWORD"));
    const SQLRETURN rc = SQLConnectW(dbc, const_cast<SQLWCHAR *>(wide(dsn)), SQL_NTS,
                                     const_cast<SQLWCHAR *>(wide(user)), SQL_NTS,
                                     const_cast<SQLWCHAR *>(wide(password)), SQL_NTS);
    if (!SQL_SUCCEEDED(rc)) {
        const DbError error = diagnostics(SQL_HANDLE_DBC, dbc,
                                          QStringLiteral("No se pudo conectar con %1").arg(dsn));
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        throw error;
    }
    SQLSetConnectAttrW(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    m_env = env;
    m_dbc = dbc;
}

void OdbcConnection::disconnectFromServer()
{
    SQLDisconnect(m_dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    m_dbc = nullptr;
    m_env = nullptr;
}
