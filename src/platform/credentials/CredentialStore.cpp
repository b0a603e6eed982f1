/*
 * Stores, fetches and deletes secrets through QtKeychain jobs. Each call builds a job for its key,
 * connects the finished signal and starts it; the answer arrives later through done. Nothing is
 * kept here between calls, and two calls on the same key are not put in order.
 */
#include "CredentialStore.h"

#include <QCoreApplication>
#include <QPointer>

#include <qt6keychain/keychain.h>

namespace {

// Entries are filed under this name together with their key, so changing it would leave stored
// secrets out of reach.
const QString kService = QStringLiteral("Tarvenix Administración Bases de Datos");

// Starts a job that deletes itself once the store has answered, however long that takes.
template <class Job>
Job *newJob(const QString &key)
{
    // The job comes back not yet started, so the caller can connect to it first. It owns itself
    // from then on: no caller may delete it or keep the pointer.
    auto *job = new Job(kService);
    job->setAutoDelete(true);
    // Without a usable store the job fails instead of saving the secret as plain text.
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

} // namespace

namespace CredentialStore {

void write(const QString &key, const QString &secret, QObject *context, std::function<void(bool, const QString &)> done)
{
    auto *job = newJob<QKeychain::WritePasswordJob>(key);
    job->setTextData(secret);
    // The context decides the thread of the callback and drops it when destroyed. A null context
    // becomes the application object, so the callback then runs on that object's thread.
    QObject::connect(job, &QKeychain::Job::finished, context ? context : QCoreApplication::instance(),
                     [done](QKeychain::Job *j) {
                         if (done)
                             done(j->error() == QKeychain::NoError, j->errorString());
                     });
    job->start();
}

void read(const QString &key, QObject *context, std::function<void(std::optional<QString>)> done)
{
    auto *job = newJob<QKeychain::ReadPasswordJob>(key);
    QObject::connect(job, &QKeychain::Job::finished, context ? context : QCoreApplication::instance(),
                     [done](QKeychain::Job *j) {
                         if (!done)
                             return;
                         // Any error gives nullopt, a missing entry as much as a locked store; an
                         // empty secret still arrives as a string.
                         if (j->error() != QKeychain::NoError)
                             done(std::nullopt);
                         else
                             done(static_cast<QKeychain::ReadPasswordJob *>(j)->textData());
                     });
    job->start();
}

void remove(const QString &key, QObject *context, std::function<void(bool)> done)
{
    auto *job = newJob<QKeychain::DeletePasswordJob>(key);
    QObject::connect(job, &QKeychain::Job::finished, context ? context : QCoreApplication::instance(),
                     [done](QKeychain::Job *j) {
                         if (done)
                             done(j->error() == QKeychain::NoError);
                     });
    job->start();
}

} // namespace CredentialStore
