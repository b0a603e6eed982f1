#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

struct SshTunnelSettings
{
    QString host;       // an address, or an alias of the user's ~/.ssh/config
    QString user;       // empty: what ssh would choose
    int port = 0;       // 0: what ssh would choose
    QString targetHost; // the database server, as the SSH host reaches it
    int targetPort = 3306;
    int connectSeconds = 10;
};

// The system's OpenSSH client, started as a process, forwarding a Unix socket in a
// private folder to the database server. The user's ~/.ssh/config, agent, keys, known
// hosts and jump hosts all apply; ssh's questions (an unknown host key, a passphrase)
// go to the program's own prompt through SSH_ASKPASS, and the time a person spends on
// one does not count against the time-out.
//
// Lock rule: m_lock guards every member below it; the watcher thread takes it only to
// record that ssh ended. socketPath() and stop() may come from any thread.
//
// The process ends with the tunnel, with the thread that started it (the kernel sends
// it SIGTERM when that thread goes, a crash included), or at the next start through its
// pid file.
class SshTunnel
{
public:
    explicit SshTunnel(SshTunnelSettings settings);
    ~SshTunnel();
    SshTunnel(const SshTunnel &) = delete;
    SshTunnel &operator=(const SshTunnel &) = delete;

    // The socket to connect to. Starts ssh first when it is not running and waits until
    // the socket takes connections; throws DbError (step Tunel) when ssh ends first or
    // does not get there within the connect time-out. A cancel flag, when given, stops
    // ssh and ends the wait.
    QString socketPath(const std::atomic<bool> *cancel = nullptr);
    // Ends ssh, if it runs.
    void stop();
    // Runs on the watcher's thread when ssh ends without being asked to, with the last
    // line ssh wrote about it.
    void setOnExit(std::function<void(const QString &lastError)> onExit);
    const SshTunnelSettings &settings() const { return m_settings; }

    // The private folder of the program's sockets and pid files (mode 0700).
    static QString runtimeFolder();
    // The folder exists, belongs to this user and only this user can enter it.
    static bool isPrivate(const QString &folder);
    // A line of ssh's that says what it did, not why it ended ("Warning: Permanently
    // added …"); the message of an ended tunnel quotes the last line that is no notice.
    static bool isNotice(const QString &line);
    // Ends the ssh processes of tunnels whose program is gone.
    static void endOrphans();
    // Where ssh's questions go: the helper program and the prompt's socket. Without
    // them ssh runs in batch mode and never asks.
    static void setAskpass(const QString &helper, const QString &promptSocket);
    // A prompt for ssh is open: the time-out waits.
    static void promptOpened();
    static void promptClosed();

private:
    struct Run;
    void start(std::unique_lock<std::mutex> &lock);
    void watch(const std::shared_ptr<Run> &run, int errors);
    void stopLocked(std::unique_lock<std::mutex> &lock);

    const SshTunnelSettings m_settings;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::shared_ptr<Run> m_run; // the ssh that runs or last ran
    std::thread m_watcher;
    std::function<void(const QString &)> m_onExit;
};
