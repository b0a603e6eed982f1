#pragma once

#include "Async.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

// Keeps the editor's texts across exits, crashes, kills and power cuts: one file per
// running instance in a folder of its own, replaced as a whole on a thread of its own,
// readable by the user only. A lock file beside it marks the instance that owns it, so
// two instances never write each other's file; at start an instance takes over the
// newest file that no running instance holds.
class RecoveryStore : public QObject
{
    Q_OBJECT
public:
    struct Texts
    {
        QByteArray editor;   // UTF-8, line breaks as they were
        int line = 0;        // the caret
        int index = 0;
        int firstLine = -1;  // the view: first visible line (-1: not known) and horizontal scroll
        int xOffset = 0;
        QByteArray last;     // the last statement's memo
        QByteArray replaced; // what opening a file replaced, until it is put back or dropped
        // The editor's other sheets, in their order.
        struct Sheet
        {
            QByteArray name; // UTF-8
            QByteArray text;
            int line = 0;
            int index = 0;
            int firstLine = -1;
            int xOffset = 0;
        };
        QList<Sheet> sheets;
    };

    explicit RecoveryStore(const QString &folder, QObject *parent = nullptr);
    ~RecoveryStore() override; // waits for the last write

    // Takes over the newest file no running instance holds, or starts a new one. Its
    // texts, when it had some; a file that cannot be read back (damaged, from a newer
    // version) is set aside and *problem says so.
    std::optional<Texts> recover(QString *problem);

    // A copy no running instance holds, left by an instance that ended, besides the one
    // recover() took over.
    struct Orphan
    {
        QString path;
        QDateTime saved;
        QByteArray text; // the editor's text, and what an opened file replaced after it
    };
    // Newest first. Copies with no text of the user's are removed on the way.
    QList<Orphan> orphans() const;
    // Holds an orphan so no instance that starts takes it over, and reads it again;
    // nullopt when a running instance holds it now or it is gone.
    std::optional<Orphan> claim(const QString &path);
    // Removes a claimed orphan, or lets it go for good.
    void drop(const QString &path);
    void release(const QString &path);

    // Writes texts in the background (encoded there too: the caller's thread only hands
    // them over); a newer save replaces one not yet written.
    void save(Texts texts);
    // Waits until what was saved is on disk.
    void flush();
    // The last write failed: the file on disk holds older texts than were saved.
    bool behind() const;

    QString path() const { return m_path; }
    QString folder() const { return m_folder; }
    // The bytes of a file for texts, and back; nullopt for a damaged or newer file.
    static QByteArray encode(const Texts &texts);
    static std::optional<Texts> decode(const QByteArray &bytes, bool *newer = nullptr);

signals:
    // A write failed (a full disk); the file on disk keeps the last texts written.
    void writeFailed(const QString &message);
    // A write succeeded after one had failed.
    void writeRecovered();

private:
    void writeLoop(const BackgroundTask::Context &task);

    QString m_folder;
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    std::map<QString, std::unique_ptr<QLockFile>> m_claimed;
    // Lock rule: m_pending, m_writing, m_behind and m_stop are read and written under m_mutex.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<Texts> m_pending;
    bool m_writing = false;
    bool m_behind = false;
    bool m_stop = false;
    BackgroundTask m_writer{this};
};
