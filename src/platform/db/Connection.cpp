#include "Connection.h"

#include "platform/Async.h"
#include "platform/BackgroundOwner.h"
#include "platform/Registro.h"

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#endif

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

using Clock = std::chrono::steady_clock;

// What the worker, its guardian thread and the window share about the job that runs.
// Lock rule: every field is read and written under mutex; a call into a session is
// never made while holding it.
struct Guard
{
    std::mutex mutex;
    std::condition_variable changed;
    std::shared_ptr<Session> session; // the worker's session, for the guardian's calls
    bool jobRunning = false;
    quint64 jobSerial = 0;
    Clock::time_point jobStart;
    bool cancelRequested = false;
    int cancelsInFlight = 0; // the worker waits for these before its next step
    // The last job a stop was sent to the server for, and the last one whose session was
    // reset after it: a stop that reaches the session once its statement has ended leaves
    // a break there that would stop the next one.
    quint64 breakSent = 0;
    quint64 breakReset = 0;
    // The session is logging in: there is nothing on the server to stop yet.
    bool opening = false;
    bool stop = false;
    bool guardianDone = false;
    bool workerDone = false;
};

// Runs a connection's jobs one after another on a thread of its own, and owns the
// session there. Jobs wait in a queue of its own, under its lock.
class ConnectionWorker
{
public:
    // opened: the connection is open, so a worker that starts without a session makes one.
    ConnectionWorker(std::shared_ptr<Guard> guard, SessionFactory factory, bool opened)
        : m_guard(std::move(guard)), m_factory(std::move(factory)), m_opened(opened)
    {
    }
    ~ConnectionWorker() { install(nullptr); }

    void post(std::function<void()> job)
    {
        {
            const std::lock_guard lock(m_queueLock);
            if (m_finishing)
                return;
            m_jobs.push_back(std::move(job));
        }
        m_queueChanged.notify_one();
    }

    // After the job that runs now: nothing more runs but closing the session.
    void finish()
    {
        {
            const std::lock_guard lock(m_queueLock);
            m_jobs.clear();
            m_finishing = true;
        }
        m_queueChanged.notify_one();
    }

    // The thread's loop.
    void run()
    {
#ifdef Q_OS_LINUX
        // Reading rows must not take the processor from the window.
        setpriority(PRIO_PROCESS, 0, 5);
#endif
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(m_queueLock);
                m_queueChanged.wait(lock, [this] { return !m_jobs.empty() || m_finishing; });
                if (m_jobs.empty())
                    break;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            job();
        }
        install(nullptr);
        {
            const std::lock_guard lock(m_guard->mutex);
            m_guard->workerDone = true;
        }
        m_guard->changed.notify_all();
    }

    Session *session() const { return m_session.get(); }
    QString lastOpenError = QStringLiteral("SQL Error: not connected");
    // The last open's failure whole, code included: a job behind it fails with it.
    std::optional<DbError> lastOpenFailure;

    void setFactory(SessionFactory factory) { m_factory = std::move(factory); }
    void setOpened() { m_opened = true; }

    // Puts a new session in place (or none), closing the one it replaces.
    void install(std::shared_ptr<Session> session)
    {
        std::shared_ptr<Session> old;
        {
            const std::lock_guard lock(m_guard->mutex);
            old = std::exchange(m_guard->session, session);
        }
        m_session = std::move(session);
        if (old && old != m_session) {
            try {
                old->close();
            } catch (...) {
                // A session that fails to close is gone all the same.
            }
        }
    }

    // The session's link is gone: the next statement gets a new one.
    void markLost() { m_lost = true; }

    // Opens a session installed here; a stop request meanwhile cannot reach the server,
    // so the window abandons the worker instead of waiting for the login.
    void openInstalled(Session &session)
    {
        const auto opening = [this](bool on) {
            const std::lock_guard lock(m_guard->mutex);
            m_guard->opening = on;
        };
        opening(true);
        try {
            session.open();
        } catch (...) {
            opening(false);
            throw;
        }
        opening(false);
    }

    // A session ready for a statement, reconnecting once when the link was lost.
    Session &ready(const JobContext &context, Connection *connection)
    {
        // Only what once opened is opened again.
        if (!m_factory || !m_opened)
            throw lastOpenFailure ? *lastOpenFailure : DbError(lastOpenError);
        if (m_session && !m_lost && m_session->isOpen() && m_session->alive())
            return *m_session;
        install(nullptr);
        std::shared_ptr<Session> session = m_factory();
        install(session);
        try {
            openInstalled(*session);
        } catch (const DbError &e) {
            install(nullptr);
            throw DbError(QStringLiteral("No se pudo restablecer la conexión: ") + e.message(),
                          DbError::Category::ConexionPerdida, e.nativeCode(), e.sqlState(), DbError::Step::Reconectar);
        }
        m_lost = false;
        // Replies reach the connection only while it lives.
        qCWarning(lcRed).noquote() << "Sesión perdida: otra abierta en su lugar" << session->serverId();
        context.reply([connection, link = session->linkSecurity(), id = session->serverId()] {
            connection->setLinkLost(false);
            connection->m_linkSecurity = link;
            connection->m_serverId = id;
            emit connection->linkSecurityChanged();
            emit connection->reconnected();
        });
        return *session;
    }

    void startJob()
    {
        bool reset = false;
        {
            std::unique_lock lock(m_guard->mutex);
            // A late stop request never reaches the statement after the one it was for.
            m_guard->changed.wait(lock, [this] { return m_guard->cancelsInFlight == 0; });
            reset = m_guard->breakSent > m_guard->breakReset;
            m_guard->breakReset = m_guard->breakSent;
        }
        if (reset && m_session) {
            try {
                m_session->afterCancel();
            } catch (...) {
                // The statement reports a session that did not recover.
            }
        }
        {
            std::unique_lock lock(m_guard->mutex);
            m_guard->jobRunning = true;
            ++m_guard->jobSerial;
            m_guard->jobStart = Clock::now();
        }
        m_guard->changed.notify_all();
    }

    // The job is over; a cancel of it finishes before the session is reset.
    void endJob(bool cancelled)
    {
        {
            std::unique_lock lock(m_guard->mutex);
            m_guard->jobRunning = false;
            m_guard->changed.notify_all();
            if (cancelled)
                m_guard->changed.wait(lock, [this] { return m_guard->cancelsInFlight == 0; });
        }
        if (cancelled && m_session) {
            try {
                m_session->afterCancel();
            } catch (...) {
                // The next statement reports a session that did not recover.
            }
            const std::lock_guard lock(m_guard->mutex);
            m_guard->breakReset = m_guard->breakSent;
        }
    }

private:
    std::shared_ptr<Guard> m_guard;
    SessionFactory m_factory;
    bool m_opened;
    std::shared_ptr<Session> m_session;
    bool m_lost = false;
    // Lock rule: m_jobs and m_finishing are read and written under m_queueLock.
    std::mutex m_queueLock;
    std::condition_variable m_queueChanged;
    std::deque<std::function<void()>> m_jobs;
    bool m_finishing = false;
};

// One worker thread with its session, its guardian and its way back to the window.
struct Generation
{
    std::shared_ptr<ConnectionWorker> worker;
    std::thread thread;
    std::shared_ptr<ReplyChannel> channel;
    std::shared_ptr<Guard> guard;
    std::thread guardian;

    ~Generation()
    {
        // Still in a call to the server: both hold what they use.
        if (thread.joinable())
            thread.detach();
        if (guardian.joinable())
            guardian.detach();
    }

    // Waits up to the deadline for both threads; joins them once they have ended.
    bool release(std::chrono::steady_clock::time_point deadline = {})
    {
        {
            std::unique_lock lock(guard->mutex);
            guard->changed.wait_until(lock, deadline, [this] { return guard->guardianDone && guard->workerDone; });
            if (!guard->guardianDone || !guard->workerDone)
                return false;
        }
        thread.join();
        guardian.join();
        return true;
    }
};

namespace {

DbError errorOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const DbError &e) {
        return e;
    } catch (const Error &e) {
        return DbError(e.message());
    } catch (const std::bad_alloc &) {
        return DbError(QStringLiteral("No hay memoria suficiente para el resultado"));
    } catch (const std::exception &e) {
        return DbError(QString::fromUtf8(e.what()));
    } catch (...) {
        return DbError(QStringLiteral("Error desconocido"));
    }
}

// The guardian of a worker: carries stop requests to the server while the worker is
// inside the client library, escalates one that did not stop the statement, and looks
// at the link of a request that has been silent a long time.
void guard(std::shared_ptr<Guard> g, std::shared_ptr<ReplyChannel> channel, std::function<void(bool)> reached)
{
    std::unique_lock lock(g->mutex);
    int failedChecks = 0;
    Clock::time_point nextCheck = Clock::time_point::max();
    quint64 checkedJob = 0;
    // A stop asked for together with the end (closing while something runs) is still
    // carried out: the worker waits for it, and the server must not go on running.
    while (!g->stop || g->cancelRequested) {
        if (g->cancelRequested) {
            g->cancelRequested = false;
            const quint64 job = g->jobSerial;
            const std::shared_ptr<Session> session = g->session;
            const bool opening = g->opening;
            // A statement that has already ended has nothing left to stop.
            const bool running = g->jobRunning;
            if (session && !opening && running)
                g->breakSent = job;
            lock.unlock();
            // Nothing on the server to stop yet (a login, a reconnect): not reached.
            bool ok = !opening;
            if (session && ok && running) {
                try {
                    ok = session->cancel();
                } catch (...) {
                    ok = false;
                }
            }
            channel->post([reached, ok] { reached(ok); });
            lock.lock();
            const auto sameJob = [&] { return g->jobRunning && g->jobSerial == job; };
            if (ok && session && sameJob()) {
                g->changed.wait_for(lock, std::chrono::milliseconds(Connection::kKillAfterMs), [&] { return !sameJob(); });
                if (sameJob()) {
                    lock.unlock();
                    qCWarning(lcRed) << "La sentencia no paró a tiempo: se termina su sesión";
                    try {
                        session->kill();
                    } catch (...) {
                        // The window abandons the worker all the same.
                    }
                    lock.lock();
                }
            }
            --g->cancelsInFlight;
            g->changed.notify_all();
            continue;
        }
        if (g->jobRunning && g->session) {
            if (checkedJob != g->jobSerial) {
                checkedJob = g->jobSerial;
                failedChecks = 0;
                nextCheck = g->jobStart + std::chrono::milliseconds(Connection::kSilenceMs);
            }
            if (Clock::now() >= nextCheck) {
                const std::shared_ptr<Session> session = g->session;
                const auto inicio = g->jobStart;
                lock.unlock();
                LinkCheck state = LinkCheck::Flowing;
                try {
                    state = session->checkLink();
                } catch (...) {
                }
                failedChecks = state == LinkCheck::NoAnswer ? failedChecks + 1 : 0;
                // A server that does not know the session, or no answer twice in a row:
                // the blocked call is ended so the worker can report the lost link.
                if (state == LinkCheck::Gone || failedChecks >= 2) {
                    qCWarning(lcRed) << (state == LinkCheck::Gone ? "El servidor ya no conoce la sesión"
                                                                  : "El servidor no contesta dos veces seguidas")
                                     << "tras"
                                     << std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - inicio).count()
                                     << "s de petición: se corta el enlace";
                    session->abortLink();
                }
                lock.lock();
                // A server that answered is asked again only after a while; silence is
                // looked at again soon.
                nextCheck = Clock::now()
                            + std::chrono::milliseconds(state == LinkCheck::Answering ? 6 * Connection::kCheckEveryMs
                                                                                     : Connection::kCheckEveryMs);
            }
            g->changed.wait_until(lock, std::min(nextCheck, Clock::now() + std::chrono::seconds(1)));
        } else {
            g->changed.wait(lock);
        }
    }
    // No stop is left to carry: a worker waiting for one goes on.
    g->cancelsInFlight = 0;
    g->guardianDone = true;
    g->changed.notify_all();
}

} // namespace

Session *JobContext::session() const
{
    return m_worker->session();
}

Session &JobContext::openSession() const
{
    return m_worker->ready(*this, m_connection);
}

void JobContext::sessionLost() const
{
    m_worker->markLost();
}

void JobContext::reply(std::function<void()> fn) const
{
    m_channel->post(std::move(fn));
}

Connection::Connection(QObject *parent) : QObject(parent), m_flag(std::make_shared<CancelFlag>())
{
    m_cancelTimer.setSingleShot(true);
    connect(&m_cancelTimer, &QTimer::timeout, this, &Connection::cancelDeadline);
}

Connection::~Connection()
{
    shutDown();
}

void Connection::shutDown()
{
    m_state = State::Closed;
    retire();
    waitForWorkers(QDeadlineTimer(1000));
}

Generation &Connection::generation()
{
    if (m_generation)
        return *m_generation;
    auto g = std::make_shared<Generation>();
    g->guard = std::make_shared<Guard>();
    g->channel = std::make_shared<ReplyChannel>(this);
    g->worker = std::make_shared<ConnectionWorker>(g->guard, m_factory, m_state == State::Open);
    // At the program's end, as when the connection closes: the statement is stopped, the
    // session closed, and a call that does not return is abandoned.
    const auto enrolment = [&g, flag = m_flag](const QString &what) {
        return BackgroundOwner::enroll(what, [guard = g->guard, worker = g->worker, flag] {
            flag->requested = true;
            {
                const std::lock_guard lock(guard->mutex);
                guard->stop = true;
            }
            guard->changed.notify_all();
            worker->finish();
        });
    };
    const QString nombre = objectName().isEmpty() ? QStringLiteral("una conexión") : objectName();
    g->thread = std::thread([worker = g->worker, enrolment = enrolment(QStringLiteral("la sesión de ") + nombre)] {
        worker->run();
        enrolment->ended();
    });
    // Called through the channel, so only while this connection lives.
    g->guardian = std::thread(
        [state = g->guard, channel = g->channel, enrolment = enrolment(QStringLiteral("el guardián de ") + nombre),
         reached = std::function<void(bool)>([this](bool reached) {
             if (reached && m_cancelling && busy())
                 m_cancelTimer.start(kStopMs - kReachMs);
         })] {
            guard(state, channel, reached);
            enrolment->ended();
        });
    m_generation = std::move(g);
    return *m_generation;
}

void Connection::retire()
{
    m_cancelTimer.stop();
    m_cancelling = false;
    if (!m_generation)
        return;
    const std::shared_ptr<Generation> g = std::exchange(m_generation, nullptr);
    g->channel->close();
    m_flag->requested = true;
    m_flag = std::make_shared<CancelFlag>();
    {
        const std::lock_guard lock(g->guard->mutex);
        g->guard->stop = true;
    }
    g->guard->changed.notify_all();
    // After whatever runs now returns: the session goes, then the thread.
    g->worker->finish();
    // Workers that ended since the last time are joined now; the rest wait for later.
    std::erase_if(m_retired, [](const std::shared_ptr<Generation> &old) { return old->release(); });
    m_retired.push_back(g);
    if (m_busy > 0) {
        m_busy = 0;
        emit busyChanged(false);
    }
}

void Connection::waitForWorkers(QDeadlineTimer deadline)
{
    const auto until = Clock::now() + std::chrono::milliseconds(std::max<qint64>(deadline.remainingTime(), 0));
    // Those stuck in a call to the server are left to the process's end.
    for (const std::shared_ptr<Generation> &g : m_retired)
        g->release(until);
    m_retired.clear();
}

void Connection::open()
{
    openAs(true);
}

void Connection::openQuietly()
{
    openAs(false);
}

void Connection::openAs(bool busy)
{
    if (m_state != State::Closed)
        return;
    m_state = State::Opening;
    const quint64 request = ++m_openRequest;
    m_factory = sessionFactory();
    post(
        [factory = m_factory, request, this](const JobContext &c) {
            c.m_worker->setFactory(factory);
            std::shared_ptr<Session> session = factory();
            c.m_worker->install(session);
            try {
                c.m_worker->openInstalled(*session);
            } catch (const DbError &e) {
                c.m_worker->lastOpenError = e.message();
                c.m_worker->lastOpenFailure = e.atStep(DbError::Step::Conectar);
                c.m_worker->install(nullptr);
                throw e.atStep(DbError::Step::Conectar);
            }
            c.m_worker->setOpened();
            c.reply([this, request, quote = session->identifierQuote(), link = session->linkSecurity(),
                     id = session->serverId()] {
                if (request != m_openRequest || m_state != State::Opening)
                    return;
                m_state = State::Open;
                m_identifierQuote = quote;
                m_linkSecurity = link;
                m_serverId = id;
                emit linkSecurityChanged();
                emit opened();
            });
        },
        [this, request](const DbError &error) {
            m_lastOpenError = error.message();
            if (request != m_openRequest || m_state != State::Opening)
                return;
            m_state = State::Closed;
            emit openFailed(error.message());
        },
        busy);
}

void Connection::close()
{
    if (m_state == State::Closed)
        return;
    const bool wasOpen = m_state == State::Open;
    // Also for an open on its way: what waits behind it is let go too.
    emit beforeDisconnect();
    m_state = State::Closed;
    m_linkLost = false; // told as the disconnect
    ++m_openRequest; // an open still on its way no longer counts
    m_factory = nullptr;
    // What runs is asked to stop, unless a stop is on its way already (a query closed
    // with its connection asks first); the worker closes its session in the background.
    if (busy() && m_generation && !m_cancelling) {
        {
            const std::lock_guard lock(m_generation->guard->mutex);
            m_generation->guard->cancelRequested = true;
            ++m_generation->guard->cancelsInFlight;
        }
        m_generation->guard->changed.notify_all();
    }
    retire();
    m_linkSecurity = {};
    m_serverId.clear();
    emit linkSecurityChanged();
    if (wasOpen)
        emit afterDisconnect();
}

void Connection::cancel()
{
    if (!busy() || m_cancelling || !m_generation)
        return;
    m_cancelling = true;
    m_flag->requested = true;
    m_flag = std::make_shared<CancelFlag>();
    {
        const std::lock_guard lock(m_generation->guard->mutex);
        m_generation->guard->cancelRequested = true;
        ++m_generation->guard->cancelsInFlight;
    }
    m_generation->guard->changed.notify_all();
    m_cancelTimer.start(kReachMs);
}

void Connection::cancelDeadline()
{
    if (!busy() || !m_cancelling)
        return;
    // The stop did not reach the server in time, or the statement did not end after it:
    // the window gets control back and the stuck worker is left behind.
    qCWarning(lcRed) << "Sentencia abandonada: no paró a tiempo; su sesión se cierra cuando vuelva";
    retire();
    emit abandoned();
}

void Connection::run(std::function<void(const JobContext &)> work, std::function<void(const DbError &)> failed)
{
    post(std::move(work), std::move(failed), true);
}

void Connection::runQuietly(std::function<void(const JobContext &)> work,
                            std::function<void(const DbError &)> failed)
{
    post(std::move(work), std::move(failed), false);
}

void Connection::post(std::function<void(const JobContext &)> work, std::function<void(const DbError &)> failed,
                      bool busy)
{
    aboutToPost();
    Generation &g = generation();
    if (busy && m_busy++ == 0)
        emit busyChanged(true);
    g.worker->post(
        [worker = g.worker.get(), channel = g.channel, receiver = this, flag = m_flag, work = std::move(work),
         failed = std::move(failed), busy] {
            JobContext context;
            context.m_worker = worker;
            context.m_cancel = flag;
            context.m_channel = channel;
            context.m_connection = receiver;
            worker->startJob();
            std::exception_ptr error;
            try {
                work(context);
            } catch (...) {
                error = std::current_exception();
            }
            worker->endJob(flag->requested);
            std::optional<DbError> dbError;
            if (error) {
                dbError = errorOf(error);
                if (dbError->connectionLost())
                    worker->markLost();
            }
            // Through the channel: the connection lives when this runs.
            context.reply([receiver, dbError, failed, busy] {
                // Free before the failure is told: whoever tells it with a box must not
                // leave the window looking busy behind it.
                receiver->jobDone(busy);
                if (dbError) {
                    // A lost session that could not be replaced: nothing is open on the
                    // server, and each statement from now on tries again.
                    if (dbError->step() == DbError::Step::Reconectar && receiver->m_state == State::Open) {
                        qCWarning(lcRed).noquote() << dbError->message();
                        receiver->m_linkSecurity = {};
                        receiver->m_serverId.clear();
                        receiver->setLinkLost(true);
                        emit receiver->linkSecurityChanged();
                    }
                    if (failed)
                        failed(*dbError);
                }
            });
        });
}

void Connection::setLinkLost(bool lost)
{
    if (m_linkLost == lost)
        return;
    m_linkLost = lost;
    emit linkLostChanged(lost);
}

void Connection::jobDone(bool busy)
{
    if (busy && --m_busy == 0) {
        m_cancelTimer.stop();
        m_cancelling = false;
        emit busyChanged(false);
    }
}
