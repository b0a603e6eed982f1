#include "TextFile.h"

#include "Error.h"
#include "TextCodec.h"

#include <QFile>
#include <QSaveFile>

#include <cstring>

namespace TextFile {

QString read(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Cannot open file %1").arg(path));
    return TextCodec::decode(file.readAll());
}

void write(const QString &path, const QString &text)
{
    writeUtf8(path, text.toUtf8());
}

void writeUtf8(const QString &path, QByteArrayView text)
{
    QSaveFile file(path);
    // Written aside and renamed; in a folder where nothing can be created, in place.
    file.setDirectWriteFallback(true);
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly))
        throw FileError(QStringLiteral("Cannot create file %1").arg(path));
    const char *p = text.data();
    const char *const end = p + text.size();
    bool ok = true;
    while (ok && p < end) {
        const char *brk = p;
        while (brk < end && *brk != '\r' && *brk != '\n')
            ++brk;
        ok = file.write(p, brk - p) == brk - p;
        if (brk == end)
            break;
        ok = ok && file.write("\r\n", 2) == 2;
        p = brk + ((*brk == '\r' && brk + 1 < end && brk[1] == '\n') ? 2 : 1);
    }
    if (!ok || !file.commit())
        throw FileError(QStringLiteral("Unable to write to %1").arg(path));
}

} // namespace TextFile
