#pragma once

#include <QString>
#include <QStringList>

// Text files as the program reads and writes them: decoded as UTF-8 when valid,
// else Windows-1252; written as UTF-8 with CR LF line ends.
namespace TextFile {

QString read(const QString &path);                              // throws "Cannot open file %s"
// The bytes of a script file up to its first NUL byte, which ends the text.
QByteArray readUpToNul(const QString &path); // throws "Cannot open file %s"

// text holds its line breaks as '\n'; each is written as CR LF.
void write(const QString &path, const QString &text); // throws "Cannot create file %s"

} // namespace TextFile
