#include "Connection.h"

#include <QThread>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#endif

#include <condition_variable>
#include <mutex>
#include <thread>

// What a cancel needs while the worker is busy: the session, and the number of
// cancels still talking to the server, which the next job waits for so that a late
// "stop" never reaches the statement after the one it was meant for.
struct CancelGate
{
    std::mutex mutex;
    std::condition_variable idle;
    int inFlight = 0;
    std::shared_ptr<Session> session;
};

// Lives on the connection's thread and owns the session there.
class ConnectionWorker : public QObject
{
public:
    explicit ConnectionWorker(std::shared_ptr<CancelGate> gate) : m_gate(std::move(gate)) {}
    ~ConnectionWorker() override { install(nullptr); }

    Session *session() const { return m_session.get(); }
    QString lastOpenError = QStringLiteral("SQL Error: not connected");

    // Puts a new session in place (or none), closing the one it replaces.
    void install(std::shared_ptr<Session> session)
    {
        std::shared_ptr<Session> old;
        {
            const std::lock_guard lock(m_gate->mutex);
            old = std::exchange(m_gate->session, session);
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

    void waitForCancels()
    {
        std::unique_lock lock(m_gate->mutex);
        m_gate->idle.wait(lock, [this] { return m_gate->inFlight == 0; });
    }

private:
    std::shared_ptr<CancelGate> m_gate;
    std::shared_ptr<Session> m_session;
};

Session *JobContext::session() const
{
    return m_worker->session();
}

Session &JobContext::openSession() const
{
    Session *s = m_worker->session();
    if (!s || !s->isOpen())
        throw DbError(m_worker->lastOpenError);
    return *s;
}

void JobContext::reply(std::function<void()> fn) const
{
    QMetaObject::invokeMethod(m_receiver, std::move(fn), Qt::QueuedConnection);
}

namespace {

QString messageOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Error &e) {
        return e.message();
    } catch (const std::bad_alloc &) {
        return QStringLiteral("No hay memoria suficiente para el resultado");
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Error desconocido");
    }
}

} // namespace

Connection::Connection(QObject *parent)
    : QObject(parent), m_gate(std::make_shared<CancelGate>()), m_flag(std::make_shared<CancelFlag>())
{
}

Connection::~Connection()
{
    shutDown();
}

void Connection::shutDown()
{
    if (!m_thread)
        return;
    cancel();
    m_state = State::Closed;
    // The worker closes its session when it is deleted, after the job that runs now.
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_worker = nullptr;
}

void Connection::open()
{
    if (m_state != State::Closed)
        return;
    m_state = State::Opening;
    const quint64 request = ++m_openRequest;
    std::shared_ptr<Session> session = createSession();
    post(
        [session, request, this](const JobContext &c) {
            c.m_worker->install(session);
            try {
                session->open();
            } catch (const Error &e) {
                c.m_worker->lastOpenError = e.message();
                throw;
            }
            c.reply([this, request] {
                if (request != m_openRequest || m_state != State::Opening)
                    return;
                m_state = State::Open;
                emit opened();
            });
        },
        [this, request](const QString &message) {
            m_lastOpenError = message;
            if (request != m_openRequest || m_state != State::Opening)
                return;
            m_state = State::Closed;
            emit openFailed(message);
        },
        true);
}

void Connection::close()
{
    if (m_state == State::Closed)
        return;
    const bool wasOpen = m_state == State::Open;
    if (wasOpen)
        emit beforeDisconnect();
    m_state = State::Closed;
    ++m_openRequest; // an open still on its way no longer counts
    cancel();
    post([](const JobContext &c) { c.m_worker->install(nullptr); }, {}, false);
    if (wasOpen)
        emit afterDisconnect();
}

void Connection::cancel()
{
    if (!busy() || m_flag->requested)
        return;
    m_flag->requested = true;
    m_flag = std::make_shared<CancelFlag>();
    std::shared_ptr<CancelGate> gate = m_gate;
    {
        const std::lock_guard lock(gate->mutex);
        ++gate->inFlight;
    }
    // The worker is inside the client library; the stop request goes on a thread of its own.
    std::thread([gate] {
        std::shared_ptr<Session> session;
        {
            const std::lock_guard lock(gate->mutex);
            session = gate->session;
        }
        if (session) {
            try {
                session->cancel();
            } catch (...) {
                // The statement then runs to its end.
            }
        }
        {
            const std::lock_guard lock(gate->mutex);
            --gate->inFlight;
        }
        gate->idle.notify_all();
    }).detach();
}

void Connection::run(std::function<void(const JobContext &)> work, std::function<void(const QString &)> failed)
{
    post(std::move(work), std::move(failed), true);
}

void Connection::post(std::function<void(const JobContext &)> work, std::function<void(const QString &)> failed,
                      bool busy)
{
    if (!m_thread) {
        m_thread = new QThread;
        m_thread->setObjectName(objectName().isEmpty() ? QStringLiteral("conexion") : objectName());
        m_worker = new ConnectionWorker(m_gate);
        m_worker->moveToThread(m_thread);
        connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
        // Reading rows must not take the processor from the window.
        connect(m_thread, &QThread::started, m_worker, [] {
#ifdef Q_OS_LINUX
            setpriority(PRIO_PROCESS, 0, 5);
#endif
        }, Qt::DirectConnection);
        m_thread->start();
    }
    if (busy && m_busy++ == 0)
        emit busyChanged(true);
    QMetaObject::invokeMethod(
        m_worker,
        [worker = m_worker, receiver = this, flag = m_flag, work = std::move(work),
         failed = std::move(failed), busy] {
            worker->waitForCancels();
            JobContext context;
            context.m_worker = worker;
            context.m_cancel = flag;
            context.m_receiver = receiver;
            std::exception_ptr error;
            try {
                work(context);
            } catch (...) {
                error = std::current_exception();
            }
            if (flag->requested && worker->session()) {
                try {
                    worker->session()->afterCancel();
                } catch (...) {
                    // The next statement reports a session that did not recover.
                }
            }
            const QString message = error ? messageOf(error) : QString();
            context.reply([receiver, error, message, failed, busy] {
                if (error && failed)
                    failed(message);
                receiver->jobDone(busy);
            });
        },
        Qt::QueuedConnection);
}

void Connection::jobDone(bool busy)
{
    if (busy && --m_busy == 0)
        emit busyChanged(false);
}
