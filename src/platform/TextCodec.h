#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

// Settings and SQL files in the Windows profile format are Windows-1252; the files
// this program writes are UTF-8.
namespace TextCodec {

QString decode(const QByteArray &bytes);          // UTF-8 when valid, else Windows-1252
bool isUtf8(QByteArrayView bytes);
QString fromWindows1252(const QByteArray &bytes);
bool fitsWindows1252(const QString &text);
QByteArray toWindows1252(const QString &text);    // only for text that fits
// Appends Windows-1252 bytes to out as UTF-8.
void appendWindows1252AsUtf8(QByteArray &out, QByteArrayView bytes);

// The same text with every line break as '\n'.
QString normalizeBreaks(QStringView text, bool pairLfCr = false);

} // namespace TextCodec
