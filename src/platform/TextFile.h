#pragma once

#include "SafeFile.h"

#include <QByteArrayView>
#include <QString>

// Text files as the program reads and writes them: decoded as UTF-8 when valid,
// else Windows-1252; written as UTF-8 with CR LF line ends. A file is replaced as a
// whole, never left half written; only where no file can be created beside it is
// an existing file written in place.
namespace TextFile {

QString read(const QString &path); // throws "Cannot open file %s"

// text holds its line breaks as '\n'; each is written as CR LF. Throws "Cannot create
// file %s", or "Unable to write to %s: <system message>" when writing fails; the old
// file is then kept.
void write(const QString &path, const QString &text, SafeFile::Access access = SafeFile::Access::User);
// UTF-8 text whose line breaks (CR LF, LF or CR) are each written as CR LF.
void writeUtf8(const QString &path, QByteArrayView text, SafeFile::Access access = SafeFile::Access::User);

} // namespace TextFile
