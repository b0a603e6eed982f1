#pragma once

#include "OciApi.h"
#include "platform/db/Connection.h"

// A session on an Oracle server through the Oracle Call Interface of the installed
// client, loaded at run time. Every statement commits on success.
class OciConnection : public Connection
{
    Q_OBJECT
public:
    using Connection::Connection;
    ~OciConnection() override;

    QString serverName; // the net service name
    QString userName;
    QString password;
    bool loginPrompt = false;

    void open() override;
    bool connected() const override { return m_svc != nullptr; }

    oci::OCIEnv *env() const { return m_env; }
    oci::OCIError *err() const { return m_err; }
    oci::OCISvcCtx *svc() const { return m_svc; }

    // Raises the server's error (ORA-nnnnn: ...) for a failed call.
    void check(oci::sword status) const;
    static DbError errorOf(oci::OCIError *err, oci::sword status);

protected:
    void disconnectFromServer() override;

private:
    void freeHandles();

    oci::OCIEnv *m_env = nullptr;
    oci::OCIError *m_err = nullptr;
    oci::OCISvcCtx *m_svc = nullptr;
};
