#include "OciConnection.h"

#include "OciLibrary.h"

using namespace oci;

OciConnection::~OciConnection()
{
    releaseOnDestruction();
    freeHandles();
}

DbError OciConnection::errorOf(OCIError *err, sword status)
{
    if (status == OCI_INVALID_HANDLE)
        return DbError(QStringLiteral("OCI_INVALID_HANDLE"));
    OraText buffer[3072] = {};
    sb4 code = 0;
    if (err && OciLibrary::functions().ErrorGet(err, 1, nullptr, &code, buffer, sizeof buffer, OCI_HTYPE_ERROR)
                   == OCI_SUCCESS)
        return DbError(QString::fromUtf8(reinterpret_cast<const char *>(buffer)).trimmed());
    return DbError(QStringLiteral("Error de OCI %1").arg(status));
}

void OciConnection::check(sword status) const
{
    if (status != OCI_SUCCESS && status != OCI_SUCCESS_WITH_INFO)
        throw errorOf(m_err, status);
}

void OciConnection::open()
{
    if (m_svc)
        return;
    const Functions &f = OciLibrary::functions();
    if (!m_env) {
        if (f.EnvNlsCreate(&m_env, OCI_THREADED, nullptr, nullptr, nullptr, nullptr, 0, nullptr, AL32UTF8, AL32UTF8)
                != OCI_SUCCESS
            || f.HandleAlloc(m_env, reinterpret_cast<void **>(&m_err), OCI_HTYPE_ERROR, 0, nullptr) != OCI_SUCCESS) {
            freeHandles();
            throw DbError(OciLibrary::missingClientMessage());
        }
    }
    const QByteArray user = userName.toUtf8();
    const QByteArray pwd = password.toUtf8();
    const QByteArray service = serverName.toUtf8();
    OCISvcCtx *svc = nullptr;
    const sword status = f.Logon2(m_env, m_err, &svc, reinterpret_cast<const OraText *>(user.constData()), ub4(user.size()),
                                  reinterpret_cast<const OraText *>(pwd.constData()), ub4(pwd.size()),
                                  reinterpret_cast<const OraText *>(service.constData()), ub4(service.size()), OCI_DEFAULT);
    if (status != OCI_SUCCESS && status != OCI_SUCCESS_WITH_INFO)
        throw errorOf(m_err, status);
    m_svc = svc;
}

void OciConnection::disconnectFromServer()
{
    OciLibrary::functions().Logoff(m_svc, m_err);
    m_svc = nullptr;
}

void OciConnection::freeHandles()
{
    if (m_env) {
        const Functions &f = OciLibrary::functions();
        if (m_err)
            f.HandleFree(m_err, OCI_HTYPE_ERROR);
        f.HandleFree(m_env, OCI_HTYPE_ENV);
    }
    m_err = nullptr;
    m_env = nullptr;
}
