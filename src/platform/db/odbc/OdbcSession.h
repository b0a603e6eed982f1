#pragma once

#include "platform/db/Session.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <mutex>

// A session through the unixODBC driver manager: wide calls, auto-commit on,
// results read in blocks of rows into column-wise bound buffers.
//
// Connecting gives up after the login time-out. A stop request is SQLCancel, except
// for drivers of the MySQL family, whose SQLCancel races inside the driver: those are
// stopped like the native kind, with KILL QUERY for the session's CONNECTION_ID()
// over a second, short connection.
class OdbcSession : public Session
{
public:
    OdbcSession(QString dsn, QString user, QString password, Timeouts timeouts = {});
    ~OdbcSession() override;

    void open() override;
    void close() override;
    bool isOpen() const override { return m_dbc != nullptr; }
    bool alive() override;
    qint64 execute(const QString &sql, ResultSink *sink, const CancelFlag &cancel) override;
    bool listCatalog(CatalogList what, ResultSink &sink, const CancelFlag &cancel, const QString &table = {},
                     const QString &catalog = {}, const QString &schema = {}) override;
    QString currentCatalog() override;
    // Whether the data source names schemas in statements.
    bool hasSchemas();
    bool cancel() override;
    bool kill() override;
    // Values bound to "?", auto-commit off between beginTransaction() and its end.
    void beginTransaction() override;
    void commit() override;
    void rollback() override;
    qint64 executeEdit(const EditStatement &statement, ResultSink *sink) override;
    QString identifierQuote() const override { return m_quote; }
    LinkSecurity linkSecurity() const override { return m_link; }
    // Known for servers of the MySQL family only.
    QString serverId() const override { return m_connectionId ? QString::number(m_connectionId) : QString(); }

    // What SQLDriverConnect is given: the data source, the login, and the keys its
    // driver needs that the data source does not set itself.
    QString connectionString(int timeoutSeconds) const;

    // The server is MySQL or MariaDB.
    bool mysqlFamily() const { return m_connectionId != 0; }

    // The driver's messages for a failed call on a handle, with the first record's
    // SQLSTATE and native code.
    static DbError diagnostics(short handleType, void *handle, const QString &fallback,
                               DbError::Step step = DbError::Step::Desconocido);

private:
    // A statement handle of the session's, freed when release goes, and known to a
    // cancel meanwhile.
    void *newStatement();
    void releaseStatement(void *stmt);
    void readResult(void *stmt, ResultSink &sink, const CancelFlag &cancel);
    static qint64 dropRows(void *stmt);
    void endTransaction(bool keep);
    // Opens a connection handle to the data source; throws DbError.
    void *connectHandle(void *env, int timeoutSeconds) const;
    void runOnSide(const QString &statement) const; // throws DbError

    const QString m_dsn;
    const QString m_user;
    const QString m_password;
    const Timeouts m_timeouts;
    void *m_env = nullptr;
    void *m_dbc = nullptr;
    bool m_narrowUtf8 = false; // the driver's narrow text is UTF-8
    unsigned m_getDataExtensions = 0; // what SQLGetData can do, as the driver says
    bool m_getDataInBlocks = false; // SQLGetData reads any row of a block it is placed on
    QString m_quote = QStringLiteral("\"");
    LinkSecurity m_link;
    std::atomic<qulonglong> m_connectionId{0};
    std::chrono::steady_clock::time_point m_lastUse;
    std::mutex m_statementLock; // guards m_statement against a cancel from another thread
    void *m_statement = nullptr;
};
