/*
 * Collects this process's thread ids from /proc/self/task into an EMBProcess, drives the stopping
 * of every thread but the calling one, and writes each thread's registers and stack walk into the
 * "threads" section. EMBProcessInit comes first: it fills the pid, the current and crashed thread,
 * the signal's machine context and the thread list that every other call indexes. Registers come
 * from one of three places: the signal's ucontext for the crashed thread,
 * EMBThreadSuspensionGetState by list index for other threads, or a getcontext taken in
 * EMBProcessRecordAllThreads for the calling thread when the signal context is not its own.
 */
#include "kit/crash/capture/EMBProcess.h"

#include "kit/crash/capture/EMBFile.h"
#include "kit/crash/capture/EMBSDKLog.h"
#include "kit/crash/capture/EMBUnwindCursor.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kit {
namespace {

// What getdents64 fills in: one entry after the other, each reclen bytes long.
struct DirectoryEntry {
    std::uint64_t inode;
    std::int64_t offset;
    // The whole entry's size, padding included; the walk steps by this, not by the name's length.
    std::uint16_t length;
    std::uint8_t type;
    // The name runs past this declared size, terminated by a zero inside the entry's length bytes.
    char name[1];
};

// Accepts only names made wholly of digits, so "." and ".." are skipped and "" is refused; "1234"
// gives 1234.
bool parseThreadId(const char* name, pid_t* tid)
{
    if (*name == '\0')
        return false;
    pid_t value = 0;
    for (; *name != '\0'; ++name) {
        if (*name < '0' || *name > '9')
            return false;
        value = value * 10 + (*name - '0');
    }
    *tid = value;
    return true;
}

bool listThreads(EMBProcess* process)
{
    // Read with raw getdents64 into a stack buffer rather than opendir, so no allocation takes
    // place.
    int fd = open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Aligned so that the 64-bit fields of entries can be read in place.
    alignas(8) char buffer[4096];
    bool ok = true;
    for (;;) {
        long length = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
        if (length <= 0) {
            // Zero means the directory was read to its end, which counts as success; a negative
            // answer is an error.
            ok = length == 0;
            break;
        }
        for (long at = 0; at < length;) {
            auto* entry = reinterpret_cast<const DirectoryEntry*>(buffer + at);
            at += entry->length;
            pid_t tid = 0;
            // Threads beyond kEMBSuspensionMaxThreads are dropped, though the walk still reads
            // every entry; threadCount is reset by EMBProcessInit, not here.
            if (parseThreadId(entry->name, &tid) && process->threadCount < kEMBSuspensionMaxThreads)
                process->threads[process->threadCount++] = tid;
        }
    }
    close(fd);
    // A list with no threads at all counts as a failure.
    return ok && process->threadCount > 0;
}

// Writes one thread's registers and walk. `state` is none for a thread without registers.
bool recordThread(EMBFile* file, const EMBThreadState* state, bool crashed)
{
    // Each thread becomes a hash of "registers", "stacktrace" and "crashed"; without a state,
    // "registers" is an empty hash and "stacktrace" an empty array.
    bool ok = EMBFileWriteHashStart(file);
    if (state != nullptr) {
        ok = ok && EMBThreadStateWriteRegisters(file, state);
    } else {
        ok = ok && EMBFileWriteHashKey(file, "registers") && EMBFileWriteHashStart(file)
            && EMBFileWriteHashEnd(file);
    }
    ok = ok && EMBFileWriteHashKey(file, "stacktrace") && EMBFileWriteArrayStart(file);
    EMBUnwindCursor cursor;
    // A cursor that cannot start is only logged: the stacktrace stays empty and the record is
    // still closed.
    if (ok && state != nullptr && !EMBUnwindCursorInit(&cursor, state)) {
        EMBSDKFileLog("%s: unable to init unwind context\n", __func__);
    } else if (ok && state != nullptr) {
        // One PC per frame, until the walk ends or a write fails.
        while (ok && EMBUnwindNextFrame(&cursor))
            ok = EMBFileWriteArrayEntryUint64(file, EMBUnwindCursorPC(&cursor));
    }
    ok = ok && EMBFileWriteArrayEnd(file);
    ok = ok && EMBFileWriteHashEntryBoolean(file, "crashed", crashed);
    return ok && EMBFileWriteHashEnd(file);
}

}

bool EMBProcessInit(EMBProcess* process, pid_t crashedThread, const ucontext_t* machineContext)
{
    if (process == nullptr)
        return false;
    process->pid = getpid();
    process->currentThread = pid_t(syscall(SYS_gettid));
    process->crashedThread = crashedThread;
    process->machineContext = machineContext;
    process->threadCount = 0;
    process->readAhead = false;
    process->statsRead = false;
    if (!listThreads(process)) {
        EMBSDKFileLog("%s: Error: unable to get task threads\n", __func__);
        // listThreads may already have added ids before failing, so the count is cleared and later
        // loops over the list do nothing.
        process->threadCount = 0;
        return false;
    }
    return true;
}

void EMBProcessDestroy(EMBProcess*)
{
}

bool EMBProcessSuspendAllOtherThreads(EMBProcess* process)
{
    // Counts list entries other than the caller; the stop succeeds only when at least that many
    // threads stopped.
    std::uint32_t others = 0;
    for (std::uint32_t i = 0; i < process->threadCount; ++i)
        others += process->threads[i] != process->currentThread ? 1 : 0;
    std::uint32_t stopped
        = EMBThreadSuspensionStop(process->threads, process->threadCount, process->currentThread);
    if (stopped < others) {
        EMBSDKFileLog("%s: Error: %u of %u threads did not stop\n", __func__, others - stopped, others);
        return false;
    }
    return true;
}

void EMBProcessRequestSuspensionOfOtherThreads(EMBProcess* process)
{
    // Hands over the same list and exclusion as the stop, but checks no count.
    EMBThreadSuspensionRequest(process->threads, process->threadCount, process->currentThread);
}

void EMBProcessResumeAllOtherThreads(EMBProcess*)
{
    EMBThreadSuspensionResume();
}

bool EMBProcessGetThreadState(const EMBProcess* process, std::uint32_t index, EMBThreadState* state)
{
    if (process == nullptr || state == nullptr || index >= process->threadCount) {
        EMBSDKFileLog("%s: invalid context supplied\n", __func__);
        return false;
    }
    pid_t thread = process->threads[index];
    // The crashed thread uses the signal's context even when it is the calling thread.
    if (thread == process->crashedThread && process->machineContext != nullptr) {
        EMBThreadStateFromUContext(process->machineContext, state);
        return true;
    }
    // The calling thread without a signal context has no state here; EMBProcessRecordAllThreads
    // supplies one from getcontext.
    if (thread == process->currentThread)
        return false;
    // Other threads are read by their index in process->threads.
    if (!EMBThreadSuspensionGetState(index, state)) {
        EMBSDKFileLog("%s: failed to get thread state\n", __func__);
        return false;
    }
    return true;
}

bool EMBProcessRecordAllThreads(const EMBProcess* process, EMBFile* file)
{
    // The current thread without a signal's context is recorded from here: this frame stays alive while
    // its stack is walked.
    ucontext_t here;
    EMBThreadState current;
    bool haveCurrent = false;
    // True when the signal context is the caller's own; EMBProcessGetThreadState then covers the
    // caller and no getcontext is taken.
    bool currentHasContext
        = process->machineContext != nullptr && process->crashedThread == process->currentThread;
    if (!currentHasContext && getcontext(&here) == 0) {
        EMBSDKFileLog("%s: Faking current thread\n", __func__);
        EMBThreadStateFromUContext(&here, &current);
        haveCurrent = true;
    }
    // Hundreds of values: gathered on the stack and written out thread by thread, unless the caller lent
    // the writer a buffer for the whole fault path.
    char buffer[EMBFile::kBufferSize];
    // When it answers true, the buffer is flushed after each thread and handed back at the end.
    bool lent = EMBFileLendBuffer(file, buffer);
    bool ok = EMBFileWriteSectionStart(file, "threads") && EMBFileWriteArrayStart(file);
    for (std::uint32_t i = 0; ok && i < process->threadCount; ++i) {
        EMBSDKFileLog("%s: recording thread %d data\n", __func__, int(i));
        EMBThreadState state;
        const EMBThreadState* registers = nullptr;
        if (EMBProcessGetThreadState(process, i, &state))
            registers = &state;
        else if (process->threads[i] == process->currentThread && haveCurrent)
            registers = &current;
        else
            EMBSDKFileLog("%s: unable to get thread state\n", __func__);
        // Each thread is recorded even without registers, so the list lines up with the thread
        // list.
        ok = recordThread(file, registers, process->threads[i] == process->crashedThread);
        if (lent)
            ok = EMBFileFlushLentBuffer(file) && ok;
    }
    // Closed whatever happened above, so that the record reads as what was written.
    bool closed = EMBFileWriteArrayEnd(file) && EMBFileWriteSectionEnd(file);
    if (lent)
        closed = EMBFileReturnBuffer(file) && closed;
    EMBSDKFileLog("%s: completed recording all thread data\n", __func__);
    return ok && closed;
}

}
