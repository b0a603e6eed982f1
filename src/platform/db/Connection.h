#pragma once

#include "Session.h"

#include <QObject>

#include <functional>
#include <memory>

class QThread;
class ConnectionWorker;
struct CancelGate;

// What a job running on the worker thread can use.
class JobContext
{
public:
    // The session, or null when none was ever opened.
    Session *session() const;
    // The session when it is open; otherwise throws the last open's error.
    Session &openSession() const;
    const CancelFlag &cancel() const { return *m_cancel; }
    // Runs fn on the window's thread, after every reply posted before it.
    void reply(std::function<void()> fn) const;

private:
    friend class Connection;
    ConnectionWorker *m_worker = nullptr;
    std::shared_ptr<CancelFlag> m_cancel;
    QObject *m_receiver = nullptr; // the connection, which outlives its worker's jobs
};

// One connection to a database server, as the window sees it. Every call into the
// client library runs on the connection's own worker thread, one job after another;
// the window gets results back as replies on its own thread and never waits.
// Closing an open connection closes the queries that run over it first, then
// reports afterDisconnect.
class Connection : public QObject
{
    Q_OBJECT
public:
    explicit Connection(QObject *parent = nullptr);
    ~Connection() override;

    bool connected() const { return m_state == State::Open; }
    bool opening() const { return m_state == State::Opening; }
    // A statement, a script or a connect is running on the worker.
    bool busy() const { return m_busy > 0; }

    // Connects in the background: opened() or openFailed() tells how it went.
    void open();
    // Takes effect at once for the window; the session closes in the background,
    // after whatever runs now is cancelled.
    void close();
    // Stops the running statement, if any.
    void cancel();

    // Runs work on the worker thread with the session (null when it never opened).
    // Whatever work throws reaches failed, on the window's thread. The connection is
    // busy until both have run.
    void run(std::function<void(const JobContext &)> work, std::function<void(const QString &)> failed);

    // The message of the last failed open, for jobs that need an open session.
    QString lastOpenError() const { return m_lastOpenError; }

signals:
    void opened();
    void openFailed(const QString &message);
    void beforeDisconnect();
    void afterDisconnect();
    void busyChanged(bool busy);

protected:
    // A session with a copy of this connection's settings; the client library is
    // only called once it runs on the worker.
    virtual std::unique_ptr<Session> createSession() const = 0;
    // For destructors: closes and stops the worker without reporting.
    void shutDown();

private:
    enum class State { Closed, Opening, Open };
    void post(std::function<void(const JobContext &)> work, std::function<void(const QString &)> failed, bool busy);
    void jobDone(bool busy);

    State m_state = State::Closed;
    int m_busy = 0;
    quint64 m_openRequest = 0;
    QString m_lastOpenError;
    QThread *m_thread = nullptr;
    ConnectionWorker *m_worker = nullptr;
    std::shared_ptr<CancelGate> m_gate;
    // Jobs posted until the next cancel share this flag.
    std::shared_ptr<CancelFlag> m_flag;
};
