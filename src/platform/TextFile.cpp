/*
 * Reads and writes whole text files, leaving the decoding to TextCodec and the replacement to
 * SafeFile. Both write calls end in writeUtf8, which rewrites line breaks as it copies the text in
 * large pieces.
 */
#include "TextFile.h"

#include "Error.h"
#include "TextCodec.h"

#include <QFile>

#include <cstring>

namespace TextFile {

QString read(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Cannot open file %1").arg(path));
    return TextCodec::decode(file.readAll());
}

void write(const QString &path, const QString &text, SafeFile::Access access)
{
    writeUtf8(path, text.toUtf8(), access);
}

void writeUtf8(const QString &path, QByteArrayView text, SafeFile::Access access)
{
    SafeFile file(path, access);
    // Written in pieces of a megabyte: line by line would be a system call per line.
    constexpr qsizetype kPiece = 1024 * 1024;
    QByteArray piece;
    piece.reserve(kPiece + 2);
    const char *p = text.data();
    const char *const end = p + text.size();
    // Looking for CR and LF byte by byte works in UTF-8 because bytes of multi-byte characters are
    // all 0x80 or above. "a\n\r\nb" becomes a, two CR LF, b.
    while (p < end) {
        const char *brk = p;
        while (brk < end && *brk != '\r' && *brk != '\n')
            ++brk;
        piece.append(p, brk - p);
        if (brk < end) {
            piece.append("\r\n", 2);
            p = brk + ((*brk == '\r' && brk + 1 < end && brk[1] == '\n') ? 2 : 1);
        } else {
            p = end;
        }
        if (piece.size() >= kPiece) {
            file.write(piece);
            piece.truncate(0);
        }
    }
    // The rest, possibly empty. A last line without a break gets none added.
    file.write(piece);
    file.commit();
}

} // namespace TextFile
