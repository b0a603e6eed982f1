#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class ReplyInbox;

// The one way background work reports to the window: a call posted through a channel
// runs on its receiver's thread, after every call posted before it, unless the channel
// was closed first. The receiver closes the channel before it goes, so a thread that
// outlives it (a client library that does not return) can post without harm.
//
// The calls wait in a queue of the channel's own, under its lock; the receiver's event
// loop only gets word that there is something to run. So the hand-over of every call is
// visible to the thread sanitizer, which cannot see into Qt's event queue.
class ReplyChannel
{
public:
    explicit ReplyChannel(QObject *receiver);
    ~ReplyChannel();
    ReplyChannel(const ReplyChannel &) = delete;
    ReplyChannel &operator=(const ReplyChannel &) = delete;

    // From any thread.
    void post(std::function<void()> fn);
    // From the receiver's thread: nothing posted from now on runs, and nothing posted
    // before that has not run yet.
    void close();
    bool isOpen() const;

private:
    friend class ReplyInbox;
    // Runs what waits, on the receiver's thread.
    void deliver();

    // Lock rule: m_inbox, m_calls and m_scheduled are read and written under m_lock.
    mutable std::mutex m_lock;
    ReplyInbox *m_inbox; // a child of the receiver; null once closed
    std::deque<std::function<void()>> m_calls;
    bool m_scheduled = false;
};

// Work on a thread of its own that reports through a channel to its owner. The owner
// holds it as a guard: destroying it cancels the work and waits for its thread, so no
// thread outlives what started it. The work looks at cancelled() often enough for
// that wait to be short.
class BackgroundTask
{
public:
    class Context
    {
    public:
        bool cancelled() const { return m_cancel->load(std::memory_order_relaxed); }
        // For blocking calls that look at the flag themselves.
        const std::atomic<bool> &cancelFlag() const { return *m_cancel; }
        // Runs fn on the owner's thread unless the task was destroyed first.
        void reply(std::function<void()> fn) const { m_channel->post(std::move(fn)); }

    private:
        friend class BackgroundTask;
        std::shared_ptr<std::atomic<bool>> m_cancel;
        std::shared_ptr<ReplyChannel> m_channel;
    };

    explicit BackgroundTask(QObject *receiver);
    ~BackgroundTask();
    BackgroundTask(const BackgroundTask &) = delete;
    BackgroundTask &operator=(const BackgroundTask &) = delete;

    // Runs work on a new thread; one run per task. The thread is enrolled with the
    // program's BackgroundOwner under what: at the end it is asked to stop by cancelling,
    // and by stop when the work also waits on something of its own.
    void start(const QString &what, std::function<void(const Context &)> work, std::function<void()> stop = {});
    // Asks the work to stop; it still reports how it ended. Does not wait.
    void cancel();
    // Waits for the thread to end.
    void wait();
    bool started() const { return m_thread.joinable(); }
    bool cancelled() const { return m_context.cancelled(); }

private:
    Context m_context;
    std::thread m_thread;
};

// What a channel's receiver gets from its event loop: word that calls wait.
class ReplyInbox : public QObject
{
    Q_OBJECT
public:
    ReplyInbox(ReplyChannel *channel, QObject *parent) : QObject(parent), m_channel(channel) {}
    Q_INVOKABLE void deliver();

    ReplyChannel *m_channel; // reset by the channel when it closes or goes
};
