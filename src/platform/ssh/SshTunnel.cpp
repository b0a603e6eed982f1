/*
 * Runs an ssh process that forwards a local Unix socket to a database server, and gives callers
 * the path of that socket. socketPath() reuses a tunnel that answers or has start() launch one,
 * then waits until the socket accepts connections. Each ssh has a watcher thread that forks it,
 * reads its errors and reaps it. The callers and that thread share a Run under m_lock and signal
 * its changes through m_changed. A pid file beside each socket lets endOrphans() find the ssh
 * processes a dead program left.
 */
#include "SshTunnel.h"

#include "platform/BackgroundOwner.h"
#include "platform/Registro.h"
#include "platform/db/DbError.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

using Clock = std::chrono::steady_clock;

namespace {

// Shared by every tunnel of the program: a prompt open for one stops the time-out of all.
std::atomic<int> g_promptsOpen{0};
// With the process id it makes each socket name unique among the tunnels of this program.
std::atomic<int> g_tunnelSerial{0};

// Guards the two strings below, which belong to the whole program and not to one tunnel.
std::mutex g_askpassLock;
QString g_askpassHelper;
QString g_askpassSocket;

DbError tunnelError(const QString &why)
{
    // Logs and builds the error but does not throw it; the callers do.
    qCWarning(lcSsh).noquote() << "El túnel SSH no se abrió:" << why;
    return DbError(QStringLiteral("al abrir el túnel SSH: ") + why, DbError::Category::Otro, 0, {},
                   DbError::Step::Tunel);
}

// Connects for real, because a socket file can outlive the ssh that made it and then refuses
// connections. The connection is closed at once.
bool socketAnswers(const QByteArray &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address starts zeroed and the last byte is not written, so sun_path stays terminated.
    std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

bool processAlive(pid_t pid)
{
    // Signal 0 only asks whether the process exists; EPERM means that it does but belongs to
    // another user. Ids of 0 or less are refused first, since kill() takes them as groups of
    // processes.
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

// A host or user given to ssh must never read as one of its options.
bool safeWord(const QString &word)
{
    // An empty word passes: an empty user means no -l option, and start() tests for an empty host
    // itself.
    if (word.startsWith(u'-'))
        return false;
    for (const QChar c : word) {
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

} // namespace

// One ssh process and what the tunnel knows of it.
struct SshTunnel::Run
{
    // start() sets the socket and the pid file before the watcher exists and they do not change
    // afterwards. The other fields change under m_lock.
    QByteArray socket;
    QString pidFile;
    // Also -1 after a failed fork, so the code that sends signals tests for pid > 0.
    pid_t pid = -1;
    bool started = false;   // the process exists (or failed to)
    bool ended = false;     // the process is gone and reaped
    bool stopAsked = false; // ended because the tunnel asked
    QString lastError;      // the last line ssh wrote
    // As waitpid() gives it: the exit code has to be taken out with WIFEXITED and WEXITSTATUS.
    int status = 0;
};

SshTunnel::SshTunnel(SshTunnelSettings settings) : m_settings(std::move(settings)) {}

SshTunnel::~SshTunnel()
{
    // Joins the watcher, which uses this object; destroying a std::thread that can still be joined
    // would end the program.
    stop();
}

void SshTunnel::setOnExit(std::function<void(const QString &)> onExit)
{
    const std::lock_guard lock(m_lock);
    // watch() calls it on the watcher's thread, without the lock, when ssh ends and the tunnel did
    // not ask. It must not call stop() or socketPath(), which could make that thread join itself.
    m_onExit = std::move(onExit);
}

QString SshTunnel::runtimeFolder()
{
    // Without a usable XDG_RUNTIME_DIR the folder goes under the temporary one, with the user's id
    // in its name so that users do not share it. The result of chmod is not looked at here:
    // start() checks the folder with isPrivate().
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty() || !QFileInfo(base).isDir())
        base = QDir::tempPath() + QStringLiteral("/tarvenix-") + QString::number(::getuid());
    const QString folder = base + QStringLiteral("/tarvenix");
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    return folder;
}

bool SshTunnel::isPrivate(const QString &folder)
{
    // lstat does not follow a symbolic link, so a link to a private folder is refused. The mask
    // 077 covers group and others: 0700 gives 0 and passes, 0750 gives 050 and does not.
    struct stat info {};
    return ::lstat(QFile::encodeName(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode)
           && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

// Read at each start, so a running ssh keeps the values it was started with. Unless both are set,
// ssh is told not to ask.
void SshTunnel::setAskpass(const QString &helper, const QString &promptSocket)
{
    const std::lock_guard lock(g_askpassLock);
    g_askpassHelper = helper;
    g_askpassSocket = promptSocket;
}

void SshTunnel::promptOpened()
{
    // Each call needs its promptClosed(): a count left above zero would keep the time-outs stopped
    // for good.
    ++g_promptsOpen;
}

void SshTunnel::promptClosed()
{
    --g_promptsOpen;
}

QString SshTunnel::socketPath(const std::atomic<bool> *cancel)
{
    std::unique_lock lock(m_lock);
    // An ssh that runs but no longer answers on its socket does not count as a tunnel and is
    // replaced.
    if (m_run && m_run->started && !m_run->ended && socketAnswers(m_run->socket))
        return QFile::decodeName(m_run->socket);
    // Also needed when the old ssh has already ended: its watcher must be joined before start()
    // assigns m_watcher, as assigning over a joinable thread ends the program.
    stopLocked(lock);
    start(lock);
    // The loop's wait releases the lock, and another call may then put a new Run in m_run; this
    // copy keeps the one started here.
    const std::shared_ptr<Run> run = m_run;
    // The time-out counts only while nobody is at one of ssh's prompts, and leaves ssh
    // its own connect time-out first.
    const auto budget = std::chrono::seconds(m_settings.connectSeconds + 2);
    Clock::duration waited{};
    auto last = Clock::now();
    for (;;) {
        // Looked at before the socket, so the error carries ssh's own last line when there is one.
        // A failed execve ends here too, with code 127.
        if (run->ended) {
            const QString why = !run->lastError.isEmpty() ? run->lastError
                                : WIFEXITED(run->status)
                                    ? QStringLiteral("ssh terminó con el código %1").arg(WEXITSTATUS(run->status))
                                    : QStringLiteral("ssh terminó");
            throw tunnelError(why);
        }
        if (socketAnswers(run->socket))
            return QFile::decodeName(run->socket);
        if (cancel && cancel->load()) {
            stopLocked(lock);
            throw tunnelError(QStringLiteral("cancelado"));
        }
        const auto now = Clock::now();
        // With connectSeconds at 10 the budget is 12 seconds. Half a minute at a prompt adds
        // nothing, since last moves on in either case and that time is dropped.
        if (g_promptsOpen.load() == 0)
            waited += now - last;
        last = now;
        if (waited > budget) {
            stopLocked(lock);
            throw tunnelError(QStringLiteral("ssh no abrió el túnel en %1 s").arg(m_settings.connectSeconds));
        }
        // Nothing signals that the socket is ready, so it is tried every 25 ms. An ssh that ends
        // wakes the wait sooner. The lock is free meanwhile, which lets watch() record the end.
        m_changed.wait_for(lock, std::chrono::milliseconds(25));
    }
}

void SshTunnel::start(std::unique_lock<std::mutex> &lock)
{
    // Called with the lock held and no watcher left to join. The checks throw before m_run is
    // touched.
    if (!safeWord(m_settings.host) || m_settings.host.isEmpty())
        throw tunnelError(QStringLiteral("el servidor SSH «%1» no es válido").arg(m_settings.host));
    if (!safeWord(m_settings.user))
        throw tunnelError(QStringLiteral("el usuario SSH «%1» no es válido").arg(m_settings.user));
    // ssh resolves the target on the server's side, so localhost is the SSH server itself.
    QString target = m_settings.targetHost.isEmpty() ? QStringLiteral("localhost") : m_settings.targetHost;
    if (!safeWord(target))
        throw tunnelError(QStringLiteral("el servidor de la base de datos «%1» no es válido").arg(target));
    // -L separates its fields with colons, so the address ::1 has to be written [::1].
    if (target.contains(u':') && !target.startsWith(u'['))
        target = u'[' + target + u']';
    // The full path is needed because execve() does not search PATH.
    const QString ssh = QStandardPaths::findExecutable(QStringLiteral("ssh"));
    if (ssh.isEmpty())
        throw tunnelError(QStringLiteral("no se encuentra el programa ssh (paquete openssh-client)"));

    auto run = std::make_shared<Run>();
    const QString folder = runtimeFolder();
    // Another user's folder (a fallback under /tmp made by someone else) could swap the socket.
    if (!isPrivate(folder))
        throw tunnelError(QStringLiteral("la carpeta %1 no es privada de este usuario").arg(folder));
    // The first tunnel of process 1234 is tunel-1234-1. endOrphans() finds the pid files by this
    // prefix.
    const QString name =
        QStringLiteral("tunel-%1-%2").arg(::getpid()).arg(g_tunnelSerial.fetch_add(1) + 1);
    run->socket = QFile::encodeName(folder + u'/' + name + QStringLiteral(".sock"));
    run->pidFile = folder + u'/' + name + QStringLiteral(".pid");
    // An earlier process with the same id may have left a socket with this name.
    QFile::remove(QFile::decodeName(run->socket));

    QString helper, promptSocket;
    {
        // Taken while m_lock is held; setAskpass() takes only this one, so the two cannot block
        // each other.
        const std::lock_guard askpass(g_askpassLock);
        helper = g_askpassHelper;
        promptSocket = g_askpassSocket;
    }
    const bool canAsk = !helper.isEmpty() && !promptSocket.isEmpty();
    // ExitOnForwardFailure makes ssh end when it cannot open the socket, which socketPath() sees
    // as an ended run. Three unanswered probes 10 seconds apart end a dead connection in about 30
    // seconds. The mask 0177 leaves the socket readable and writable by its owner alone.
    // BatchMode=yes makes ssh fail instead of asking when there is no helper.
    QStringList args{QStringLiteral("-N"),
                     QStringLiteral("-T"),
                     QStringLiteral("-o"), QStringLiteral("ExitOnForwardFailure=yes"),
                     QStringLiteral("-o"), QStringLiteral("ServerAliveInterval=10"),
                     QStringLiteral("-o"), QStringLiteral("ServerAliveCountMax=3"),
                     QStringLiteral("-o"), QStringLiteral("StreamLocalBindUnlink=yes"),
                     QStringLiteral("-o"), QStringLiteral("StreamLocalBindMask=0177"),
                     QStringLiteral("-o"), QStringLiteral("ConnectTimeout=%1").arg(m_settings.connectSeconds),
                     QStringLiteral("-o"), canAsk ? QStringLiteral("BatchMode=no") : QStringLiteral("BatchMode=yes")};
    if (!m_settings.user.isEmpty())
        args << QStringLiteral("-l") << m_settings.user;
    if (m_settings.port > 0)
        args << QStringLiteral("-p") << QString::number(m_settings.port);
    // After "--" ssh reads no more of its own options, so the host comes last.
    args << QStringLiteral("-L")
         << QFile::decodeName(run->socket) + u':' + target + u':' + QString::number(m_settings.targetPort)
         << QStringLiteral("--") << m_settings.host;

    // Everything the child needs is ready before the fork: after it, only calls that
    // are safe in a forked child of a threaded process.
    std::vector<QByteArray> argStore{QFile::encodeName(ssh)};
    for (const QString &a : args)
        argStore.push_back(a.toLocal8Bit());
    std::vector<QByteArray> envStore;
    // Values inherited from this program's environment are dropped, so the variables appear once,
    // or not at all when ssh cannot ask.
    for (char **e = environ; *e; ++e) {
        const QByteArray entry(*e);
        if (!entry.startsWith("SSH_ASKPASS=") && !entry.startsWith("SSH_ASKPASS_REQUIRE=")
            && !entry.startsWith("TARVENIX_PREGUNTA_SSH="))
            envStore.push_back(entry);
    }
    if (canAsk) {
        envStore.push_back("SSH_ASKPASS=" + QFile::encodeName(helper));
        // With force, ssh uses the helper even if it has a terminal or no display.
        envStore.push_back("SSH_ASKPASS_REQUIRE=force");
        envStore.push_back("TARVENIX_PREGUNTA_SSH=" + QFile::encodeName(promptSocket));
    }

    m_run = run;
    // The watcher starts ssh, so the kernel ends ssh when this thread ends: with the
    // tunnel, or with the program however it ends.
    // At the program's end ssh is told to go, even when it was stopped.
    auto enrolment = BackgroundOwner::enroll(QStringLiteral("el túnel SSH a ") + m_settings.host, [this, run] {
        const std::lock_guard lock(m_lock);
        if (!run->ended && run->pid > 0) {
            // Marks the end as asked for, so that watch() does not call m_onExit.
            run->stopAsked = true;
            ::kill(run->pid, SIGTERM);
            ::kill(run->pid, SIGCONT);
        }
    });
    m_watcher = std::thread([this, run, argStore = std::move(argStore), envStore = std::move(envStore),
                             enrolment = std::move(enrolment)] {
        // The pointers lead into argStore and envStore, which the lambda owns, so they stay valid
        // until execve(). Both lists end with the null pointer that it requires.
        std::vector<char *> argv, envp;
        for (const QByteArray &a : argStore)
            argv.push_back(const_cast<char *>(a.constData()));
        argv.push_back(nullptr);
        for (const QByteArray &e : envStore)
            envp.push_back(const_cast<char *>(e.constData()));
        envp.push_back(nullptr);
        // Both ends close at the execve; only the copy that dup2() makes on stderr, which lacks
        // the flag, stays open in ssh. That is how the reader can see the end of the pipe.
        int errors[2];
        if (::pipe2(errors, O_CLOEXEC) != 0) {
            const std::lock_guard lock(m_lock);
            // started is set on failure as well, because start() waits for it and nothing else
            // would wake it.
            run->started = run->ended = true;
            run->lastError = QString::fromLocal8Bit(std::strerror(errno));
            m_changed.notify_all();
            return;
        }
        // Taken before the fork for the child to compare. If the program died before prctl() took
        // effect, no signal would come; the child then sees another parent and leaves.
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent)
                ::_exit(127);
            ::setsid();
            // setsid() has taken away the controlling terminal and stdin is /dev/null, so ssh
            // cannot ask there. Only stderr goes to the pipe.
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, STDIN_FILENO);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(errors[1], STDERR_FILENO);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(errors[1]);
        {
            // pid and started change together, so whoever sees started also sees the id to signal.
            const std::lock_guard lock(m_lock);
            run->pid = pid;
            run->started = true;
            if (pid < 0) {
                run->ended = true;
                run->lastError = QString::fromLocal8Bit(std::strerror(errno));
            }
        }
        m_changed.notify_all();
        if (pid < 0) {
            ::close(errors[0]);
            return;
        }
        {
            // The first line holds the ids of ssh and of this program, the second the socket, as
            // endOrphans() reads them.
            QFile file(run->pidFile);
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                file.write(QByteArray::number(pid) + ' ' + QByteArray::number(parent) + '\n' + run->socket + '\n');
        }
        // Stays on this thread until ssh ends: Linux ties the death signal to the thread that
        // forked, so returning earlier would end ssh.
        watch(run, errors[0]);
    });
    // Releases the lock so that the watcher can set the fields. It returns when the process exists
    // or could not be made; whether the tunnel works is for socketPath() to find out.
    m_changed.wait(lock, [&] { return run->started; });
}

bool SshTunnel::isNotice(const QString &line)
{
    // ssh tells these on its way and goes on: they are no reason for an end.
    return line.startsWith(QLatin1String("Warning: Permanently added"));
}

void SshTunnel::watch(const std::shared_ptr<Run> &run, int errors)
{
    // What ssh says until it ends; its last line is why it ended. A child of ssh may
    // keep the pipe open, so the process itself is looked at too.
    QByteArray pending;
    QString lastLine;
    int status = 0;
    for (;;) {
        pollfd p{errors, POLLIN, 0};
        // The 200 ms limit gives waitpid() below its turn when the pipe stays open and silent.
        if (::poll(&p, 1, 200) > 0) {
            char buffer[4096];
            const ssize_t n = ::read(errors, buffer, sizeof buffer);
            if (n > 0) {
                pending.append(buffer, n);
                qsizetype end;
                // A read can end in the middle of a line; the rest stays in pending until its end
                // arrives.
                while ((end = pending.indexOf('\n')) >= 0) {
                    const QString line = QString::fromLocal8Bit(pending.left(end)).trimmed();
                    pending.remove(0, end + 1);
                    if (!line.isEmpty() && !isNotice(line))
                        lastLine = line;
                }
                // Reads what is there before looking at the process, so the reason ssh wrote just
                // before ending is not lost.
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            // Every writer closed the pipe: ssh is ending.
            ::waitpid(run->pid, &status, 0);
            break;
        }
        // Gives 0 while ssh runs. ECHILD means there is no such child left to wait for, so its
        // status stays 0.
        const pid_t done = ::waitpid(run->pid, &status, WNOHANG);
        if (done == run->pid || (done < 0 && errno == ECHILD))
            break;
    }
    // The last message may have come without a line end.
    if (const QString rest = QString::fromLocal8Bit(pending).trimmed(); !rest.isEmpty() && !isNotice(rest))
        lastLine = rest;
    std::function<void(const QString &)> onExit;
    {
        const std::lock_guard lock(m_lock);
        // Once reaped, the id may go to another process; ended keeps the other methods from
        // signalling it.
        run->ended = true;
        run->status = status;
        run->lastError = lastLine;
        if (!run->stopAsked)
            onExit = m_onExit;
    }
    QFile::remove(QFile::decodeName(run->socket));
    QFile::remove(run->pidFile);
    m_changed.notify_all();
    // Called without the lock, so the callback can use methods that take it, such as setOnExit().
    if (onExit)
        onExit(lastLine.isEmpty() ? QStringLiteral("ssh terminó") : lastLine);
}

void SshTunnel::stop()
{
    std::unique_lock lock(m_lock);
    // On return the watcher has been joined: ssh is reaped and its socket and pid file have been
    // removed.
    stopLocked(lock);
}

void SshTunnel::stopLocked(std::unique_lock<std::mutex> &lock)
{
    if (m_run && !m_run->ended && m_run->pid > 0) {
        // Set before the signal, so that watch() cannot take this end for one nobody asked for.
        m_run->stopAsked = true;
        ::kill(m_run->pid, SIGTERM);
        // ssh ends at once on SIGTERM; one that does not is killed.
        if (!m_changed.wait_for(lock, std::chrono::seconds(1), [&] { return m_run->ended; }))
            ::kill(m_run->pid, SIGKILL);
    }
    if (m_watcher.joinable()) {
        // The lock is released for the join because watch() needs it to finish. Moving the thread
        // out first leaves m_watcher empty, so another caller that comes in meanwhile does not
        // join it twice.
        std::thread watcher = std::move(m_watcher);
        lock.unlock();
        watcher.join();
        lock.lock();
    }
}

void SshTunnel::endOrphans()
{
    const QDir folder(runtimeFolder());
    for (const QString &name : folder.entryList({QStringLiteral("tunel-*.pid")}, QDir::Files)) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = file.readAll().split('\n');
        file.close();
        // value() gives an empty array where a part is missing, which becomes id 0; processAlive()
        // takes that as dead, so a broken file is cleared away.
        const QList<QByteArray> ids = lines.value(0).split(' ');
        const pid_t ssh = pid_t(ids.value(0).toInt());
        const pid_t owner = pid_t(ids.value(1).toInt());
        const QByteArray socket = lines.value(1);
        // Files of another running program are left alone. One with this process's own id counts
        // as left by an earlier process with that number, so this must run before the program
        // opens its tunnels.
        if (processAlive(owner) && owner != ::getpid())
            continue;
        // Only an ssh that still serves that socket: the id may belong to another
        // process by now.
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(ssh));
        // start() put the socket path in the -L argument, so ssh's command line contains it.
        if (!socket.isEmpty() && cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(socket))
            ::kill(ssh, SIGTERM);
        // Both files go whether or not a process was found to end.
        QFile::remove(QFile::decodeName(socket));
        file.remove();
    }
}
