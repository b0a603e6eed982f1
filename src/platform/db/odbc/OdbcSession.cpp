#include "OdbcSession.h"

#include "platform/db/SmallResult.h"

#include "platform/TextCodec.h"
#include "platform/db/RowStore.h"

#include <langinfo.h>
#include <QScopeGuard>
#include <QStringEncoder>

#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Longer columns than this are long: bound with a piece of kLongPieceChars, the rest
// of a longer value read with SQLGetData.
constexpr SQLULEN kMaxBoundChars = 4000;
constexpr SQLLEN kLongPieceChars = 2048;
// A long column bound whole (TEXT's limit) reserves room for its longest value on every
// row of a block; only the pages its values reach are touched, counted as a piece.
constexpr SQLULEN kMaxWholeChars = 65535;
constexpr qsizetype kRowsetBytes = 1024 * 1024;
constexpr qsizetype kRowsetReservedBytes = 16 * 1024 * 1024;
constexpr SQLULEN kMaxRowset = 1024;

QString fromWide(const SQLWCHAR *text, qsizetype length)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(text), length);
}

// A copy of text the driver manager may read past the given length: some managers
// convert a fixed number of characters for drivers without wide entry points.
std::vector<SQLWCHAR> wideBuffer(const QString &text)
{
    std::vector<SQLWCHAR> buffer(size_t(std::max<qsizetype>(text.size() + 1, 512)), 0);
    std::copy(text.utf16(), text.utf16() + text.size(), buffer.begin());
    return buffer;
}

bool isLongType(SQLSMALLINT type)
{
    return type == SQL_LONGVARCHAR || type == SQL_WLONGVARCHAR || type == SQL_LONGVARBINARY;
}

FieldKind kindOf(SQLSMALLINT type)
{
    switch (type) {
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
        return FieldKind::Integer;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        return FieldKind::Decimal;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return FieldKind::Real;
    case SQL_TYPE_DATE:
    case SQL_DATE:
        return FieldKind::Date;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        return FieldKind::DateTime;
    case SQL_TYPE_TIME:
    case SQL_TIME:
        return FieldKind::Time;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        return FieldKind::Binary;
    default:
        return FieldKind::Text;
    }
}

// UTF-16 from the driver into a cell of UTF-8.
class CellWriter
{
public:
    void add(RowStore &store, const SQLWCHAR *text, qsizetype length)
    {
        const QStringView view(reinterpret_cast<const char16_t *>(text), length);
        if (m_buffer.size() < size_t(length) * 3)
            m_buffer.resize(size_t(length) * 3);
        char *end = m_encoder.appendToBuffer(m_buffer.data(), view);
        store.addCell(m_buffer.data(), end - m_buffer.data());
    }

    // Narrow text: UTF-8 as it is, anything else read as Windows-1252.
    void addNarrow(RowStore &store, QByteArrayView bytes)
    {
        if (TextCodec::isUtf8(bytes)) {
            store.addCell(bytes.data(), bytes.size());
            return;
        }
        m_latin.truncate(0);
        TextCodec::appendWindows1252AsUtf8(m_latin, bytes);
        store.addCell(m_latin.constData(), m_latin.size());
    }

private:
    QByteArray m_latin;
    QStringEncoder m_encoder{QStringEncoder::Utf8};
    std::vector<char> m_buffer;
};

// The characters a bound or fetched piece holds, never counting bytes the driver
// left from before: an unknown length means the piece is as long as its text.
qsizetype piece(const SQLWCHAR *buffer, SQLLEN indicator, qsizetype room)
{
    if (indicator == SQL_NO_TOTAL || indicator < 0 || indicator / SQLLEN(sizeof(SQLWCHAR)) > room) {
        qsizetype n = 0;
        while (n < room && buffer[n] != 0)
            ++n;
        return n;
    }
    return indicator / SQLLEN(sizeof(SQLWCHAR));
}

// A value of the data source's own definition, user or system; empty when missing.
QString dsnValue(const QString &dsn, const char *key)
{
    char buffer[512] = {};
    const int length = SQLGetPrivateProfileString(dsn.toUtf8().constData(), key, "", buffer, int(sizeof buffer),
                                                  "odbc.ini");
    return QString::fromUtf8(buffer, std::clamp(length, 0, int(sizeof buffer) - 1));
}

// A value as a connection string takes it: as it is when it can be, else in braces
// with a closing brace doubled (not every driver reads braces).
QString braced(const QString &value)
{
    static const QString special = QStringLiteral(";{}= ");
    if (std::none_of(value.begin(), value.end(), [](QChar c) { return special.contains(c); }))
        return value;
    QString v = value;
    v.replace(u'}', QStringLiteral("}}"));
    return u'{' + v + u'}';
}

} // namespace

OdbcSession::OdbcSession(QString dsn, QString user, QString password, Timeouts timeouts)
    : m_dsn(std::move(dsn)), m_user(std::move(user)), m_password(std::move(password)), m_timeouts(timeouts)
{
}

OdbcSession::~OdbcSession()
{
    close();
}

DbError OdbcSession::diagnostics(short handleType, void *handle, const QString &fallback, DbError::Step step)
{
    QStringList messages;
    QString firstState;
    int firstNative = 0;
    SQLWCHAR state[6] = {};
    SQLWCHAR text[SQL_MAX_MESSAGE_LENGTH + 1];
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    for (SQLSMALLINT record = 1;; ++record) {
        const SQLRETURN rc = SQLGetDiagRecW(handleType, handle, record, state, &native, text, SQL_MAX_MESSAGE_LENGTH,
                                            &length);
        if (!SQL_SUCCEEDED(rc))
            break;
        if (record == 1) {
            firstState = fromWide(state, 5);
            firstNative = int(native);
        }
        messages.append(fromWide(text, std::clamp<qsizetype>(length, 0, SQL_MAX_MESSAGE_LENGTH)));
    }
    return DbError(messages.isEmpty() ? fallback : messages.join(u'\n'), DbError::odbcCategory(firstState, firstNative),
                   firstNative, firstState, step);
}

QString OdbcSession::connectionString(int timeoutSeconds) const
{
    const int timeout = std::max(1, timeoutSeconds);
    // The user and password given win over the data source's; empty ones leave its own.
    QString text = QStringLiteral("DSN=") + braced(m_dsn);
    if (!m_user.isEmpty())
        text += QStringLiteral(";UID=") + braced(m_user);
    if (!m_password.isEmpty())
        text += QStringLiteral(";PWD=") + braced(m_password);
    // The MariaDB and MySQL drivers wait for the server's first answer only as long as
    // their own keys say, whatever the login time-out; a data source's own value wins.
    const QString driver = dsnValue(m_dsn, "Driver").toLower();
    if (driver.contains(QLatin1String("maria")) || driver.contains(QLatin1String("mysql"))
        || driver.contains(QLatin1String("maodbc")) || driver.contains(QLatin1String("myodbc"))) {
        if (dsnValue(m_dsn, "CONN_TIMEOUT").isEmpty())
            text += QStringLiteral(";CONN_TIMEOUT=%1").arg(timeout);
        if (dsnValue(m_dsn, "WRITE_TIMEOUT").isEmpty())
            text += QStringLiteral(";WRITE_TIMEOUT=45");
    }
    // psqlODBC reads a whole result before it hands over the first row unless it is
    // told to read through a cursor, a slice at a time; a data source's own value wins.
    if (driver.contains(QLatin1String("psqlodbc")) || driver.contains(QLatin1String("postgres"))) {
        if (dsnValue(m_dsn, "UseDeclareFetch").isEmpty())
            text += QStringLiteral(";UseDeclareFetch=1");
        if (dsnValue(m_dsn, "Fetch").isEmpty())
            text += QStringLiteral(";Fetch=10000");
    }
    return text;
}

void *OdbcSession::connectHandle(void *env, int timeoutSeconds) const
{
    SQLHDBC dbc = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc)))
        throw diagnostics(SQL_HANDLE_ENV, env, QStringLiteral("ODBC"), DbError::Step::Conectar);
    const int timeout = std::max(1, timeoutSeconds);
    SQLSetConnectAttrW(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(timeout)), 0);
    const QString text = connectionString(timeout);
    std::vector<SQLWCHAR> connection = wideBuffer(text);
    SQLWCHAR completed[1024];
    SQLSMALLINT completedLength = 0;
    const SQLRETURN rc = SQLDriverConnectW(dbc, nullptr, connection.data(), SQLSMALLINT(text.size()), completed,
                                           SQLSMALLINT(std::size(completed)), &completedLength, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        DbError error = diagnostics(SQL_HANDLE_DBC, dbc, QStringLiteral("No se pudo conectar con %1").arg(m_dsn),
                                    DbError::Step::Conectar);
        // Taken, but never answered within the time-out (the MySQL family's code, or the
        // login time-out's SQLSTATE): said so before the driver's text.
        if ((error.connectionLost() && error.nativeCode() == 2013) || error.sqlState() == QLatin1String("HYT00"))
            error = DbError(QStringLiteral("El servidor no respondió en %1 s (%2)").arg(timeout).arg(error.message()),
                            error.category(), error.nativeCode(), error.sqlState(), error.step());
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        throw error;
    }
    SQLSetConnectAttrW(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    return dbc;
}

void OdbcSession::open()
{
    if (m_dbc)
        return;
    SQLHENV env = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        throw DbError(QStringLiteral("ODBC: no se pudo iniciar el gestor de controladores"));
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLHDBC dbc = nullptr;
    try {
        dbc = connectHandle(env, m_timeouts.connectSeconds);
    } catch (...) {
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        throw;
    }
    SQLWCHAR driver[256] = {};
    SQLSMALLINT driverLength = 0;
    SQLGetInfoW(dbc, SQL_DRIVER_NAME, driver, sizeof driver - sizeof(SQLWCHAR), &driverLength);
    const QString driverName = fromWide(driver, std::clamp<qsizetype>(driverLength / 2, 0, 255)).toLower();
    // psqlODBC's Unicode driver gives narrow text in the program's locale: UTF-8 only under one.
    m_narrowUtf8 = driverName.contains(QLatin1String("maodbc")) || driverName.contains(QLatin1String("myodbc"))
                   || driverName.contains(QLatin1String("sqlite3odbc"))
                   || (driverName.contains(QLatin1String("psqlodbcw")) && qstrcmp(nl_langinfo(CODESET), "UTF-8") == 0);
    // SQL_GD_BLOCK is a driver's word that it reads a value on any row of a block once
    // placed there. psqlODBC keeps it, though its forward-only cursor does not list
    // positioning; MariaDB's driver (3.1) gives nothing past a block's first row.
    SQLUINTEGER getData = 0;
    SQLGetInfoW(dbc, SQL_GETDATA_EXTENSIONS, &getData, sizeof getData, nullptr);
    m_getDataExtensions = getData;
    m_getDataInBlocks = (getData & SQL_GD_BOUND) && (getData & SQL_GD_BLOCK) && !driverName.contains(QLatin1String("maodbc"));
    SQLWCHAR quote[8] = {};
    SQLSMALLINT quoteLength = 0;
    if (SQL_SUCCEEDED(SQLGetInfoW(dbc, SQL_IDENTIFIER_QUOTE_CHAR, quote, sizeof quote - sizeof(SQLWCHAR), &quoteLength)))
        m_quote = fromWide(quote, std::clamp<qsizetype>(quoteLength / 2, 0, 7)).trimmed();
    m_env = env;
    m_dbc = dbc;
    m_lastUse = std::chrono::steady_clock::now();
    // A server of the MySQL family is stopped by its session's id, and tells what
    // protects the link.
    SQLWCHAR dbms[256] = {};
    SQLSMALLINT dbmsLength = 0;
    SQLGetInfoW(dbc, SQL_DBMS_NAME, dbms, sizeof dbms - sizeof(SQLWCHAR), &dbmsLength);
    const QString dbmsName = fromWide(dbms, std::clamp<qsizetype>(dbmsLength / 2, 0, 255)).toLower();
    const CancelFlag none;
    if (dbmsName.contains(QLatin1String("mysql")) || dbmsName.contains(QLatin1String("mariadb"))) {
        SmallResult id;
        execute(QStringLiteral("SELECT CONNECTION_ID()"), &id, none);
        m_connectionId = id.text(0, 0).toULongLong();
        try {
            SmallResult tls;
            execute(QStringLiteral("SHOW SESSION STATUS WHERE Variable_name IN ('Ssl_version', 'Ssl_cipher')"), &tls,
                    none);
            QString version, cipher;
            for (qint64 r = 0; r < tls.rowCount(); ++r) {
                (tls.text(r, 0).compare(QLatin1String("Ssl_version"), Qt::CaseInsensitive) == 0 ? version : cipher) =
                    tls.text(r, 1);
            }
            m_link.kind = cipher.isEmpty() ? LinkSecurity::Kind::SinCifrar : LinkSecurity::Kind::Cifrado;
            m_link.protocol = version;
            m_link.cipher = cipher;
            if (!cipher.isEmpty())
                m_link.trust = QStringLiteral("verificación según el origen de datos");
        } catch (const DbError &) {
            // A server that does not say leaves it unknown.
        }
    } else if (driverName.contains(QLatin1String("sqlite"))) {
        m_link.kind = LinkSecurity::Kind::Local;
    }
}

void OdbcSession::close()
{
    if (!m_dbc)
        return;
    m_connectionId = 0;
    SQLDisconnect(m_dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    m_dbc = nullptr;
    m_env = nullptr;
}

bool OdbcSession::alive()
{
    if (!m_dbc)
        return false;
    // After a long pause the driver is asked whether its link still holds.
    if (std::chrono::steady_clock::now() - m_lastUse < std::chrono::seconds(30))
        return true;
    SQLUINTEGER dead = SQL_CD_FALSE;
    return !(SQL_SUCCEEDED(SQLGetConnectAttrW(m_dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) && dead == SQL_CD_TRUE);
}

void OdbcSession::runOnSide(const QString &statement) const
{
    SQLHENV env = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        throw DbError(QStringLiteral("ODBC"));
    const auto freeEnv = qScopeGuard([env] { SQLFreeHandle(SQL_HANDLE_ENV, env); });
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    auto *dbc = static_cast<SQLHDBC>(connectHandle(env, m_timeouts.cancelConnectSeconds));
    const auto freeDbc = qScopeGuard([dbc] {
        SQLDisconnect(dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    });
    SQLHSTMT stmt = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt)))
        throw diagnostics(SQL_HANDLE_DBC, dbc, QStringLiteral("ODBC"));
    std::vector<SQLWCHAR> text = wideBuffer(statement);
    const SQLRETURN rc = SQLExecDirectW(stmt, text.data(), SQLINTEGER(statement.size()));
    const DbError error = diagnostics(SQL_HANDLE_STMT, stmt, QStringLiteral("Error de ODBC"));
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    if (!SQL_SUCCEEDED(rc))
        throw error;
}

bool OdbcSession::cancel()
{
    if (const qulonglong id = m_connectionId) {
        try {
            runOnSide(QStringLiteral("KILL QUERY %1").arg(id));
            return true;
        } catch (const DbError &e) {
            return e.nativeCode() == 1094; // the statement had already ended
        }
    }
    const std::lock_guard lock(m_statementLock);
    if (m_statement)
        SQLCancel(m_statement);
    return true;
}

bool OdbcSession::kill()
{
    const qulonglong id = m_connectionId;
    if (id == 0)
        return false;
    try {
        runOnSide(QStringLiteral("KILL %1").arg(id));
        return true;
    } catch (const DbError &) {
        return false;
    }
}

void *OdbcSession::newStatement()
{
    if (!m_dbc)
        throw DbError(QStringLiteral("No hay conexión con la base de datos"));
    SQLHSTMT stmt = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt)))
        throw diagnostics(SQL_HANDLE_DBC, m_dbc, QStringLiteral("ODBC"));
    const std::lock_guard lock(m_statementLock);
    m_statement = stmt;
    return stmt;
}

void OdbcSession::releaseStatement(void *stmt)
{
    // Never while a cancel uses it.
    {
        const std::lock_guard lock(m_statementLock);
        m_statement = nullptr;
    }
    SQLFreeStmt(stmt, SQL_CLOSE);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

bool OdbcSession::hasSchemas()
{
    // Drivers that name no schemas in statements (MariaDB's, SQLite's) have none to list.
    SQLUINTEGER usage = 0;
    return m_dbc && SQL_SUCCEEDED(SQLGetInfoW(m_dbc, SQL_SCHEMA_USAGE, &usage, sizeof usage, nullptr)) && usage != 0;
}

QString OdbcSession::currentCatalog()
{
    if (!m_dbc)
        return {};
    SQLWCHAR current[256] = {};
    SQLINTEGER length = 0;
    if (!SQL_SUCCEEDED(SQLGetConnectAttrW(m_dbc, SQL_ATTR_CURRENT_CATALOG, current, sizeof current - sizeof(SQLWCHAR), &length)))
        return {};
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(current));
}

bool OdbcSession::listCatalog(CatalogList what, ResultSink &sink, const CancelFlag &cancel, const QString &table,
                              const QString &catalogGiven, const QString &schema)
{
    // Nothing to list: the sink gets no result.
    if (what == CatalogList::Schemas && !hasSchemas())
        return true;
    SQLHSTMT stmt = newStatement();
    const auto release = qScopeGuard([this, stmt] { releaseStatement(stmt); });
    m_lastUse = std::chrono::steady_clock::now();
    // Some arguments are read as patterns: "_" and "%" in a name are escaped with the
    // driver's own escape, so they stand for themselves.
    SQLWCHAR escape[8] = {};
    SQLSMALLINT length = 0;
    const bool escapes = SQL_SUCCEEDED(SQLGetInfoW(m_dbc, SQL_SEARCH_PATTERN_ESCAPE, escape, sizeof escape, &length)) && escape[0];
    const auto pattern = [&](const QString &text) {
        if (!escapes)
            return text;
        QString escaped;
        const QChar e(escape[0]);
        for (const QChar c : text) {
            if (c == u'_' || c == u'%' || c == e)
                escaped += e;
            escaped += c;
        }
        return escaped;
    };
    // The catalog by name, the current one when none is given: some drivers (MariaDB's)
    // list every catalog for a null one.
    const QString catalog = catalogGiven.isEmpty() ? currentCatalog() : catalogGiven;
    std::vector<SQLWCHAR> catalogArg = wideBuffer(what == CatalogList::Tables ? pattern(catalog) : catalog);
    SQLWCHAR *cat = catalog.isEmpty() ? nullptr : catalogArg.data();
    const SQLSMALLINT catLength = catalog.isEmpty() ? 0 : SQL_NTS;
    std::vector<SQLWCHAR> all = wideBuffer(QStringLiteral("%"));
    std::vector<SQLWCHAR> none = wideBuffer(QString());
    std::vector<SQLWCHAR> types = wideBuffer(QStringLiteral("TABLE,VIEW"));
    // No schema: every schema (a null argument), never the driver's notion of a default one.
    std::vector<SQLWCHAR> schemaArg = wideBuffer(what == CatalogList::Tables || what == CatalogList::Columns ? pattern(schema) : schema);
    SQLWCHAR *sch = schema.isEmpty() ? nullptr : schemaArg.data();
    const SQLSMALLINT schLength = schema.isEmpty() ? 0 : SQL_NTS;
    std::vector<SQLWCHAR> name = wideBuffer(table);
    std::vector<SQLWCHAR> namePattern = wideBuffer(table.isEmpty() ? QStringLiteral("%") : pattern(table));
    SQLRETURN rc = SQL_ERROR;
    switch (what) {
    case CatalogList::Catalogs:
        // Every catalog: SQL_ALL_CATALOGS with empty schema, table and type.
        rc = SQLTablesW(stmt, all.data(), SQL_NTS, none.data(), 0, none.data(), 0, none.data(), 0);
        break;
    case CatalogList::Schemas:
        // Every schema: SQL_ALL_SCHEMAS with empty catalog, table and type.
        rc = SQLTablesW(stmt, none.data(), 0, all.data(), SQL_NTS, none.data(), 0, none.data(), 0);
        break;
    case CatalogList::ForeignKeys:
        rc = SQLForeignKeysW(stmt, nullptr, 0, nullptr, 0, nullptr, 0, cat, catLength, sch, schLength, name.data(), SQL_NTS);
        break;
    case CatalogList::Tables:
        rc = SQLTablesW(stmt, cat, catLength, sch, schLength, all.data(), SQL_NTS, types.data(), SQL_NTS);
        break;
    case CatalogList::Columns:
        rc = SQLColumnsW(stmt, cat, catLength, sch, schLength, namePattern.data(), SQL_NTS, all.data(), SQL_NTS);
        break;
    case CatalogList::PrimaryKeys:
        rc = SQLPrimaryKeysW(stmt, cat, catLength, sch, schLength, name.data(), SQL_NTS);
        break;
    }
    if (!SQL_SUCCEEDED(rc))
        throw diagnostics(SQL_HANDLE_STMT, stmt, QStringLiteral("Error de ODBC"), DbError::Step::Enviar);
    readResult(stmt, sink, cancel);
    m_lastUse = std::chrono::steady_clock::now();
    return true;
}

qint64 OdbcSession::execute(const QString &sql, ResultSink *sink, const CancelFlag &cancel)
{
    SQLHSTMT stmt = newStatement();
    // The statement handle goes whatever happens.
    const auto release = qScopeGuard([this, stmt] { releaseStatement(stmt); });

    m_lastUse = std::chrono::steady_clock::now();
    const auto used = qScopeGuard([this] { m_lastUse = std::chrono::steady_clock::now(); });
    std::vector<SQLWCHAR> text(size_t(sql.size()) + 1, 0);
    std::copy(sql.utf16(), sql.utf16() + sql.size(), text.begin());
    SQLRETURN rc = SQLExecDirectW(stmt, text.data(), SQLINTEGER(sql.size()));
    qint64 affected = -1; // unknown until the driver counts something
    bool kept = false;
    bool first = true;
    for (;;) {
        if (rc != SQL_NO_DATA && !SQL_SUCCEEDED(rc)) {
            const DbError error = diagnostics(SQL_HANDLE_STMT, stmt, QStringLiteral("Error de ODBC"), DbError::Step::Leer);
            // Drivers of the MySQL family pass on the client library's code.
            throw first ? error.atStep(DbError::mysqlRequestStep(error.nativeCode())) : error;
        }
        first = false;
        SQLSMALLINT columns = 0;
        SQLNumResultCols(stmt, &columns);
        if (columns > 0 && sink && !kept) {
            kept = true;
            readResult(stmt, *sink, cancel);
        } else if (columns > 0) {
            // Rows of a statement that was only executed are read, counted and dropped;
            // drivers disagree on what SQLRowCount says of them.
            affected = std::max<qint64>(affected, 0) + dropRows(stmt);
        } else {
            SQLLEN count = -1;
            SQLRowCount(stmt, &count);
            if (count >= 0)
                affected = std::max<qint64>(affected, 0) + count;
        }
        if (cancel.requested)
            break;
        rc = SQLMoreResults(stmt);
        if (rc == SQL_NO_DATA)
            break;
    }
    return affected;
}

void OdbcSession::beginTransaction()
{
    if (!m_dbc)
        throw DbError(QStringLiteral("No hay conexión con la base de datos"));
    if (!SQL_SUCCEEDED(SQLSetConnectAttrW(m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)))
        throw diagnostics(SQL_HANDLE_DBC, m_dbc, QStringLiteral("ODBC"), DbError::Step::Enviar);
}

void OdbcSession::endTransaction(bool keep)
{
    if (!m_dbc)
        return;
    const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, m_dbc, keep ? SQL_COMMIT : SQL_ROLLBACK);
    const DbError error = diagnostics(SQL_HANDLE_DBC, m_dbc, QStringLiteral("ODBC"), DbError::Step::Esperar);
    SQLSetConnectAttrW(m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    if (!SQL_SUCCEEDED(rc))
        throw error;
}

void OdbcSession::commit()
{
    endTransaction(true);
}

void OdbcSession::rollback()
{
    endTransaction(false);
}

qint64 OdbcSession::executeEdit(const EditStatement &statement, ResultSink *sink)
{
    SQLHSTMT stmt = newStatement();
    const auto release = qScopeGuard([this, stmt] { releaseStatement(stmt); });
    m_lastUse = std::chrono::steady_clock::now();
    const std::vector<SQLWCHAR> text = wideBuffer(QString::fromUtf8(statement.sql));
    if (!SQL_SUCCEEDED(SQLPrepareW(stmt, const_cast<SQLWCHAR *>(text.data()), SQL_NTS)))
        throw diagnostics(SQL_HANDLE_STMT, stmt, QStringLiteral("Error de ODBC"), DbError::Step::Enviar);
    // Text goes as the driver reads it (UTF-8 narrow text where it takes it so), binary
    // as bytes; the buffers live until the statement has run.
    std::vector<QByteArray> buffers(statement.values.size());
    std::vector<SQLLEN> lengths(statement.values.size());
    for (size_t i = 0; i < statement.values.size(); ++i) {
        const EditValue &value = statement.values[i];
        SQLSMALLINT cType = SQL_C_BINARY;
        SQLSMALLINT sqlType = value.bytes.size() > 4000 ? SQL_LONGVARBINARY : SQL_VARBINARY;
        if (!value.binary && m_narrowUtf8) {
            buffers[i] = value.bytes;
            cType = SQL_C_CHAR;
            sqlType = value.bytes.size() > 4000 ? SQL_LONGVARCHAR : SQL_VARCHAR;
        } else if (!value.binary) {
            const QString wide = QString::fromUtf8(value.bytes);
            buffers[i] = QByteArray(reinterpret_cast<const char *>(wide.utf16()), wide.size() * qsizetype(sizeof(char16_t)));
            cType = SQL_C_WCHAR;
            sqlType = wide.size() > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
        } else {
            buffers[i] = value.bytes;
        }
        lengths[i] = value.null ? SQL_NULL_DATA : SQLLEN(buffers[i].size());
        const SQLULEN size = SQLULEN(std::max<qsizetype>(1, buffers[i].size()));
        if (!SQL_SUCCEEDED(SQLBindParameter(stmt, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, cType, sqlType, size, 0,
                                            buffers[i].data(), SQLLEN(buffers[i].size()), &lengths[i])))
            throw diagnostics(SQL_HANDLE_STMT, stmt, QStringLiteral("Error de ODBC"), DbError::Step::Enviar);
    }
    const SQLRETURN rc = SQLExecute(stmt);
    if (rc != SQL_NO_DATA && !SQL_SUCCEEDED(rc)) {
        const DbError error = diagnostics(SQL_HANDLE_STMT, stmt, QStringLiteral("Error de ODBC"), DbError::Step::Enviar);
        throw error.atStep(DbError::mysqlRequestStep(error.nativeCode()));
    }
    SQLSMALLINT columns = 0;
    SQLNumResultCols(stmt, &columns);
    if (columns > 0) {
        const CancelFlag none;
        if (sink)
            readResult(stmt, *sink, none);
        else
            return dropRows(stmt);
        return 0;
    }
    SQLLEN count = 0;
    if (rc != SQL_NO_DATA)
        SQLRowCount(stmt, &count);
    m_lastUse = std::chrono::steady_clock::now();
    return qint64(count);
}

qint64 OdbcSession::dropRows(void *stmt)
{
    qint64 rows = 0;
    for (;;) {
        const SQLRETURN rc = SQLFetch(stmt);
        if (rc == SQL_NO_DATA)
            return rows;
        if (!SQL_SUCCEEDED(rc))
            throw diagnostics(SQL_HANDLE_STMT, stmt, QStringLiteral("Error de ODBC"), DbError::Step::Leer);
        ++rows;
    }
}

void OdbcSession::readResult(void *stmt, ResultSink &sink, const CancelFlag &cancel)
{
    struct Column
    {
        bool isLong = false;
        SQLLEN widthChars = 0; // room for text, terminator included
        SQLLEN widthBytes = 0;
        bool whole = false; // long, but bound with room for its longest value
        std::unique_ptr<char[]> buffer;
        std::vector<SQLLEN> indicators;
    };
    // Drivers known to hand narrow text over as UTF-8 skip a conversion on both sides;
    // a narrow value that is not UTF-8 after all reads as Windows-1252.
    const bool narrow = m_narrowUtf8;
    const SQLLEN unit = narrow ? 1 : SQLLEN(sizeof(SQLWCHAR));
    SQLSMALLINT count = 0;
    SQLNumResultCols(stmt, &count);
    QVector<Field> fields;
    std::vector<Column> columns(static_cast<size_t>(count));
    // A driver that reads no long value's rest past a block's first row (MariaDB's) still
    // gets blocks where every long column has a size its server keeps.
    const bool bindWhole = !m_getDataInBlocks && (m_getDataExtensions & SQL_GD_BLOCK);
    bool anyLong = false;
    qsizetype rowBytes = 0;
    qsizetype rowReservedBytes = 0;
    for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(count); ++c) {
        SQLWCHAR name[256];
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        SQLDescribeColW(stmt, c, name, 255, &nameLength, &type, &size, &digits, &nullable);
        SQLLEN display = 0;
        SQLColAttributeW(stmt, c, SQL_DESC_DISPLAY_SIZE, nullptr, 0, nullptr, &display);
        Field field;
        field.name = fromWide(name, std::clamp<SQLSMALLINT>(nameLength, 0, 255));
        field.memo = type == SQL_LONGVARCHAR || type == SQL_WLONGVARCHAR;
        field.kind = kindOf(type);
        // Where the column comes from, when the driver says; an expression has no base column.
        const auto attribute = [&](SQLUSMALLINT what) {
            SQLWCHAR text[256] = {};
            SQLSMALLINT length = 0;
            if (!SQL_SUCCEEDED(SQLColAttributeW(stmt, c, what, text, sizeof text - sizeof(SQLWCHAR), &length, nullptr)))
                return QString();
            return fromWide(text, std::clamp<qsizetype>(length / qsizetype(sizeof(SQLWCHAR)), 0, 255));
        };
        field.baseColumn = attribute(SQL_DESC_BASE_COLUMN_NAME);
        field.baseTable = field.baseColumn.isEmpty() ? QString() : attribute(SQL_DESC_BASE_TABLE_NAME);
        if (field.baseTable.isEmpty()) {
            field.baseColumn.clear();
        } else {
            field.baseSchema = attribute(SQL_DESC_SCHEMA_NAME);
            if (field.baseSchema.isEmpty())
                field.baseSchema = attribute(SQL_DESC_CATALOG_NAME);
        }
        SQLLEN automatic = SQL_FALSE;
        SQLColAttributeW(stmt, c, SQL_DESC_AUTO_UNIQUE_VALUE, nullptr, 0, nullptr, &automatic);
        field.autoIncrement = automatic == SQL_TRUE;
        fields.append(field);
        Column &column = columns[size_t(c - 1)];
        // Characters beyond the basic plane take two UTF-16 units, so text gets twice its size;
        // a long value gets a piece of that size, and the rest when it does not fit.
        const SQLULEN chars = std::max<SQLULEN>(size, SQLULEN(std::max<SQLLEN>(display, 0)));
        column.isLong = isLongType(type) || chars == 0 || chars > kMaxBoundChars;
        column.whole = column.isLong && bindWhole && chars > 0 && chars <= kMaxWholeChars;
        column.isLong = column.isLong && !column.whole;
        column.widthChars = column.isLong ? kLongPieceChars : SQLLEN(chars) * (narrow ? 4 : 2) + 1;
        column.widthBytes = column.widthChars * unit;
        anyLong = anyLong || column.isLong;
        rowBytes += (column.whole ? kLongPieceChars * unit : column.widthBytes) + SQLLEN(sizeof(SQLLEN));
        rowReservedBytes += column.widthBytes + SQLLEN(sizeof(SQLLEN));
    }
    SQLLEN driverCount = -1;
    SQLRowCount(stmt, &driverCount);
    RowStore &store = sink.begin(fields, driverCount);
    CellWriter writer;

    // What the driver allows decides how rows come: in blocks bound column by column,
    // a long value's rest fetched on its row; one row at a time; or every value by
    // SQLGetData when the driver cannot do better. Without long columns, a driver that
    // only claims to read on any row of a block (MariaDB's) still gets blocks, as its
    // server keeps values within their declared size; SQLite's claims nothing, and its
    // values outgrow any declared size, so it gives one row at a time.
    const SQLUINTEGER getData = m_getDataExtensions;
    const bool getBound = getData & SQL_GD_BOUND;
    const bool blocks = m_getDataInBlocks || (!anyLong && (getData & SQL_GD_BLOCK));
    std::u16string value;
    const auto wholeValue = [&](SQLUSMALLINT c, bool cut) -> bool {
        // Reads a value by pieces from its start into value; false for NULL.
        constexpr SQLLEN kChunk = 4096;
        SQLWCHAR chunk[kChunk];
        value.clear();
        for (bool first = true;; first = false) {
            SQLLEN indicator = 0;
            const SQLRETURN g = SQLGetData(stmt, c, SQL_C_WCHAR, chunk, kChunk * SQLLEN(sizeof(SQLWCHAR)), &indicator);
            // Nothing at all of a value the driver said was longer than its piece: never
            // an empty value in its place.
            if (g == SQL_NO_DATA && first && cut)
                throw DbError(QStringLiteral("El controlador ODBC no dio entero el valor de la columna %1").arg(fields[c - 1].name),
                              DbError::Category::Otro, 0, {}, DbError::Step::Leer);
            if (g == SQL_NO_DATA)
                return true;
            if (!SQL_SUCCEEDED(g))
                throw diagnostics(SQL_HANDLE_STMT, stmt, QStringLiteral("Error de ODBC"), DbError::Step::Leer);
            if (indicator == SQL_NULL_DATA)
                return false;
            const qsizetype got = piece(chunk, indicator, kChunk - 1);
            value.append(reinterpret_cast<const char16_t *>(chunk), size_t(got));
            if (g == SQL_SUCCESS)
                return true;
        }
    };

    if (anyLong && !getBound) {
        for (;;) {
            const SQLRETURN rc = SQLFetch(stmt);
            if (rc == SQL_NO_DATA)
                return;
            if (!SQL_SUCCEEDED(rc))
                throw diagnostics(SQL_HANDLE_STMT, stmt, QStringLiteral("Error de ODBC"), DbError::Step::Leer);
            for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(count); ++c) {
                if (wholeValue(c, false))
                    writer.add(store, reinterpret_cast<const SQLWCHAR *>(value.data()), qsizetype(value.size()));
                else
                    store.addNull();
            }
            store.endRow();
            sink.rowsAdded();
            if (cancel.requested)
                return;
        }
    }

    const qsizetype blockRows = std::min(kRowsetBytes / std::max<qsizetype>(rowBytes, 1),
                                         kRowsetReservedBytes / std::max<qsizetype>(rowReservedBytes, 1));
    SQLULEN rowset = blocks ? std::clamp<SQLULEN>(SQLULEN(blockRows), 1, kMaxRowset) : 1;
    if (!SQL_SUCCEEDED(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0))
        || !SQL_SUCCEEDED(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rowset), 0)))
        rowset = 1;
    SQLULEN fetched = 0;
    std::vector<SQLUSMALLINT> statuses(rowset);
    SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_STATUS_PTR, statuses.data(), 0);
    for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(count); ++c) {
        Column &column = columns[size_t(c - 1)];
        // Room bound whole is left as the allocator gives it: a value is read only as far as
        // its length, and zeroing would touch every reserved page.
        const size_t bytes = size_t(column.widthBytes) * rowset;
        column.buffer.reset(column.whole ? new char[bytes] : new char[bytes]());
        column.indicators.assign(rowset, 0);
        if (!SQL_SUCCEEDED(SQLBindCol(stmt, c, narrow ? SQL_C_CHAR : SQL_C_WCHAR, column.buffer.get(),
                                      column.widthBytes, column.indicators.data())))
            throw diagnostics(SQL_HANDLE_STMT, stmt, QStringLiteral("Error de ODBC"), DbError::Step::Leer);
    }
    for (;;) {
        fetched = 0;
        std::fill(statuses.begin(), statuses.end(), SQLUSMALLINT(SQL_ROW_NOROW));
        const SQLRETURN rc = SQLFetch(stmt);
        if (rc == SQL_NO_DATA)
            return;
        // A failing block keeps the rows the driver says it fetched before the failure.
        const bool failed = !SQL_SUCCEEDED(rc);
        const SQLULEN rows = std::min<SQLULEN>(fetched, rowset);
        for (SQLULEN r = 0; r < rows; ++r) {
            if (statuses[r] == SQL_ROW_ERROR
                || (failed && statuses[r] != SQL_ROW_SUCCESS && statuses[r] != SQL_ROW_SUCCESS_WITH_INFO))
                break;
            if (statuses[r] == SQL_ROW_NOROW)
                continue;
            bool positioned = rowset == 1;
            SQLUSMALLINT c = 0;
            for (const Column &column : columns) {
                ++c;
                const SQLLEN indicator = column.indicators[r];
                if (indicator == SQL_NULL_DATA) {
                    store.addNull();
                    continue;
                }
                const char *bytes = column.buffer.get() + size_t(r) * size_t(column.widthBytes);
                // In bytes: a division by the unit, on every cell, showed in the profile.
                const bool cut = indicator == SQL_NO_TOTAL || indicator >= column.widthBytes;
                if (!cut && narrow) {
                    const qsizetype length = indicator >= 0 ? qsizetype(indicator) : qsizetype(qstrnlen(bytes, size_t(column.widthBytes)));
                    writer.addNarrow(store, QByteArrayView(bytes, length));
                    continue;
                }
                if (!cut) {
                    const auto *text = reinterpret_cast<const SQLWCHAR *>(bytes);
                    writer.add(store, text, piece(text, indicator, column.widthChars - 1));
                    continue;
                }
                // A value longer than its piece: the whole of it, read on its row.
                if (!positioned) {
                    if (!SQL_SUCCEEDED(SQLSetPos(stmt, SQLSETPOSIROW(r + 1), SQL_POSITION, SQL_LOCK_NO_CHANGE)))
                        throw diagnostics(SQL_HANDLE_STMT, stmt, QStringLiteral("Error de ODBC"), DbError::Step::Leer);
                    positioned = true;
                }
                if (wholeValue(c, true))
                    writer.add(store, reinterpret_cast<const SQLWCHAR *>(value.data()), qsizetype(value.size()));
                else
                    store.addNull();
            }
            store.endRow();
            sink.rowsAdded();
        }
        if (failed)
            throw diagnostics(SQL_HANDLE_STMT, stmt, QStringLiteral("Error de ODBC"), DbError::Step::Leer);
        for (SQLULEN r = 0; r < rows; ++r) {
            if (statuses[r] == SQL_ROW_ERROR)
                throw diagnostics(SQL_HANDLE_STMT, stmt, QStringLiteral("Error de ODBC"), DbError::Step::Leer);
        }
        if (cancel.requested)
            return;
    }
}
