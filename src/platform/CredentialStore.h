#pragma once

#include <QString>

#include <optional>

// The desktop's credential store (Secret Service or KWallet). Nothing is ever
// kept in clear elsewhere when the store does not answer.
namespace CredentialStore {

// False when no store answers or it refuses the entry.
bool write(const QString &key, const QString &secret);
// nullopt when the store does not answer or has no such entry.
std::optional<QString> read(const QString &key);
// Forgets the entry; false when no store answers or it has no such entry.
bool remove(const QString &key);

} // namespace CredentialStore
