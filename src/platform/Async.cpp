/*
 * Carries calls from a worker thread to the receiver's thread and ties a thread's life to its
 * owner. A post queues the call and wakes the inbox, whose deliver runs the queue in order;
 * closing cuts the inbox off and drops what waits.
 */
#include "Async.h"

#include "BackgroundOwner.h"

ReplyChannel::ReplyChannel(QObject *receiver) : m_inbox(new ReplyInbox(this, receiver)) {}

ReplyChannel::~ReplyChannel()
{
    const std::lock_guard lock(m_lock);
    if (m_inbox)
        m_inbox->m_channel = nullptr;
}

void ReplyChannel::post(std::function<void()> fn)
{
    const std::lock_guard lock(m_lock);
    if (!m_inbox)
        return;
    m_calls.push_back(std::move(fn));
    // One wake-up serves several posts: three in a row before delivery send a single word.
    if (m_scheduled)
        return;
    m_scheduled = true;
    // Only word travels through Qt's queue, by name: no data of the program's rides on it.
    QMetaObject::invokeMethod(m_inbox, "deliver", Qt::QueuedConnection);
}

void ReplyChannel::deliver()
{
    for (;;) {
        std::function<void()> call;
        {
            const std::lock_guard lock(m_lock);
            if (!m_inbox || m_calls.empty()) {
                // Cleared under the lock that saw the queue empty, so the next post sends word
                // again instead of waiting unnoticed.
                m_scheduled = false;
                return;
            }
            call = std::move(m_calls.front());
            m_calls.pop_front();
            // A call that opens a modal box runs an event loop of its own: word goes ahead
            // so the calls after it arrive there too, in order.
            if (!m_calls.empty())
                QMetaObject::invokeMethod(m_inbox, "deliver", Qt::QueuedConnection);
        }
        // Run without the lock, so the call can itself post.
        call();
    }
}

void ReplyChannel::close()
{
    // Destroyed after the lock is released, since what the calls captured may run code of its own
    // on going.
    std::deque<std::function<void()>> dropped;
    {
        const std::lock_guard lock(m_lock);
        if (!m_inbox)
            return;
        m_inbox->m_channel = nullptr;
        m_inbox->deleteLater();
        m_inbox = nullptr;
        dropped.swap(m_calls);
    }
}

bool ReplyChannel::isOpen() const
{
    const std::lock_guard lock(m_lock);
    return m_inbox != nullptr;
}

void ReplyInbox::deliver()
{
    if (m_channel)
        m_channel->deliver();
}

BackgroundTask::BackgroundTask(QObject *receiver)
{
    m_context.m_cancel = std::make_shared<std::atomic<bool>>(false);
    m_context.m_channel = std::make_shared<ReplyChannel>(receiver);
}

BackgroundTask::~BackgroundTask()
{
    // Closing before waiting means replies posted while the thread winds down are dropped.
    cancel();
    m_context.m_channel->close();
    wait();
}

void BackgroundTask::start(const QString &what, std::function<void(const Context &)> work, std::function<void()> stop)
{
    auto enrolment = BackgroundOwner::enroll(what, [cancel = m_context.m_cancel, stop = std::move(stop)] {
        cancel->store(true, std::memory_order_relaxed);
        if (stop)
            stop();
    });
    // The thread works on copies of the shared flag and channel, not on the task's members.
    m_thread = std::thread([context = m_context, work = std::move(work), enrolment = std::move(enrolment)] {
        work(context);
        enrolment->ended();
    });
}

void BackgroundTask::cancel()
{
    m_context.m_cancel->store(true, std::memory_order_relaxed);
}

void BackgroundTask::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}
