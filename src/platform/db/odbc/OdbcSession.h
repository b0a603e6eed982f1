#pragma once

#include "platform/db/Session.h"

#include <QString>

#include <mutex>

// A session through the unixODBC driver manager: wide calls, auto-commit on,
// results read in blocks of rows into column-wise bound buffers.
class OdbcSession : public Session
{
public:
    OdbcSession(QString dsn, QString user, QString password);
    ~OdbcSession() override;

    void open() override;
    void close() override;
    bool isOpen() const override { return m_dbc != nullptr; }
    qint64 execute(const QString &sql, ResultSink *sink, const CancelFlag &cancel) override;
    // SQLCancel on the running statement.
    void cancel() override;

    // The driver's messages for a failed call on a handle.
    static DbError diagnostics(short handleType, void *handle, const QString &fallback);

private:
    void readResult(void *stmt, ResultSink &sink, const CancelFlag &cancel);
    static qint64 dropRows(void *stmt);

    const QString m_dsn;
    const QString m_user;
    const QString m_password;
    void *m_env = nullptr;
    void *m_dbc = nullptr;
    bool m_narrowUtf8 = false; // the driver's narrow text is UTF-8
    std::mutex m_statementLock; // guards m_statement against a cancel from another thread
    void *m_statement = nullptr;
};
