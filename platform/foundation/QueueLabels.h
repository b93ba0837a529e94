#pragma once

#include <sys/types.h>

namespace platform::foundation {

/// Which queue each worker thread works for, readable from a signal handler: a fixed table of thread ids and
/// label texts, filled as workers start (or a thread runs a queue's task) and emptied as they end. Noting and
/// forgetting a thread costs a few atomic operations, not a search of the table. A forked child keeps only
/// the forking thread's entry.
class QueueLabels {
public:
    /// Notes that the calling thread works for the queue named `label` until leave() or the next enter(). The
    /// text must stay until then. Answers the label the thread was noted with before (a queue's thread that
    /// runs another queue's task inline puts it back afterwards), or none. A thread beyond the table's room
    /// goes unnoted.
    static const char* enter(const char* label);
    /// Forgets the calling thread.
    static void leave();
    /// The label of the queue thread `tid` works for, or none. No lock, no heap: safe in a signal handler.
    /// The text is only as lasting as the queue: read it while the thread is stopped.
    static const char* labelOfThread(pid_t tid);

    /// Notes the calling thread as working for `label` for the scope's life, then puts back the label it was
    /// noted with before (or forgets it).
    class Scope {
    public:
        explicit Scope(const char* label)
            : m_outer(enter(label))
        {
        }
        ~Scope()
        {
            if (m_outer != nullptr)
                enter(m_outer);
            else
                leave();
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        const char* m_outer { nullptr };
    };
};

}
