#pragma once

#include "MySqlTls.h"
#include "platform/db/LinkSecurity.h"
#include "platform/db/Session.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

struct st_mysql;
class SshTunnel;

struct MySqlSettings
{
    QString protocol;
    QString hostName;
    int port = 0;
    QString database;
    QString user;
    QString password;
    Timeouts timeouts;
    TlsSettings tls;
    // The user's option files (~/.my.cnf…) under what was typed.
    bool readOptionFiles = true;
    // The link goes through this tunnel's socket, when there is one.
    std::shared_ptr<SshTunnel> tunnel;
};

// A MariaDB/MySQL session through Connector/C: auto-commit on, utf8mb4,
// multi-statement requests allowed, results read as the server sends them.
//
// Nothing waits forever: connecting gives up after the connect time-out; TCP keep-alive
// and a user time-out on the socket find a dead host within about 45 s, and a send to
// one fails as soon; a request silent for long is checked from a second connection.
// There is no read time-out: a statement may run for hours.
class MySqlSession : public Session
{
public:
    explicit MySqlSession(MySqlSettings settings);
    ~MySqlSession() override;

    void open() override;
    void close() override;
    bool isOpen() const override { return m_mysql != nullptr; }
    bool alive() override;
    qint64 execute(const QString &sql, ResultSink *sink, const CancelFlag &cancel) override;
    // KILL QUERY over a second, short-lived connection with the same settings.
    bool cancel() override;
    // KILL: ends the request and the session, the way a multi-statement request that
    // missed its end after KILL QUERY is ended.
    bool kill() override;
    LinkCheck checkLink() override;
    void abortLink() override;
    std::optional<QByteArray> literal(QByteArrayView bytes, bool binary) override;
    void beginTransaction() override;
    void commit() override;
    void rollback() override;
    // Rows found, as the session counts them (CLIENT_FOUND_ROWS): a row set to the value
    // it had counts.
    qint64 executeEdit(const EditStatement &statement, ResultSink *sink) override;
    QByteArray lastInsertId() override;
    QString identifierQuote() const override { return QStringLiteral("`"); }
    LinkSecurity linkSecurity() const override { return m_link; }
    QString serverId() const override { return m_threadId ? QString::number(m_threadId) : QString(); }

    // The server's @@max_allowed_packet, read after connecting.
    qint64 maxPacket() const { return m_maxPacket; }
    // The message of the last failure on this session, at the step it happened.
    DbError lastError(DbError::Step step) const;
    // Sends one request and reads every result it gives, dropping rows: resultsDone
    // counts the results read, and afterResult hears of each. Throws the first failure.
    // several: the request holds more than one statement. KILL QUERY that lands between
    // two of them is lost and the next one runs, so a stop then ends the session
    // (KILL), and no statement after the stop runs.
    void runAndDrain(const char *sql, qsizetype length, const CancelFlag &cancel, qint64 &resultsDone,
                     const std::function<void()> &afterResult = {}, bool several = false);

    // Seconds without a statement after which the link is checked before the next.
    static constexpr int kIdleCheckSeconds = 30;
    // Silence on the socket before a request's link is looked at from outside.
    static constexpr int kSilenceSeconds = 20;

private:
    st_mysql *connect(int timeoutSeconds) const; // throws DbError
    // The SHA-1 of the certificate the link must present, when the mode looks first.
    QByteArray pin(const QString &socket, int timeoutSeconds) const;
    void readResults(ResultSink *sink, const CancelFlag &cancel, qint64 &affected, qint64 *resultsDone,
                     const std::function<void()> &afterResult = {});
    void runOnSide(const QByteArray &statement) const; // throws DbError

    const MySqlSettings m_settings;
    st_mysql *m_mysql = nullptr;
    std::atomic<unsigned long> m_threadId{0};
    qint64 m_maxPacket = 1024 * 1024;
    // A request of several statements is on its way (read by the guardian's cancel).
    std::atomic<bool> m_several{false};
    std::chrono::steady_clock::time_point m_lastUse;
    LinkSecurity m_link;
    mutable std::mutex m_socketLock; // guards m_socket and m_pin against uses from other threads
    int m_socket = -1;
    mutable QByteArray m_pin; // found once, then the side connections pin the same certificate
};
