#pragma once

#include <QString>

#include <functional>
#include <optional>

class QObject;

// The desktop's credential store (Secret Service or KWallet). Nothing is ever kept in
// clear elsewhere when the store does not answer.
//
// Every call returns at once. The store may first ask the person at the desktop
// (unlock the keyring, choose a password for a new one), which takes as long as they
// take: the job lives until the store answers, and done then runs on the thread of
// context, unless context is gone by then.
namespace CredentialStore {

// done(true) once the store holds the secret.
void write(const QString &key, const QString &secret, QObject *context, std::function<void(bool ok, const QString &error)> done);
// done(nullopt) when the store does not answer or has no such entry.
void read(const QString &key, QObject *context, std::function<void(std::optional<QString> secret)> done);
// Forgets the entry.
void remove(const QString &key, QObject *context = nullptr, std::function<void(bool ok)> done = {});

} // namespace CredentialStore
