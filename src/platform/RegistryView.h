#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// A read-only view of the registry keys the program reads, over unixODBC's
// configuration: LocalMachine\SOFTWARE\ODBC\ODBC.INI is the system odbc.ini,
// CurrentUser\SOFTWARE\ODBC\ODBC.INI the user's. Names match without regard to case.
namespace RegistryView {

enum class Root { LocalMachine, CurrentUser };

// nullopt when the key or the value is missing.
std::optional<QString> readString(Root root, const QString &keyPath, const QString &valueName);
// The value names of a key in file order; nullopt when the key is missing.
std::optional<QStringList> valueNames(Root root, const QString &keyPath);

} // namespace RegistryView
