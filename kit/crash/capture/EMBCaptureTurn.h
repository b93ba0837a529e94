#pragma once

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
class EMBCaptureTurn {
public:
    EMBCaptureTurn();
    ~EMBCaptureTurn();
    EMBCaptureTurn(const EMBCaptureTurn&) = delete;
    EMBCaptureTurn& operator=(const EMBCaptureTurn&) = delete;

private:
    bool m_held { false };
};

}
