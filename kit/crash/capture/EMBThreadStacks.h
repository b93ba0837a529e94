#pragma once

#include <csignal>

namespace kit {

/// While enabled, every thread that starts through this program's own `pthread_create` runs with an
/// alternate signal stack of its own, and so does each callback that a `timer_create` or `mq_notify`
/// registered with SIGEV_THREAD runs on a thread of the C library's, for the callback's run (such a
/// registration made while enabled). Only the first 32 distinct callback functions registered in the
/// process's life get one: a callback of any other function runs as the C library starts it, with no
/// alternate stack. Other libraries' calls of these functions come here too (the program's definitions come
/// before the C library's). EMBThreadSignalStacksInstall enables it.
void EMBThreadStacksSetEnabled(bool enabled);
bool EMBThreadStacksEnabled();

/// Gives the calling thread a stack, kept for the life of the process, when it has no alternate signal stack;
/// one it has (the app's, whatever its size) stays. Reads the page size as enabling does.
void EMBThreadStacksGiveCallingThread();

/// Maps a stack (kEMBThreadSignalStackSize) with a guard page below it; null when it cannot be.
/// Async-signal-safe; the page size is read as it is first enabled.
void* EMBThreadStackMap();

/// The alternate stack a mapping of EMBThreadStackMap stands for.
stack_t EMBThreadStackOf(void* mapping);

}
