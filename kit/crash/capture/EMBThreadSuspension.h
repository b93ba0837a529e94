#pragma once

#include "kit/crash/capture/EMBThreadState.h"

#include <cstdint>
#include <sys/types.h>

namespace kit {

/// Most threads one capture stops.
inline constexpr std::uint32_t kEMBSuspensionMaxThreads { 512 };

/// How long a capture waits, in all, for the threads it stops to answer.
inline constexpr std::int64_t kEMBSuspensionAnswerTimeoutNanoseconds { 250'000'000 };
/// How long, in all, it waits past that for a thread that has not answered but answers as soon as it runs:
/// one runnable with the signal open (a busy machine has not run it since it was asked) or still in its
/// start.
inline constexpr std::int64_t kEMBSuspensionRunnableAnswerTimeoutNanoseconds { 2'000'000'000 };

/// The real-time signal by which a capture stops the other threads of the process. A debugger should pass it
/// on without stopping; a thread that blocks it is listed without registers.
int EMBThreadSuspensionSignal();

/// Makes the slots the process's own memory before any capture. Safe at crash time; set-up calls it early.
/// The stopping signal's handler is in place only while a capture runs (EMBBorrowedSignal.h): the rest of the
/// time the app's own action of the signal is, as the app left it.
void EMBThreadSuspensionInstall();

/// Asks every thread of `threads` (`count` of them; at most 512 are looked at) except `skip` to stop, and
/// returns without waiting for the answers. The kit's handler of the stopping signal takes the place of the
/// app's action (or of another handler the app installed after set-up) until EMBThreadSuspensionResume puts
/// it back. Each thread asked gets the stopping signal, marked as the kit's, and its handler copies its
/// registers into a slot reserved for it and waits on a futex until resumed; a thread asleep with the signal
/// blocked (and not in its start) is not asked. Starts one limit, kEMBSuspensionAnswerTimeoutNanoseconds, for
/// all the answers together; past it the capture waits only for threads that answer as soon as they run
/// (runnable, and taking the signal already or able to: EMBProcFiles.h, EMBThreadStatusTakes), until
/// kEMBSuspensionRunnableAnswerTimeoutNanoseconds from the request at most. A thread that has not answered by
/// then (one busy with the signal blocked) stays running and has no registers. Until EMBThreadSuspensionResume each thread asked, and the calling one, runs with
/// the kernel's shortest time slice, so that a busy machine runs it as soon as it is woken rather than after
/// the running threads' slices; each takes its own slice back as it goes on. No heap, no lock: safe in a
/// signal handler. One capture at a time.
void EMBThreadSuspensionRequest(const pid_t* threads, std::uint32_t count, pid_t skip);

/// Waits for every answer to the last EMBThreadSuspensionRequest, until its limits at most, waking once, at
/// the last answer (or, past the first limit, as each runnable thread answers). Answers how many threads
/// stopped.
std::uint32_t EMBThreadSuspensionAwaitAll();

/// EMBThreadSuspensionRequest, then EMBThreadSuspensionAwaitAll: answers how many threads stopped.
std::uint32_t EMBThreadSuspensionStop(const pid_t* threads, std::uint32_t count, pid_t skip);

/// The registers of `threads[index]` of the last request, where it stopped; false when it did not stop.
/// When it was asked and has not answered yet, first waits for that one answer (until the request's limits),
/// so that a capture can walk each thread as soon as it stops rather than after all have.
bool EMBThreadSuspensionGetState(std::uint32_t index, EMBThreadState* state);

/// Takes back the requests not answered yet, lets every stopped thread go on, without waiting for them to
/// run, puts back the action the request found in place (discarding first a request taken back, which may
/// still be pending), and gives the calling thread its own time slice back.
void EMBThreadSuspensionResume();

}
