/*
 * Makes blocking calls out of the keychain library's asynchronous jobs. Each operation builds one
 * job on the stack with the insecure fallback off and hands it to runJob(), which spins a local
 * event loop until the job finishes or a timer runs out. A refusal, a missing entry and a timeout
 * all reach the caller as the same false or nullopt.
 */
#include "CredentialStore.h"

#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace {

const QString kService = QStringLiteral("Tarvenix Administración Bases de Datos");
constexpr int kTimeoutMs = 15000;

// Runs a job to its end; a store that never answers counts as no store.
bool runJob(QKeychain::Job &job)
{
    // The job lives on the caller's stack and is still asked for its error and text after it
    // finishes, so it must not delete itself.
    job.setAutoDelete(false);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    bool done = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&done] { done = true; });
    job.start();
    // A job may finish inside start(), when quit() has no running loop to end; entering exec()
    // then would wait out the whole timeout.
    if (!done) {
        timer.start(kTimeoutMs);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return done && job.error() == QKeychain::NoError;
}

} // namespace

namespace CredentialStore {

bool write(const QString &key, const QString &secret)
{
    QKeychain::WritePasswordJob job(kService);
    job.setInsecureFallback(false);
    job.setKey(key);
    job.setTextData(secret);
    return runJob(job);
}

std::optional<QString> read(const QString &key)
{
    QKeychain::ReadPasswordJob job(kService);
    job.setInsecureFallback(false);
    job.setKey(key);
    if (!runJob(job))
        return std::nullopt;
    return job.textData();
}

bool remove(const QString &key)
{
    QKeychain::DeletePasswordJob job(kService);
    job.setInsecureFallback(false);
    job.setKey(key);
    return runJob(job);
}

} // namespace CredentialStore
