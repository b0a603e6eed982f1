#include "BackgroundOwner.h"

#include "Registro.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <utility>

struct BackgroundOwner::State
{
    struct Work
    {
        QString what;
        std::function<void()> stop;
    };

    // Lock rule: works, nextId and finishing under lock.
    std::mutex lock;
    std::condition_variable changed;
    std::map<quint64, Work> works;
    quint64 nextId = 0;
    bool finishing = false;
};

namespace {

// The process's owner while it lives: the one piece of state every thread reaches.
std::mutex g_currentLock;
std::weak_ptr<BackgroundOwner::State> g_current;

} // namespace

BackgroundOwner::Enrolment::~Enrolment()
{
    ended();
}

void BackgroundOwner::Enrolment::ended()
{
    if (!m_state)
        return;
    {
        const std::lock_guard lock(m_state->lock);
        m_state->works.erase(m_id);
    }
    m_state->changed.notify_all();
}

BackgroundOwner::BackgroundOwner() : m_state(std::make_shared<State>())
{
    const std::lock_guard lock(g_currentLock);
    g_current = m_state;
}

BackgroundOwner::~BackgroundOwner()
{
    const std::lock_guard lock(g_currentLock);
    g_current.reset();
}

std::shared_ptr<BackgroundOwner::Enrolment> BackgroundOwner::enroll(const QString &what, std::function<void()> stop)
{
    std::shared_ptr<State> state;
    {
        const std::lock_guard lock(g_currentLock);
        state = g_current.lock();
    }
    if (!state)
        return std::shared_ptr<Enrolment>(new Enrolment(nullptr, 0));
    std::unique_lock lock(state->lock);
    const quint64 id = ++state->nextId;
    if (state->finishing) {
        // Started while the program ends: asked to stop at once.
        lock.unlock();
        if (stop)
            stop();
        lock.lock();
        state->works.emplace(id, State::Work{what, nullptr});
    } else {
        state->works.emplace(id, State::Work{what, std::move(stop)});
    }
    return std::shared_ptr<Enrolment>(new Enrolment(state, id));
}

QStringList BackgroundOwner::finish(Clock::time_point deadline)
{
    std::unique_lock lock(m_state->lock);
    m_state->finishing = true;
    // Under the lock, so a work that ends meanwhile is not asked after its owner went;
    // a stop only raises flags and wakes threads.
    for (auto &[id, work] : m_state->works) {
        if (work.stop)
            std::exchange(work.stop, nullptr)();
    }
    m_state->changed.wait_until(lock, deadline, [this] { return m_state->works.empty(); });
    QStringList abandoned;
    for (const auto &[id, work] : m_state->works) {
        qCWarning(lcApagado) << "Al cerrar se abandona:" << work.what;
        abandoned << work.what;
    }
    return abandoned;
}
