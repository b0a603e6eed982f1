#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVector>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class ReplyChannel;
struct sqlite3;

// One statement the program sent.
struct HistoryEntry
{
    qint64 id = 0;
    QDateTime when;
    QString connection; // kind, server or data source, user, database; never a password
    QString sheet;      // the SQL sheet that sent it, when one did
    qint64 durationMs = 0;
    qint64 rows = -1; // read or affected; -1 when unknown
    bool ok = true;
    QString error;
    QString text;
};

struct HistoryLimits
{
    qint64 maxEntries = 100000;
    qint64 maxBytes = 200LL * 1024 * 1024;
};

// The statement history in an SQLite file (WAL, FTS5 index on the text), kept by a
// thread of its own: record() costs the caller a queue push, searches answer through
// found(). When the file cannot be used (locked by another program, corrupt, a full
// disk) the program goes on without it; problem() says why, once. A corrupt file is set
// aside with the date in its name and a new one is started.
//
// Destroying the store finishes what was queued and waits for its thread.
class HistoryStore : public QObject
{
    Q_OBJECT
public:
    explicit HistoryStore(QString path, HistoryLimits limits = {}, QObject *parent = nullptr);
    ~HistoryStore() override;

    void record(HistoryEntry entry);
    // Newest first; words are matched as prefixes, all of them; an empty connection
    // matches every one. Returns the number that found() carries.
    quint64 search(const QString &words, const QString &connection, int limit);
    void remove(qint64 id);
    // Waits until everything asked before has been done (tests, benchmarks).
    void flush();

    QString path() const { return m_path; }

    // The statement with every password it gives masked (IDENTIFIED BY, PASSWORD,
    // MASTER_PASSWORD, SOURCE_PASSWORD, OLD_PASSWORD, SET PASSWORD, Oracle's REPLACE),
    // comments and quoted texts read as the server reads them.
    static QString maskSecrets(const QString &sql);
    // A message about that statement (the server quotes it back in a syntax error) with
    // those passwords masked too.
    static QString maskSecretsIn(const QString &message, const QString &sql);

signals:
    void found(quint64 request, const QVector<HistoryEntry> &entries);
    void problem(const QString &why);

private:
    // Runs on the store's thread.
    void work();
    bool openFile();
    // The file on disk is no longer the one open (deleted or replaced): closes it.
    bool fileGone() const;
    // Whether the open file reads whole (PRAGMA quick_check).
    bool intact();
    void setAside();
    void writeEntries(std::vector<HistoryEntry> &entries);
    QVector<HistoryEntry> find(const QString &words, const QString &connection, int limit);
    void erase(qint64 id);
    void prune();
    // A failed call: a corrupt file is replaced, anything else is said once.
    void failed(int code, const QString &doing);
    void say(const QString &why);

    const QString m_path;
    const HistoryLimits m_limits;
    std::shared_ptr<ReplyChannel> m_channel;

    // Lock rule: m_jobs, m_pending, m_busy and m_stop are read and written under m_lock.
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_jobs;
    std::vector<HistoryEntry> m_pending;
    bool m_busy = false;
    bool m_stop = false;

    // The store's thread only.
    sqlite3 *m_db = nullptr;
    bool m_said = false;
    // The open file's identity (device, inode), to notice it deleted or replaced.
    quint64 m_device = 0;
    quint64 m_inode = 0;
    qint64 m_sincePrune = 0;
    quint64 m_lastRequest = 0; // the window thread's

    std::thread m_thread;
};
