#pragma once

#include "Session.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class Connection;
class ReplyChannel;
class ConnectionWorker;
struct Generation;

// What a job running on the worker thread can use.
class JobContext
{
public:
    // The session, or null when none is open.
    Session *session() const;
    // The session, ready for a statement. A session whose link was lost, or that is
    // found dead before the statement, is replaced by a new one with the same settings
    // first (reconnected() tells the window); a failed reconnect throws at step
    // Reconectar. Throws the last open's error when the connection never opened.
    Session &openSession() const;
    const CancelFlag &cancel() const { return *m_cancel; }
    // A failure the job handled itself meant the link is gone: the next job reconnects.
    void sessionLost() const;
    // Runs fn on the window's thread, after every reply posted before it, unless the
    // connection has let go of this worker by then.
    void reply(std::function<void()> fn) const;

private:
    friend class Connection;
    ConnectionWorker *m_worker = nullptr;
    std::shared_ptr<CancelFlag> m_cancel;
    std::shared_ptr<ReplyChannel> m_channel;
    Connection *m_connection = nullptr; // reached only through replies
};

// One connection to a database server, as the window sees it. Every call into the
// client library runs on the connection's own worker thread, one job after another;
// the window gets results back as replies on its own thread and never waits.
//
// Nothing waits forever. A cancel is one stop request at a time; when the statement
// has not stopped soon after (or the stop cannot reach the server at all), the worker
// is abandoned: the window gets control back at once, the stuck session is closed in
// the background whenever its call returns, and the next job runs on a new worker with
// a new session. A session whose link was lost is replaced on the next job, once,
// without re-sending what failed. Closing or destroying a connection never waits for a
// worker stuck in a client library longer than a second.
class Connection : public QObject
{
    Q_OBJECT
public:
    explicit Connection(QObject *parent = nullptr);
    ~Connection() override;

    bool connected() const { return m_state == State::Open; }
    // The link was lost and could not be made again: still connected for the next
    // statement, which tries once more, but nothing is open on the server now.
    bool linkLost() const { return m_linkLost; }
    bool opening() const { return m_state == State::Opening; }
    // A job posted now finds a session: the connection is open, or opens by itself
    // first (and is opening from now on).
    virtual bool readyForJob() { return connected(); }
    // A statement, a script or a connect is running on the worker.
    bool busy() const { return m_busy > 0; }

    Timeouts timeouts;

    // Connects in the background: opened() or openFailed() tells how it went.
    void open();
    // Takes effect at once for the window; what runs is cancelled and the session
    // closes in the background.
    void close();
    // Stops the running statement, if any; a second press while one stop is on its way
    // does nothing more.
    void cancel();

    // Runs work on the worker thread. Whatever work throws reaches failed, on the
    // window's thread. The connection is busy until both have run.
    void run(std::function<void(const JobContext &)> work, std::function<void(const DbError &)> failed);
    // The same for work the user did not ask for (reading the catalog): the connection
    // does not look busy meanwhile, and a statement the user sends waits behind it.
    void runQuietly(std::function<void(const JobContext &)> work, std::function<void(const DbError &)> failed);

    // The message of the last failed open, for jobs that need an open session.
    QString lastOpenError() const { return m_lastOpenError; }
    // How the server quotes a name, as its session said when it opened.
    QString identifierQuote() const { return m_identifierQuote; }
    // What protects the link of the session opened last.
    const LinkSecurity &linkSecurity() const { return m_linkSecurity; }
    // The session opened last as the server's session list names it (Session::serverId).
    QString serverId() const { return m_serverId; }

    // How long a cancel may take before the worker is abandoned: the stop request must
    // reach the server within the first, the statement must end within the second.
    static constexpr int kReachMs = 750;
    static constexpr int kStopMs = 3000;
    // How long a session that did not stop gets after KILL QUERY before KILL.
    static constexpr int kKillAfterMs = 2000;
    // A request silent this long has its link checked, then again at this interval.
    static constexpr int kSilenceMs = 20000;
    static constexpr int kCheckEveryMs = 5000;

    // Waits up to the deadline for every worker this connection let go of, and its
    // guardian; those still stuck in a client library are left to the process's end.
    void waitForWorkers(QDeadlineTimer deadline);

signals:
    void opened();
    void openFailed(const QString &message);
    // Closing: also when it was still opening; nothing that was queued will answer.
    void beforeDisconnect();
    void afterDisconnect();
    void busyChanged(bool busy);
    // A lost session was replaced by a new one before a statement.
    void reconnected();
    // A lost session could not be replaced; the next statement tries again.
    void linkLostChanged(bool lost);
    // A statement that would not stop was left behind; what waited for it ends now.
    void abandoned();
    // What protects the link changed: a session opened, reopened or closed.
    void linkSecurityChanged();
    // Something about the link the user should read (a tunnel that ended, …).
    void notice(const QString &text);

protected:
    // Makes sessions with a copy of this connection's settings; the client library is
    // only called once a session runs on the worker.
    virtual SessionFactory sessionFactory() const = 0;
    // Before a job is queued: a connection that opens by itself does so here.
    virtual void aboutToPost() {}
    // For destructors: closes and lets go of the worker without reporting.
    void shutDown();
    // Opens as open() does, without looking busy meanwhile: for a connection that opens
    // by itself when a job comes.
    void openQuietly();

private:
    friend class ConnectionWorker;
    friend class SiblingConnection;
    enum class State { Closed, Opening, Open };
    void post(std::function<void(const JobContext &)> work, std::function<void(const DbError &)> failed, bool busy);
    void openAs(bool busy);
    void jobDone(bool busy);
    Generation &generation();
    // Lets go of the current worker: its replies are dropped from now on.
    void retire();
    void cancelDeadline();

    void setLinkLost(bool lost);

    State m_state = State::Closed;
    bool m_linkLost = false;
    int m_busy = 0;
    quint64 m_openRequest = 0;
    QString m_lastOpenError;
    QString m_identifierQuote = QStringLiteral("\"");
    LinkSecurity m_linkSecurity;
    QString m_serverId;
    SessionFactory m_factory;
    std::shared_ptr<Generation> m_generation;
    // Workers let go of, until they end: their threads are joined, or left to the
    // process's end when stuck.
    std::vector<std::shared_ptr<Generation>> m_retired;
    // Jobs posted until the next cancel share this flag.
    std::shared_ptr<CancelFlag> m_flag;
    // The cancel on its way, if any.
    bool m_cancelling = false;
    QTimer m_cancelTimer;
};
