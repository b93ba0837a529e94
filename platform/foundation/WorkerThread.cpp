/*
 * Builds the signal mask start() gives new threads, and blocks it on the calling thread for an
 * AsynchronousSignalsHeld's life.
 */
#include "platform/foundation/WorkerThread.h"

#include <pthread.h>

namespace platform::foundation {

sigset_t WorkerThread::blockedSignals()
{
    sigset_t blocked;
    sigfillset(&blocked);
    for (int fault : { SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS })
        sigdelset(&blocked, fault);
    sigdelset(&blocked, SIGRTMAX - 3);
    sigdelset(&blocked, SIGRTMAX - 4);
    return blocked;
}

WorkerThread::AsynchronousSignalsHeld::AsynchronousSignalsHeld()
{
    sigset_t blocked = blockedSignals();
    // Restores only when blocking succeeded, as only then is m_previous sure to hold the old mask.
    m_restore = pthread_sigmask(SIG_BLOCK, &blocked, &m_previous) == 0;
}

WorkerThread::AsynchronousSignalsHeld::~AsynchronousSignalsHeld()
{
    if (m_restore)
        pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
}

}
