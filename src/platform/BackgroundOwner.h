#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

// The one owner of every wait at the program's end. A thread that may outlive what
// started it enrolls while it runs, with how to ask it to stop; at the end finish() asks
// them all at once and waits for them against one deadline, whatever is stuck. What is
// still running then is abandoned: the program ends without the destructors it could
// still be using.
//
// The program makes one, in main(), before anything starts a thread; where there is
// none (a test of one library) enrolling does nothing and each piece waits for its own.
class BackgroundOwner
{
public:
    using Clock = std::chrono::steady_clock;
    struct State;

    // Held by the enrolled work: ended() when it is over (or when it goes).
    class Enrolment
    {
    public:
        ~Enrolment();
        Enrolment(const Enrolment &) = delete;
        Enrolment &operator=(const Enrolment &) = delete;
        // From any thread, holding no lock of the work's own.
        void ended();

    private:
        friend class BackgroundOwner;
        Enrolment(std::shared_ptr<State> state, quint64 id) : m_state(std::move(state)), m_id(id) {}
        std::shared_ptr<State> m_state;
        quint64 m_id;
    };

    BackgroundOwner();
    ~BackgroundOwner();
    BackgroundOwner(const BackgroundOwner &) = delete;
    BackgroundOwner &operator=(const BackgroundOwner &) = delete;

    // From any thread. stop asks the work to end and must not block; it runs at most
    // once, on the thread that calls finish(), or at once when the end has begun.
    static std::shared_ptr<Enrolment> enroll(const QString &what, std::function<void()> stop);

    // From main(), once: asks everything enrolled to stop and waits until all of it has
    // ended or the deadline passes. What is still running, by name, each one logged.
    QStringList finish(Clock::time_point deadline);

private:
    std::shared_ptr<State> m_state;
};
