#include "SafeFile.h"

#include "Error.h"
#include "Registro.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>

namespace {
// A large file goes to the disk as it is written, so committing it waits only for the last of it.
constexpr qint64 kStartWritingBytes = 8 * 1024 * 1024;
} // namespace

SafeFile::SafeFile(const QString &path, Access access, const QString &cannotCreate) : m_path(path), m_file(path)
{
    // Has to be set before open, which is where the fallback is chosen.
    m_file.setDirectWriteFallback(true);
    // Unbuffered: a write that fails for lack of space fails here, not silently at commit.
    if (path.isEmpty() || !m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw FileError(cannotCreate.isEmpty() ? QStringLiteral("Cannot create file %1").arg(path) : cannotCreate);
    // Narrowed before the first byte is written, so the contents never sit under wider
    // permissions.
    if (access == Access::Private)
        m_file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

SafeFile::~SafeFile()
{
    if (!m_done)
        m_file.cancelWriting();
}

QString SafeFile::writeError(const QString &path, int error)
{
    QString message = QStringLiteral("Unable to write to %1").arg(path);
    if (error)
        message += QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
    qCWarning(lcFicheros).noquote() << message;
    return message;
}

void SafeFile::write(QByteArrayView bytes)
{
    errno = 0;
    if (m_file.write(bytes.data(), bytes.size()) != bytes.size()) {
        const int error = errno;
        cancel();
        throw FileError(writeError(m_path, error));
    }
    m_written += bytes.size();
    if (m_written - m_sentToDisk >= kStartWritingBytes) {
        // Only starts the writing: a failure shows when the file is committed.
        ::sync_file_range(m_file.handle(), m_sentToDisk, m_written - m_sentToDisk, SYNC_FILE_RANGE_WRITE);
        m_sentToDisk = m_written;
    }
}

void SafeFile::commit()
{
    errno = 0;
    // Set before the attempt: a failed commit has already discarded the new bytes, leaving the
    // destructor nothing to cancel.
    m_done = true;
    if (!m_file.commit())
        throw FileError(writeError(m_path, errno));
}

void SafeFile::cancel()
{
    m_done = true;
    m_file.cancelWriting();
}

void SafeFile::save(const QString &path, QByteArrayView bytes, Access access, const QString &cannotCreate)
{
    SafeFile file(path, access, cannotCreate);
    file.write(bytes);
    file.commit();
}
