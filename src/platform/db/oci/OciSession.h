#pragma once

#include "OciApi.h"
#include "platform/db/Session.h"

#include <QString>

#include <mutex>

// A session on an Oracle server through the Oracle Call Interface of the installed
// client, loaded at run time. Every statement commits on success; rows come in arrays,
// LONG values in pieces.
class OciSession : public Session
{
public:
    OciSession(QString serverName, QString userName, QString password);
    ~OciSession() override;

    void open() override;
    void close() override;
    LinkSecurity linkSecurity() const override { return m_link; }
    QString serverId() const override { return m_serverId; }
    bool isOpen() const override { return m_svc != nullptr; }
    qint64 execute(const QString &sql, ResultSink *sink, const CancelFlag &cancel) override;
    // Values bound to ":1", ":2"…; between beginTransaction() and its end nothing commits
    // by itself.
    QByteArray marker(int n) const override { return ':' + QByteArray::number(n); }
    void beginTransaction() override;
    void commit() override;
    void rollback() override;
    qint64 executeEdit(const EditStatement &statement, ResultSink *sink) override;
    // OCIBreak on the session; afterCancel() resets it.
    bool cancel() override;
    void afterCancel() override;

    // Rows fetched per round trip when no LONG column is in the result.
    static constexpr int kArraySize = 256;

    static DbError errorOf(oci::OCIError *err, oci::sword status);

private:
    LinkSecurity m_link;
    QString m_serverId;
    struct Column;
    struct LongValue;
    void check(oci::sword status) const;
    qint64 run(const QByteArray &text, const std::vector<EditValue> *values, ResultSink *sink, const CancelFlag &cancel);
    void freeHandles();
    void releaseStatement();

    const QString m_serverName;
    const QString m_userName;
    const QString m_password;
    oci::OCIEnv *m_env = nullptr;
    oci::OCIError *m_err = nullptr;
    oci::OCIError *m_breakErr = nullptr; // for breaks from another thread
    std::mutex m_svcLock;                // guards m_svc against a break from another thread
    oci::OCISvcCtx *m_svc = nullptr;
    oci::OCIStmt *m_stmt = nullptr;
    bool m_inTransaction = false;
};
