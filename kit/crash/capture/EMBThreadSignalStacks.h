#pragma once

#include <cstddef>

namespace kit {

/// Size of the alternate signal stack each thread is given, a guard page below it not counted.
inline constexpr std::size_t kEMBThreadSignalStackSize { 256 * 1024 };

/// Most running threads set-up asks to take a stack; any past them are not asked.
inline constexpr std::size_t kEMBThreadSignalStacksMostAsked { 1024 };

/// Gives every thread of the process an alternate signal stack of its own, so that a fault on a thread whose
/// stack has overflowed still reaches the fault handlers; call it once those handlers are in place. The
/// calling thread gets one at once, every new thread gets one as it starts (EMBThreadStacks.h), and each
/// thread running now that has none is asked to take one: a real-time signal (EMBThreadSignalStacksSignal)
/// marked as the kit's, which it answers in its own handler. The kit borrows the signal only for this call
/// (EMBBorrowedSignal.h): before and after, the app's own action of it is in place as the app left it. Waits
/// a few milliseconds for the answers, then on while one is on its way (a thread that has taken its request
/// and not answered yet, or one that takes it as soon as it runs and that a busy machine has not run yet), a
/// second at most. A request still pending then on a thread that blocks the signal is discarded, and with it
/// the app's own deliveries of the signal pending at that moment, which the kernel does not tell apart; when
/// no request of the kit's can be pending, nothing is discarded. Each stack has a
/// guard page below it; a new thread's is freed when the thread ends, while one given to a thread already
/// running stays for the life of the process. A thread that had a stack, or that puts its own in place later,
/// keeps it.
///
/// What a running thread may see: one delivery of the signal, whose handler restarts what can be restarted
/// (SA_RESTART: read, write, waits for children, locks, condition variables, semaphores, futexes, sockets
/// without a time limit). The calls Linux never restarts after a handler return EINTR early once, as for any
/// signal: nanosleep, clock_nanosleep and usleep, poll and ppoll, select and pselect, epoll_wait,
/// sigtimedwait, and socket calls with a time limit. A thread that blocks the signal (not in its start) is not
/// asked and gets no stack, and a fault on a thread that blocks the fault's signal ends the process without
/// the handlers anyway.
///
/// Not covered: a thread the C library starts past pthread_create for a SIGEV_THREAD registration made
/// before this call (timer_create, mq_notify) runs its callbacks without a stack, as does every thread a
/// library starts with the clone system call directly.
void EMBThreadSignalStacksInstall();

/// New threads start without a stack again; the stacks given stay with their threads until they end.
void EMBThreadSignalStacksUninstall();

/// The real-time signal by which running threads are asked to take a stack.
int EMBThreadSignalStacksSignal();

}
