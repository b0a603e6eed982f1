#include "Async.h"

void ReplyChannel::post(std::function<void()> fn) const
{
    const std::lock_guard lock(m_lock);
    if (!m_receiver)
        return;
    // The closed flag is checked again on arrival: a close between posting and running
    // drops the call too.
    QMetaObject::invokeMethod(
        m_receiver,
        [closed = m_closed, fn = std::move(fn)] {
            if (!closed->load(std::memory_order_acquire))
                fn();
        },
        Qt::QueuedConnection);
}

void ReplyChannel::close()
{
    const std::lock_guard lock(m_lock);
    m_receiver = nullptr;
    m_closed->store(true, std::memory_order_release);
}

bool ReplyChannel::isOpen() const
{
    const std::lock_guard lock(m_lock);
    return m_receiver != nullptr;
}

BackgroundTask::BackgroundTask(QObject *receiver)
{
    m_context.m_cancel = std::make_shared<std::atomic<bool>>(false);
    m_context.m_channel = std::make_shared<ReplyChannel>(receiver);
}

BackgroundTask::~BackgroundTask()
{
    cancel();
    m_context.m_channel->close();
    wait();
}

void BackgroundTask::start(std::function<void(const Context &)> work)
{
    m_thread = std::thread([context = m_context, work = std::move(work)] { work(context); });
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
