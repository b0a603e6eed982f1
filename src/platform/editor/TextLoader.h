#pragma once

#include "platform/Async.h"

#include <QFile>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class SqlEditor;

// Loads a text file into an editor. A small file is in when start() returns, as one
// step the user can undo; a larger one fills a new document on a thread of its own
// while the editor keeps its text, read-only, and the window goes on working; the
// editor then shows the new document in one step. A failed or cancelled load leaves
// the editor's text as it was.
// The file reads as UTF-8 when its bytes are valid UTF-8, else as Windows-1252.
class TextLoader : public QObject
{
    Q_OBJECT
public:
    // Starts loading; throws "Cannot open file %s" when the file cannot be read.
    // With stopAtNul, a NUL byte ends the text.
    static TextLoader *start(SqlEditor *editor, const QString &path, bool stopAtNul);
    ~TextLoader() override;

    // Files up to this size load at once.
    static constexpr qint64 kAtOnceBytes = 1024 * 1024;

    void cancel();
    // The file is still loading beside the window (a small one never is).
    bool loading() const { return m_loading; }

signals:
    void progress(qint64 done, qint64 total);
    void finished();
    void failed(const QString &message);

private:
    struct Shared;
    TextLoader(SqlEditor *editor, QObject *parent);
    void loadAtOnce(QFile &file, bool stopAtNul);
    void startThread(const QString &path, bool stopAtNul, qint64 size);
    void ended(const QString &error);
    static QString fill(Shared &shared, const BackgroundTask::Context &task, const QString &path, bool stopAtNul,
                        const std::function<void(qint64)> &progress);
    void stopThread();

    QPointer<SqlEditor> m_editor;
    std::shared_ptr<Shared> m_shared;
    BackgroundTask m_task{this};
    bool m_loading = false;
    bool m_cancelled = false;
};
