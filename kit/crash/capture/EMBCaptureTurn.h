#pragma once

#include <csignal>
#include <sys/types.h>

namespace kit {

/// How long a capture waits for the one under way before it goes on regardless.
inline constexpr long kEMBCaptureTurnWaitMilliseconds { 5000 };

/// One capture at a time. Each capture path (a fatal signal, the terminate handler) holds a turn from before
/// it records anything until its records are closed: a second capture that comes meanwhile (another thread's
/// fault, the abort of another thread that finds the terminate handler already restored) waits for the first
/// to finish, so that the two never drive the thread suspension together nor end the process while the first
/// still writes. The thread that holds the turn takes it again at once (a fault inside its own capture); the
/// outer turn lets it go. One that finds the turn held longer than kEMBCaptureTurnWaitMilliseconds goes on
/// without it. No heap, no lock: safe in a signal handler.
///
/// While its thread captures, only the fatal signals and the thread-suspension signal reach it (see
/// capturingMask): an app's handler of any other signal waits until the turn is let go, so that it can
/// neither cut the report nor write into it. The thread's own mask is put back as the turn is let go.
class EMBCaptureTurn {
public:
    EMBCaptureTurn();
    ~EMBCaptureTurn();
    EMBCaptureTurn(const EMBCaptureTurn&) = delete;
    EMBCaptureTurn& operator=(const EMBCaptureTurn&) = delete;

    /// Holds the turn past this object's end, until the process ends: for a capture whose fault goes on to
    /// the default action, so that a capture waiting for the turn never starts writing while the process
    /// dies. The capturing mask stays too.
    void keepUntilTheProcessEnds();

    /// Whether the calling thread holds the turn: a fault there is one of its own capture.
    static bool heldByCurrentThread();

    /// The signals blocked while a thread captures: all but the fatal ones and the thread-suspension signal.
    static void capturingMask(sigset_t* mask);

private:
    bool m_held { false };
    bool m_outermost { false };
    bool m_kept { false };
    sigset_t m_savedMask {};
};

}
