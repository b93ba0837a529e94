#pragma once

#include <cstddef>

namespace kit {

/// Size of the alternate signal stack each thread is given, a guard page below it not counted.
inline constexpr std::size_t kEMBThreadSignalStackSize { 256 * 1024 };

/// Gives every thread of the process an alternate signal stack of its own, so that a fault on a thread whose
/// stack has overflowed still reaches the fault handlers: each thread running now that has none gets one
/// (through a real-time signal it answers on its own), and from now on every new thread gets one as it
/// starts, whoever creates it (thread creation goes through this program's own `pthread_create`). Each stack
/// has a guard page below it; a new thread's is freed when the thread ends, while one given to a thread
/// already running stays for the life of the process. A thread that had a stack, or that puts its own in
/// place later, keeps it. Waits a short bound for the running threads' answers; a thread that blocks
/// the signal stays without one.
void EMBThreadSignalStacksInstall();

/// New threads start without a stack again; the stacks given stay with their threads until they end.
void EMBThreadSignalStacksUninstall();

/// The real-time signal by which running threads are asked to take a stack.
int EMBThreadSignalStacksSignal();

}
