#pragma once

#include <csignal>
#include <thread>
#include <utility>

namespace platform::foundation {

/// Starts the threads that the platform and the kits run for work of their own (queues, watchers), so that
/// the signals sent to the process reach the app's own threads as they would without them: each starts with
/// every asynchronous signal blocked (SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1 and SIGUSR2, SIGABRT,
/// SIGALRM, SIGCHLD, SIGPIPE, the real-time signals...), and so does each thread it starts in turn. It takes:
///  - the faults it raises itself, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP and SIGSYS, which the kernel ends
///    the process on, past any handler, when the thread blocks them; abort() opens SIGABRT itself first;
///  - the two real-time signals that crash capture sends to each thread of the process, one by one, to stop
///    it for a report and to give it a signal stack (SIGRTMAX - 3 and SIGRTMAX - 4).
/// A fault's signal that another process sends goes to any thread that leaves it open, one of these too.
class WorkerThread {
public:
    /// A thread running `body`, with the signals above blocked.
    template<class Body> static std::thread start(Body&& body)
    {
        AsynchronousSignalsHeld held;
        return std::thread(std::forward<Body>(body));
    }

    /// The signals blocked on the threads started here.
    static sigset_t blockedSignals();

private:
    /// Blocks the asynchronous signals on the calling thread for the object's life, so that a thread it
    /// starts meanwhile starts with them blocked; then puts back the thread's own mask.
    class AsynchronousSignalsHeld {
    public:
        AsynchronousSignalsHeld();
        ~AsynchronousSignalsHeld();
        AsynchronousSignalsHeld(const AsynchronousSignalsHeld&) = delete;
        AsynchronousSignalsHeld& operator=(const AsynchronousSignalsHeld&) = delete;

    private:
        sigset_t m_previous {};
        bool m_restore { false };
    };
};

}
