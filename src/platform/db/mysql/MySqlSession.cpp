#include "MySqlSession.h"

#include "platform/db/RowStore.h"

#include <mysql.h>
#include <mysqld_error.h>

#include <mutex>

namespace {

constexpr unsigned kBinaryCharset = 63;

void initLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { mysql_library_init(0, nullptr, nullptr); });
}

DbError errorOf(MYSQL *mysql)
{
    return DbError(QStringLiteral("SQL Error: ") + QString::fromUtf8(mysql_error(mysql)));
}

Field fieldOf(const MYSQL_FIELD &f)
{
    Field field;
    field.name = QString::fromUtf8(f.name, f.name_length);
    switch (f.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_YEAR:
        field.kind = FieldKind::Integer;
        break;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        field.kind = FieldKind::Decimal;
        break;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
        field.kind = FieldKind::Real;
        break;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
        field.kind = FieldKind::Date;
        break;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
        field.kind = FieldKind::DateTime;
        break;
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
        // Text columns are blobs with a character set; only those are memos.
        field.memo = f.charsetnr != kBinaryCharset;
        field.kind = field.memo ? FieldKind::Text : FieldKind::Binary;
        break;
    default:
        break;
    }
    return field;
}

// Frees a result, reading what the server still sends of it.
struct ResultGuard
{
    MYSQL_RES *result;
    ~ResultGuard() { mysql_free_result(result); }
};

} // namespace

MySqlSession::MySqlSession(MySqlSettings settings) : m_settings(std::move(settings)) {}

MySqlSession::~MySqlSession()
{
    close();
}

DbError MySqlSession::lastError() const
{
    return errorOf(m_mysql);
}

MYSQL *MySqlSession::connect() const
{
    // Every generation the login dialog offers runs on the installed client library.
    if (!m_settings.protocol.startsWith(QStringLiteral("mysql-")))
        throw DbError(QStringLiteral("Requested database driver was not found"));
    initLibrary();
    MYSQL *mysql = mysql_init(nullptr);
    if (!mysql)
        throw DbError(QStringLiteral("SQL Error: out of memory"));
    mysql_optionsv(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    const QByteArray host = m_settings.hostName.toUtf8();
    const QByteArray user = m_settings.user.toUtf8();
    const QByteArray password = m_settings.password.toUtf8();
    const QByteArray database = m_settings.database.toUtf8();
    if (!mysql_real_connect(mysql, host.isEmpty() ? nullptr : host.constData(), user.constData(), password.constData(),
                            database.isEmpty() ? nullptr : database.constData(), static_cast<unsigned>(m_settings.port),
                            nullptr, CLIENT_MULTI_STATEMENTS | CLIENT_MULTI_RESULTS)) {
        const DbError error = errorOf(mysql);
        mysql_close(mysql);
        throw error;
    }
    mysql_autocommit(mysql, 1);
    return mysql;
}

void MySqlSession::open()
{
    if (m_mysql)
        return;
    m_mysql = connect();
    m_threadId = mysql_thread_id(m_mysql);
}

void MySqlSession::close()
{
    if (!m_mysql)
        return;
    m_threadId = 0;
    mysql_close(m_mysql);
    m_mysql = nullptr;
}

void MySqlSession::cancel()
{
    const unsigned long id = m_threadId;
    if (id == 0)
        return;
    MYSQL *killer = connect();
    const QByteArray kill = "KILL QUERY " + QByteArray::number(qulonglong(id));
    mysql_real_query(killer, kill.constData(), kill.size());
    mysql_close(killer);
}

qint64 MySqlSession::execute(const QString &sql, ResultSink *sink, const CancelFlag &cancel)
{
    if (!m_mysql)
        throw DbError(QStringLiteral("SQL Error: not connected"));
    const QByteArray bytes = sql.toUtf8();
    if (mysql_real_query(m_mysql, bytes.constData(), bytes.size()) != 0)
        throw lastError();
    qint64 affected = 0;
    readResults(sink, cancel, affected, nullptr);
    return affected;
}

void MySqlSession::runAndDrain(const char *sql, qsizetype length, const CancelFlag &cancel, qint64 &resultsDone,
                               const std::function<void()> &afterResult)
{
    resultsDone = 0;
    if (!m_mysql)
        throw DbError(QStringLiteral("SQL Error: not connected"));
    if (mysql_real_query(m_mysql, sql, static_cast<unsigned long>(length)) != 0)
        throw lastError();
    qint64 affected = 0;
    readResults(nullptr, cancel, affected, &resultsDone, afterResult);
}

void MySqlSession::readResults(ResultSink *sink, const CancelFlag &cancel, qint64 &affected, qint64 *resultsDone,
                               const std::function<void()> &afterResult)
{
    // Every result of the request is consumed, so the session takes the next one.
    bool kept = false;
    for (;;) {
        if (mysql_field_count(m_mysql) > 0) {
            MYSQL_RES *result = mysql_use_result(m_mysql);
            if (!result)
                throw lastError();
            qint64 rows = 0;
            {
                const ResultGuard guard{result};
                const unsigned columns = mysql_num_fields(result);
                if (sink && !kept) {
                    kept = true;
                    QVector<Field> fields;
                    const MYSQL_FIELD *described = mysql_fetch_fields(result);
                    for (unsigned i = 0; i < columns; ++i)
                        fields.append(fieldOf(described[i]));
                    RowStore &store = sink->begin(fields, -1);
                    // A cancelled read stops taking rows; freeing the result drains what
                    // the server sent before the stop reached it.
                    while (MYSQL_ROW row = mysql_fetch_row(result)) {
                        const unsigned long *lengths = mysql_fetch_lengths(result);
                        for (unsigned i = 0; i < columns; ++i) {
                            if (row[i])
                                store.addCell(row[i], qsizetype(lengths[i]));
                            else
                                store.addNull();
                        }
                        store.endRow();
                        sink->rowsAdded();
                        if (cancel.requested.load(std::memory_order_relaxed))
                            break;
                    }
                } else {
                    while (mysql_fetch_row(result))
                        ++rows;
                    affected += rows;
                }
            }
            if (mysql_errno(m_mysql) != 0)
                throw lastError();
        } else {
            affected += qint64(mysql_affected_rows(m_mysql));
        }
        if (resultsDone)
            ++*resultsDone;
        if (afterResult)
            afterResult();
        const int status = mysql_next_result(m_mysql);
        if (status < 0)
            break;
        if (status > 0)
            throw lastError();
    }
}
