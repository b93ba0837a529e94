#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

namespace kit {

// The kernel's files about this process and its threads, read without heap: safe at crash time.

/// Reads the whole (small) file at `path` into `buffer` as text, cut to `size` - 1 bytes; false when it
/// cannot be read or is empty.
bool EMBReadSmallFile(const char* path, char* buffer, std::size_t size);

/// "/proc/self/task/<tid>/<file>" into `buffer` (`size` bytes, cut to fit).
void EMBTaskFilePath(pid_t tid, const char* file, char* buffer, std::size_t size);

/// What the kernel tells of a thread of this process (/proc/self/task/<tid>/status); bit n - 1 of a set
/// stands for signal n.
struct EMBThreadStatus {
    /// Running, or waiting for a processor.
    bool runnable { false };
    /// The signals it blocks.
    std::uint64_t blocked { 0 };
    /// The signals sent to it alone that it has not taken yet.
    std::uint64_t pending { 0 };
};

/// False when the thread has ended or its status cannot be read.
bool EMBThreadStatusRead(pid_t tid, EMBThreadStatus* status);

/// Whether the thread takes `signal` as soon as it runs: it does not block it, or it is still in its start,
/// which the C library (and a sanitizer's runtime) runs with every signal blocked, the library's own too,
/// and which opens its mask within moments. One that blocks `signal` otherwise (a library's worker, a
/// timer's callback, a thread that waits for the signal with sigwaitinfo) may keep it blocked for good.
bool EMBThreadStatusTakes(const EMBThreadStatus& status, int signal);

/// Whether the thread may take `signal` soon: it takes it as soon as it runs, or it is runnable (a thread
/// may block it for a moment, as in a handler of its own). One asleep with it blocked does not wake for it.
bool EMBThreadStatusMayTake(const EMBThreadStatus& status, int signal);

/// Whether `signal` is in `set` (EMBThreadStatus's form).
bool EMBThreadStatusHas(std::uint64_t set, int signal);

}
