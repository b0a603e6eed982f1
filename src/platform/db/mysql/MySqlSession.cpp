/*
 * Runs SQL over one MariaDB/MySQL connection and streams its results into a sink. open() connects
 * and publishes the thread id and the socket; execute(), executeEdit() and runAndDrain() each send
 * one request and leave the reading to readResults(), which must reach the last result before the
 * next request can go. While a request blocks its thread, cancel(), kill() and checkLink() work by
 * thread id over a second connection made with the same connect(), and abortLink() cuts the
 * socket. For that reason the thread id is atomic and the socket is kept under m_socketLock. A
 * request that fails throws a DbError with the code, the SQLSTATE and the step.
 */
#include "MySqlSession.h"

#include "TlsProbe.h"
#include "platform/db/RowStore.h"
#include "platform/ssh/SshTunnel.h"

#include <QFile>
#include <QScopeGuard>

#include <mysql.h>
#include <errmsg.h>
#include <mysqld_error.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <mutex>

namespace {

// Character set number of columns that hold bytes; fieldOf() uses it to tell BLOB from TEXT and
// BINARY from CHAR.
constexpr unsigned kBinaryCharset = 63;

// connect() may run on the session's thread and on a cancelling one at once, and the library's
// initialisation must not run twice in parallel; call_once also makes a second caller wait for the
// first to end.
void initLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { mysql_library_init(0, nullptr, nullptr); });
}

// Copies the error the handle holds now, so it has to run before mysql_close() or another request
// on the same handle replaces it.
DbError errorOf(MYSQL *mysql, DbError::Step step)
{
    const int code = int(mysql_errno(mysql));
    return DbError(QStringLiteral("SQL Error: ") + QString::fromUtf8(mysql_error(mysql)), DbError::mysqlCategory(code),
                   code, QString::fromLatin1(mysql_sqlstate(mysql)), step);
}

// A dead host is found within about 45 s while a request waits on it: probes after 15 s
// of silence, every 5 s, and a send that stays unanswered as long fails.
void keepAlive(int socket)
{
    // 15 s of silence and then 6 unanswered probes 5 s apart give 15 + 6 × 5 = 45 s, the same
    // limit as userTimeoutMs.
    const int on = 1, idle = 15, interval = 5, count = 6;
    const unsigned userTimeoutMs = 45000;
    // The results are not looked at: a Unix socket refuses the TCP options, and the link works
    // without them.
    setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    setsockopt(socket, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    setsockopt(socket, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    setsockopt(socket, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
    // Keep-alive probes only go out on an idle link; this limit covers data that was sent and
    // never acknowledged.
    setsockopt(socket, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeoutMs, sizeof userTimeoutMs);
}

// What protects an open link: the TLS the library negotiated, and how the server was trusted.
LinkSecurity linkSecurityOf(MYSQL *mysql, const MySqlSettings &settings)
{
    LinkSecurity link;
    if (settings.tunnel)
        link.tunnel = settings.tunnel->settings().host;
    // A null cipher means the link is not encrypted, and the code goes on to tell a local socket
    // from a clear link.
    if (const char *cipher = mysql_get_ssl_cipher(mysql)) {
        link.kind = LinkSecurity::Kind::Cifrado;
        link.cipher = QString::fromLatin1(cipher);
        const char *version = nullptr;
        if (mariadb_get_infov(mysql, MARIADB_CONNECTION_TLS_VERSION, &version) == 0 && version)
            link.protocol = QString::fromLatin1(version);
        my_bool verified = 0;
        mysql_get_optionv(mysql, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &verified);
        // For VerifyServer and Pinned the mode alone gives the text; for the other modes it
        // follows the verify option read back from the handle.
        switch (settings.tls.mode) {
        case TlsMode::VerifyServer:
            link.trust = QStringLiteral("certificado verificado");
            break;
        case TlsMode::Pinned:
            link.trust = QStringLiteral("huella comprobada");
            break;
        default:
            link.trust = verified ? QStringLiteral("certificado verificado") : QStringLiteral("servidor sin verificar");
            break;
        }
        return link;
    }
    // The family of our own end of the socket tells a Unix socket from TCP.
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    const bool unixSocket = getsockname(int(mysql_get_socket(mysql)), reinterpret_cast<sockaddr *>(&address), &length) == 0
                            && address.ss_family == AF_UNIX;
    // A tunnel's near end is a Unix socket too, but its data leaves this machine, so it does not
    // count as local.
    if (unixSocket && !settings.tunnel) {
        link.kind = LinkSecurity::Kind::Local;
        return link;
    }
    link.kind = LinkSecurity::Kind::SinCifrar;
    // Reached only without a cipher: any mode but Off means TLS was wanted or accepted and the
    // link came up without it.
    link.tlsRefused = settings.tls.mode != TlsMode::Off;
    return link;
}

// Milliseconds since data last arrived on a TCP socket; -1 when it cannot tell.
qint64 silenceMs(int socket)
{
    // On a Unix socket the TCP_INFO call fails and gives -1, which sends checkLink() on to ask the
    // server.
    tcp_info info{};
    socklen_t length = sizeof info;
    if (getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &length) != 0)
        return -1;
    return qint64(info.tcpi_last_data_recv);
}

// Turns the library's column description into a Field. Types without a case here, such as TIME,
// and CHAR or VARCHAR columns of text keep the kind a new Field starts with.
Field fieldOf(const MYSQL_FIELD &f)
{
    Field field;
    field.name = QString::fromUtf8(f.name, f.name_length);
    // An expression has no column of its own; a column of a view names the view.
    if (f.org_name_length > 0 && f.org_table_length > 0) {
        field.baseSchema = QString::fromUtf8(f.db, f.db_length);
        field.baseTable = QString::fromUtf8(f.org_table, f.org_table_length);
        field.baseColumn = QString::fromUtf8(f.org_name, f.org_name_length);
    }
    field.autoIncrement = (f.flags & AUTO_INCREMENT_FLAG) != 0;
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
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_VARCHAR:
        // BINARY and VARBINARY: bytes, not text.
        if (f.charsetnr == kBinaryCharset && (f.flags & BINARY_FLAG))
            field.kind = FieldKind::Binary;
        break;
    // Both arrive as raw bytes, not as digits or readable text: a BIT(1) that is set comes as the
    // single byte 0x01.
    case MYSQL_TYPE_BIT:
    case MYSQL_TYPE_GEOMETRY:
        field.kind = FieldKind::Binary;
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
    // Also runs when the sink throws halfway through a result, so the remaining rows are still
    // taken off the link.
    ~ResultGuard() { mysql_free_result(result); }
};

} // namespace

MySqlSession::MySqlSession(MySqlSettings settings) : m_settings(std::move(settings)) {}

// close() does nothing on a session already closed, so closing by hand first is fine.
MySqlSession::~MySqlSession()
{
    close();
}

DbError MySqlSession::lastError(DbError::Step step) const
{
    return errorOf(m_mysql, step);
}

// Looks at the server's certificate over a separate probe, before the real link sends a password,
// checks it as the mode asks and gives back its SHA-1 for connect() to pin. The result is kept in
// m_pin beyond close(), so a later open() and the side connections skip the probe.
QByteArray MySqlSession::pin(const QString &socket, int timeoutSeconds) const
{
    {
        // Held only for the look at m_pin and again to store it, never during the probe, so
        // abortLink() does not wait on the network.
        const std::lock_guard lock(m_socketLock);
        if (!m_pin.isEmpty())
            return m_pin;
    }
    const TlsSettings &tls = m_settings.tls;
    TlsProbe::Target target;
    target.socket = socket;
    // The probe needs a definite host and port, so an empty host becomes localhost and port 0
    // becomes 3306.
    target.host = m_settings.hostName.isEmpty() ? QStringLiteral("localhost") : m_settings.hostName;
    target.port = m_settings.port > 0 ? m_settings.port : 3306;
    TlsProbe::Verification verification;
    const bool verify = tls.mode == TlsMode::VerifyServer;
    if (verify) {
        // The name checked is the server's own even through a tunnel, where the link itself ends
        // at a local socket.
        verification.name = target.host;
        const OptionFileTls files = MySqlTls::optionFileTls();
        // The authority file from the settings wins, then the one from the option files, then
        // their directory; with none of them the list stays empty.
        const QString authorities = !tls.caFile.isEmpty() ? tls.caFile : files.caFile;
        if (!authorities.isEmpty())
            verification.authorities = QSslCertificate::fromPath(authorities);
        else if (!files.caPath.isEmpty())
            verification.authorities = QSslCertificate::fromPath(files.caPath + QStringLiteral("/*"), QSsl::Pem,
                                                                  QSslCertificate::PatternSyntax::Wildcard);
        // A file that was named but yields no certificate stops here with its own message, instead
        // of showing up later as a certificate that does not verify.
        if (!authorities.isEmpty() && verification.authorities.isEmpty())
            throw DbError(QStringLiteral("al cargar las autoridades de certificación: «%1» no tiene ningún certificado")
                              .arg(authorities),
                          DbError::Category::Otro, 0, {}, DbError::Step::Cifrar);
    }
    const TlsProbe::Result found = TlsProbe::fetch(target, timeoutSeconds, verify ? &verification : nullptr);
    if (verify && !found.errors.isEmpty())
        throw DbError(QStringLiteral("al verificar el certificado del servidor: ")
                          + TlsProbe::reason(found.errors, verification.name),
                      DbError::Category::Otro, 0, {}, DbError::Step::Cifrar);
    if (tls.mode == TlsMode::Pinned) {
        // Both fingerprints go through the same normalisation before they are compared; the
        // message shows the one the server presented, so the user can compare it.
        const QString presented = TlsProbe::sha256(found.certificate);
        if (TlsProbe::normalized(presented) != TlsProbe::normalized(tls.fingerprint))
            throw DbError(QStringLiteral("al verificar el certificado del servidor: la huella no coincide "
                                         "(el servidor presenta %1)")
                              .arg(presented),
                          DbError::Category::Otro, 0, {}, DbError::Step::Cifrar);
    }
    // Reached only once the mode's check has passed. A throw above leaves m_pin empty, and the
    // next connection probes again.
    const QByteArray sha1 = TlsProbe::sha1Hex(found.certificate);
    const std::lock_guard lock(m_socketLock);
    m_pin = sha1;
    return sha1;
}

// Gives a connected handle that the caller owns and must close. open() uses it for the session,
// runOnSide() and checkLink() for their short connections, perhaps on another thread; so it
// changes no member except m_pin, through pin().
MYSQL *MySqlSession::connect(int timeoutSeconds) const
{
    // Every generation the login dialog offers runs on the installed client library.
    if (!m_settings.protocol.startsWith(QStringLiteral("mysql-")))
        throw DbError(QStringLiteral("Requested database driver was not found"));
    initLibrary();
    if (m_settings.readOptionFiles || m_settings.tls.mode != TlsMode::Off)
        MySqlTls::checkFiles(m_settings.tls);
    // Through a tunnel, the server is the tunnel's socket on this machine.
    const QString socket = m_settings.tunnel ? m_settings.tunnel->socketPath() : QString();
    const bool probe = MySqlTls::needsProbe(m_settings.tls, !socket.isEmpty());
    // Comes before mysql_init(), so a certificate refused by pin() leaves no handle to free.
    const QByteArray certificate = probe ? pin(socket, timeoutSeconds) : QByteArray();

    MYSQL *mysql = mysql_init(nullptr);
    if (!mysql)
        throw DbError(QStringLiteral("SQL Error: out of memory"));
    // Statements and names go out through toUtf8() and messages come back through fromUtf8(), so
    // the session has to speak UTF-8.
    mysql_optionsv(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    // The time-out covers the server's first answer too, not only the TCP connect.
    const unsigned connectTimeout = unsigned(std::max(1, timeoutSeconds));
    const unsigned writeTimeout = 45;
    mysql_optionsv(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
    mysql_optionsv(mysql, MYSQL_OPT_WRITE_TIMEOUT, &writeTimeout);
    if (m_settings.readOptionFiles)
        MySqlTls::readOptionFiles(mysql);
    MySqlTls::apply(mysql, m_settings.tls, certificate, socket.isEmpty());
    // What was left empty comes from the option files, or the library's defaults.
    const auto orNull = [](const QByteArray &b) { return b.isEmpty() ? nullptr : b.constData(); };
    // With the host "localhost" the library connects to the Unix socket path instead of using TCP;
    // the typed host name belongs to the far end of the tunnel.
    const QByteArray host = socket.isEmpty() ? m_settings.hostName.toUtf8() : QByteArrayLiteral("localhost");
    const QByteArray user = m_settings.user.toUtf8();
    const QByteArray password = m_settings.password.toUtf8();
    const QByteArray database = m_settings.database.toUtf8();
    const QByteArray socketPath = QFile::encodeName(socket);
    // The flags allow several statements in one request, accept the several results a CALL may
    // give, and make an UPDATE count the rows it matched: one matching row set to the value it
    // already had counts 1, not 0.
    if (!mysql_real_connect(mysql, orNull(host), orNull(user), orNull(password), orNull(database),
                            socket.isEmpty() ? static_cast<unsigned>(m_settings.port) : 0u, orNull(socketPath),
                            CLIENT_MULTI_STATEMENTS | CLIENT_MULTI_RESULTS | CLIENT_FOUND_ROWS)) {
        DbError error = MySqlTls::failure(errorOf(mysql, DbError::Step::Conectar), m_settings.hostName);
        // Taken, but never answered within the time-out: said so before the client's text.
        if (error.nativeCode() == CR_SERVER_LOST)
            error = DbError(QStringLiteral("SQL Error: El servidor no respondió en %1 s (%2)")
                                .arg(connectTimeout)
                                .arg(QString::fromUtf8(mysql_error(mysql))),
                            error.category(), error.nativeCode(), error.sqlState(), error.step());
        // A handle from mysql_init() needs closing even when the connection failed; its error text
        // was copied above, because closing frees it.
        mysql_close(mysql);
        throw error;
    }
    // A server can be set up to start its sessions with auto-commit off; here a statement outside
    // a transaction commits on its own.
    mysql_autocommit(mysql, 1);
    keepAlive(int(mysql_get_socket(mysql)));
    return mysql;
}

// Does nothing when already open. The members that mark the session as open are set only after
// connect() has returned, so a failure leaves it closed.
void MySqlSession::open()
{
    if (m_mysql)
        return;
    MYSQL *mysql = connect(m_settings.timeouts.connectSeconds);
    // What one request may carry, for scripts that send statements together.
    static const char kPacket[] = "SELECT @@max_allowed_packet";
    // When the question fails or gives NULL, the session opens all the same and m_maxPacket keeps
    // its earlier value, 1 MiB at first. The length leaves out the text's closing NUL.
    if (mysql_real_query(mysql, kPacket, sizeof kPacket - 1) == 0) {
        if (MYSQL_RES *result = mysql_store_result(mysql)) {
            if (MYSQL_ROW row = mysql_fetch_row(result); row && row[0])
                m_maxPacket = QByteArray(row[0]).toLongLong();
            mysql_free_result(result);
        }
    }
    m_link = linkSecurityOf(mysql, m_settings);
    m_mysql = mysql;
    // From here on a cancel() from another thread finds a session to act on.
    m_threadId = mysql_thread_id(m_mysql);
    m_lastUse = std::chrono::steady_clock::now();
    const std::lock_guard lock(m_socketLock);
    m_socket = int(mysql_get_socket(m_mysql));
}

void MySqlSession::close()
{
    if (!m_mysql)
        return;
    // The thread id and the socket are withdrawn before mysql_close(). Once the descriptor is
    // closed the system may give its number to another file or connection, and a late abortLink()
    // would shut that one down.
    m_threadId = 0;
    {
        const std::lock_guard lock(m_socketLock);
        m_socket = -1;
    }
    mysql_close(m_mysql);
    m_mysql = nullptr;
}

// Goes from cheap to dear: handle, socket, a poll that does not wait, and a round trip only after
// a long pause. On false the handle stays in place, so close() must come before open(), which
// returns at once while m_mysql is set.
bool MySqlSession::alive()
{
    if (!m_mysql)
        return false;
    // A link the client library found broken has no socket left.
    const int socket = int(mysql_get_socket(m_mysql));
    if (socket < 0)
        return false;
    // Nothing is due from the server between requests: anything to read means it
    // closed the session (a restart, its idle time-out, a KILL).
    pollfd p{socket, POLLIN | POLLRDHUP, 0};
    // The time-out of 0 makes this a look, not a wait. A hang-up or socket error counts too, since
    // poll() reports those unasked.
    if (poll(&p, 1, 0) > 0)
        return false;
    // After a long pause, a link that died quietly (a sleeping laptop, a router that
    // forgot the session) shows only by asking.
    const auto idle = std::chrono::steady_clock::now() - m_lastUse;
    // With the limit at 30 s, a pause of 10 s costs nothing and one of 31 s costs a ping.
    if (idle > std::chrono::seconds(kIdleCheckSeconds) && mysql_ping(m_mysql) != 0)
        return false;
    return true;
}

// The session's own connection is busy with the very statement to be stopped, so the order travels
// on a new one, closed again at once.
void MySqlSession::runOnSide(const QByteArray &statement) const
{
    MYSQL *side = connect(m_settings.timeouts.cancelConnectSeconds);
    const int failed = mysql_real_query(side, statement.constData(), statement.size());
    // Taken whether or not the statement failed, because mysql_close() frees the message; it is
    // thrown only on failure.
    const DbError error = errorOf(side, DbError::Step::Enviar);
    mysql_close(side);
    if (failed)
        throw error;
}

// True means the stop reached the server or there was nothing to stop; false means the server
// could not be told.
bool MySqlSession::cancel()
{
    // Read once, because close() may zero it meanwhile. Zero means no open session, which counts
    // as stopped here but as a failure in kill().
    const unsigned long id = m_threadId;
    if (id == 0)
        return true;
    if (m_several)
        return kill();
    try {
        runOnSide("KILL QUERY " + QByteArray::number(qulonglong(id)));
        return true;
    } catch (const DbError &e) {
        // The statement had already ended: the stop reached the server all the same.
        return e.nativeCode() == ER_NO_SUCH_THREAD;
    }
}

// Unlike cancel(), an id the server no longer knows also gives false.
bool MySqlSession::kill()
{
    const unsigned long id = m_threadId;
    if (id == 0)
        return false;
    try {
        runOnSide("KILL " + QByteArray::number(qulonglong(id)));
        return true;
    } catch (const DbError &) {
        return false;
    }
}

LinkCheck MySqlSession::checkLink()
{
    const unsigned long id = m_threadId;
    {
        const std::lock_guard lock(m_socketLock);
        if (m_socket < 0 || id == 0)
            return LinkCheck::Flowing;
        // -1, as on a Unix socket or a tunnel, cannot vouch for the link and falls through to the
        // question below. On TCP, with the limit at 20 s, 19,999 ms still counts as flowing and
        // 20,000 ms does not. The lock ends with this block, since connecting may take seconds and
        // abortLink() needs it.
        const qint64 silence = silenceMs(m_socket);
        if (silence >= 0 && silence < kSilenceSeconds * 1000)
            return LinkCheck::Flowing;
    }
    // Long silence is normal while a statement works; the server tells whether it still
    // runs this session's request.
    MYSQL *side = nullptr;
    try {
        side = connect(m_settings.timeouts.cancelConnectSeconds);
    } catch (const DbError &) {
        return LinkCheck::NoAnswer;
    }
    // The process list has a row for as long as the server keeps the session. Both connections log
    // in as the same user, and a user sees their own sessions without extra rights.
    const QByteArray ask = "SELECT 1 FROM information_schema.PROCESSLIST WHERE ID = " + QByteArray::number(qulonglong(id));
    // Stays like this when the question itself fails, so Gone is said only when the server
    // answered with no row.
    LinkCheck state = LinkCheck::NoAnswer;
    if (mysql_real_query(side, ask.constData(), ask.size()) == 0) {
        if (MYSQL_RES *result = mysql_store_result(side)) {
            state = mysql_num_rows(result) > 0 ? LinkCheck::Answering : LinkCheck::Gone;
            mysql_free_result(result);
        }
    }
    mysql_close(side);
    return state;
}

// Shuts the socket down without closing it: a thread blocked on it wakes with an error, while the
// descriptor stays the library's to close. The lock keeps close() from releasing it in between.
void MySqlSession::abortLink()
{
    const std::lock_guard lock(m_socketLock);
    if (m_socket >= 0)
        shutdown(m_socket, SHUT_RDWR);
}

// Sends the text as one request. The first result with columns goes to the sink; the number
// returned adds the affected rows of the other statements and the row counts of results that were
// dropped.
qint64 MySqlSession::execute(const QString &sql, ResultSink *sink, const CancelFlag &cancel)
{
    if (!m_mysql)
        throw DbError(QStringLiteral("SQL Error: not connected"));
    m_lastUse = std::chrono::steady_clock::now();
    const QByteArray bytes = sql.toUtf8();
    if (mysql_real_query(m_mysql, bytes.constData(), bytes.size()) != 0)
        throw lastError(DbError::mysqlRequestStep(int(mysql_errno(m_mysql))));
    qint64 affected = 0;
    readResults(sink, cancel, affected, nullptr);
    // Stamped again at the end, so the time a long statement took does not count as idle in
    // alive().
    m_lastUse = std::chrono::steady_clock::now();
    return affected;
}

std::optional<QByteArray> MySqlSession::literal(QByteArrayView bytes, bool binary)
{
    if (!m_mysql)
        throw DbError(QStringLiteral("SQL Error: not connected"));
    if (binary) {
        // Bytes for a binary column stay bytes whatever the connection's character set.
        if (bytes.isEmpty())
            return QByteArrayLiteral("X''");
        // Room for X, the opening quote, two digits a byte and the NUL the library writes. For the
        // bytes 0x41 0x42 that is 7: n is 4, the resize to 6 drops the NUL, and the closing quote
        // makes X'4142'.
        QByteArray hex(bytes.size() * 2 + 3, Qt::Uninitialized);
        hex[0] = 'X';
        hex[1] = '\'';
        const unsigned long n = mysql_hex_string(hex.data() + 2, bytes.data(), static_cast<unsigned long>(bytes.size()));
        hex.resize(qsizetype(n) + 2);
        hex.append('\'');
        return hex;
    }
    // The library escapes for the session's character set and its SQL mode (a server
    // with NO_BACKSLASH_ESCAPES only doubles quotes).
    QByteArray text(bytes.size() * 2 + 3, Qt::Uninitialized);
    // Escaping at most doubles the text, so 2 × size + 3 holds the opening quote, the text and the
    // library's NUL. For a'b with backslash escapes n is 4, the resize keeps 5 bytes, and the
    // closing quote gives 'a\'b'.
    text[0] = '\'';
    const unsigned long n =
        mysql_real_escape_string(m_mysql, text.data() + 1, bytes.data(), static_cast<unsigned long>(bytes.size()));
    text.resize(qsizetype(n) + 1);
    text.append('\'');
    return text;
}

// START TRANSACTION suspends auto-commit until the COMMIT or ROLLBACK, after which statements
// commit on their own again.
void MySqlSession::beginTransaction()
{
    executeEdit(EditStatement{QByteArrayLiteral("START TRANSACTION"), {}}, nullptr);
}

void MySqlSession::commit()
{
    executeEdit(EditStatement{QByteArrayLiteral("COMMIT"), {}}, nullptr);
}

// On a closed session there is nothing to undo, as the server rolls back an open transaction when
// its session ends; beginTransaction() and commit() throw there instead.
void MySqlSession::rollback()
{
    if (m_mysql)
        executeEdit(EditStatement{QByteArrayLiteral("ROLLBACK"), {}}, nullptr);
}

// Sends bytes as they are, with no conversion, after checking their size. The 1 added is the
// command byte that travels ahead of the statement: with a limit of 1,048,576, a statement of
// 1,048,575 bytes goes out and one of 1,048,576 is refused, with the session still usable.
qint64 MySqlSession::executeEdit(const EditStatement &statement, ResultSink *sink)
{
    if (!m_mysql)
        throw DbError(QStringLiteral("SQL Error: not connected"));
    // The server would drop the session for a larger one; it is refused before it goes,
    // in the server's words.
    if (qint64(statement.sql.size()) + 1 > m_maxPacket)
        throw DbError(QStringLiteral("SQL Error: Got a packet bigger than 'max_allowed_packet' bytes "
                                     "(la sentencia ocupa %1 bytes y el servidor admite %2)")
                          .arg(statement.sql.size())
                          .arg(m_maxPacket),
                      DbError::Category::Otro, ER_NET_PACKET_TOO_LARGE, QStringLiteral("08S01"), DbError::Step::Enviar);
    m_lastUse = std::chrono::steady_clock::now();
    if (mysql_real_query(m_mysql, statement.sql.constData(), static_cast<unsigned long>(statement.sql.size())) != 0)
        throw lastError(DbError::mysqlRequestStep(int(mysql_errno(m_mysql))));
    // Never requested, so the reading does not stop early; a KILL QUERY from cancel() still
    // arrives as an error from the server.
    const CancelFlag none;
    qint64 affected = 0;
    readResults(sink, none, affected, nullptr);
    m_lastUse = std::chrono::steady_clock::now();
    return affected;
}

// Speaks of the last statement only, so it must be asked right after the insert and before the
// COMMIT, which resets it. Zero means no id was generated and gives an empty array.
QByteArray MySqlSession::lastInsertId()
{
    const my_ulonglong id = m_mysql ? mysql_insert_id(m_mysql) : 0;
    return id ? QByteArray::number(qulonglong(id)) : QByteArray();
}

void MySqlSession::runAndDrain(const char *sql, qsizetype length, const CancelFlag &cancel, qint64 &resultsDone,
                               const std::function<void()> &afterResult, bool several)
{
    // Cleared before anything can throw, so after a failure it never shows the count of an earlier
    // request.
    resultsDone = 0;
    if (!m_mysql)
        throw DbError(QStringLiteral("SQL Error: not connected"));
    // Must be set before the cancel flag is read below; the other way round, a stop landing
    // between the two would send a KILL QUERY that finds nothing running.
    m_several = several;
    // Resets the mark on every way out, throws included; left set, the next stop of a single
    // statement would end the whole session.
    const auto alone = qScopeGuard([this] { m_several = false; });
    // A stop that came before this request found nothing running on the server, and its
    // KILL QUERY was lost: the request is not sent. One that comes from now on sees
    // m_several and ends the session.
    if (cancel.requested)
        throw DbError(QStringLiteral("Sentencia cancelada"), DbError::Category::Cancelada);
    m_lastUse = std::chrono::steady_clock::now();
    if (mysql_real_query(m_mysql, sql, static_cast<unsigned long>(length)) != 0)
        throw lastError(DbError::mysqlRequestStep(int(mysql_errno(m_mysql))));
    qint64 affected = 0;
    // If the second of three statements fails, this throws with resultsDone at 1: the first has
    // taken effect and the third never ran.
    readResults(nullptr, cancel, affected, &resultsDone, afterResult);
    m_lastUse = std::chrono::steady_clock::now();
}

void MySqlSession::readResults(ResultSink *sink, const CancelFlag &cancel, qint64 &affected, qint64 *resultsDone,
                               const std::function<void()> &afterResult)
{
    // Every result of the request is consumed, so the session takes the next one.
    bool kept = false;
    for (;;) {
        // No columns means a statement such as an UPDATE, which has a count but no rows to read.
        if (mysql_field_count(m_mysql) > 0) {
            // Rows are taken as they arrive instead of being held in memory first, so nothing else
            // can be sent on this connection until they have all been read.
            MYSQL_RES *result = mysql_use_result(m_mysql);
            if (!result)
                throw lastError(DbError::Step::Leer);
            qint64 rows = 0;
            {
                // Lives in its own block, so the result is freed, and with it read to its end,
                // before mysql_next_result() asks for the following one.
                const ResultGuard guard{result};
                const unsigned columns = mysql_num_fields(result);
                if (sink && !kept) {
                    // Only the first result with columns reaches the sink; later ones are read and
                    // counted.
                    kept = true;
                    QVector<Field> fields;
                    const MYSQL_FIELD *described = mysql_fetch_fields(result);
                    for (unsigned i = 0; i < columns; ++i)
                        fields.append(fieldOf(described[i]));
                    // The row count is passed as -1 because it is unknown while rows are still
                    // arriving.
                    RowStore &store = sink->begin(fields, -1);
                    // A cancelled read stops taking rows; freeing the result drains what
                    // the server sent before the stop reached it.
                    while (MYSQL_ROW row = mysql_fetch_row(result)) {
                        // Cells may contain NUL bytes, so their size comes from here; the array is
                        // valid only for the current row.
                        const unsigned long *lengths = mysql_fetch_lengths(result);
                        for (unsigned i = 0; i < columns; ++i) {
                            // A null pointer is SQL NULL; an empty string has a pointer and length
                            // 0.
                            if (row[i])
                                store.addCell(row[i], qsizetype(lengths[i]));
                            else
                                store.addNull();
                        }
                        store.endRow();
                        sink->rowsAdded();
                        // Looked at after endRow(), so the store never ends on half a row. Relaxed
                        // order is enough, as seeing the flag late costs only a few more rows.
                        if (cancel.requested.load(std::memory_order_relaxed))
                            break;
                    }
                } else {
                    // Rows without a sink are dropped but counted: a SELECT of 3 rows adds 3 to
                    // affected. The cancel flag is not looked at here; a stop shows as the
                    // server's error.
                    while (mysql_fetch_row(result))
                        ++rows;
                    affected += rows;
                }
            }
            // mysql_fetch_row() gives null both at the end and on a failure; only the error code
            // tells a complete result from one cut short.
            if (mysql_errno(m_mysql) != 0)
                throw lastError(DbError::Step::Leer);
        } else {
            affected += qint64(mysql_affected_rows(m_mysql));
        }
        // Counted before afterResult runs, so the callback already sees this result in the number.
        if (resultsDone)
            ++*resultsDone;
        if (afterResult)
            afterResult();
        // 0 means another result is waiting, -1 that the request is finished, and a positive value
        // that the next statement failed; the server runs none of the statements after that one.
        const int status = mysql_next_result(m_mysql);
        if (status < 0)
            break;
        // The next statement of the request failed; a lost link shows here as reading.
        if (status > 0)
            throw lastError(mysql_errno(m_mysql) >= 2000 ? DbError::Step::Leer : DbError::Step::Enviar);
    }
}
