#pragma once

#include <QByteArrayView>
#include <QSaveFile>
#include <QString>

// Writes a file as a whole: the new bytes go aside and take the file's place only once
// every one of them is on disk, so a failed write (a full disk) keeps the old file
// intact and reports the system's message. Only in a folder where nothing can be
// created beside the file is an existing file written in place.
class SafeFile
{
public:
    enum class Access {
        Private, // the program's own files: readable by the user only
        User,    // what the user saves or exports: the user's normal mode, or the old file's
    };

    // Throws FileError "Cannot create file <path>" (or "Unable to write to <path>" when
    // cannotCreate says so) when the file cannot be opened.
    SafeFile(const QString &path, Access access, const QString &cannotCreate = {});
    ~SafeFile(); // without commit(), the old file stays as it was

    // Throws FileError "Unable to write to <path>: <system message>".
    void write(QByteArrayView bytes);
    // Puts the new file in place; throws like write().
    void commit();
    void cancel();

    // The whole file at once.
    static void save(const QString &path, QByteArrayView bytes, Access access, const QString &cannotCreate = {});
    // "Unable to write to <path>", with the system's message for errno when it has one.
    static QString writeError(const QString &path, int error);

private:
    QString m_path;
    QSaveFile m_file;
    bool m_done = false;
    qint64 m_written = 0;
    qint64 m_sentToDisk = 0;
};
