/*
 * Reads kernel files under /proc (status, meminfo, statm, each thread's comm) plus getrusage by
 * hand into stack buffers, and writes the "thread_names", "dispatch_queue_names", "process_stats"
 * and "runtime" sections. EMBProcessReadAhead stores names, stats, statsRead and readAhead in the
 * EMBProcess; the thread-name and stats records then write those stored values, and read from the
 * system at write time only when readAhead is false. Numbers are parsed with numberAfter or a
 * digit loop, with no library parsing calls.
 */
#include "kit/crash/capture/EMBProcessRecords.h"

#include "kit/crash/capture/EMBCrashMessages.h"
#include "kit/crash/capture/EMBFile.h"
#include "kit/crash/capture/EMBHost.h"
#include "kit/crash/capture/EMBProcFiles.h"
#include "kit/crash/capture/EMBProcess.h"
#include "kit/crash/capture/EMBSDKLog.h"
#include "kit/crash/capture/EMBSafeRead.h"
#include "platform/foundation/AsciiDigit.h"
#include "platform/foundation/QueueLabels.h"

#include <cstring>
#include <sys/resource.h>

namespace kit {
namespace {

// The number after `key` at the start of a line of `text`; false when there is none.
bool numberAfter(const char* text, const char* key, std::uint64_t* value)
{
    std::size_t keyLength = std::strlen(key);
    for (const char* line = text; line != nullptr && *line != '\0';) {
        // The key matches only at a line's start: "TracerPid:\t0\n" with key "TracerPid:" gives 0,
        // and "Active:" does not match an "Active(anon):" line.
        if (std::strncmp(line, key, keyLength) == 0) {
            const char* at = line + keyLength;
            while (*at == ' ' || *at == '\t')
                ++at;
            // The first line with the key decides: without a digit after it the answer is false,
            // and no later line is tried.
            if (!platform::foundation::isAsciiDigit(*at))
                return false;
            std::uint64_t number = 0;
            for (; platform::foundation::isAsciiDigit(*at); ++at)
                number = number * 10 + std::uint64_t(*at - '0');
            *value = number;
            return true;
        }
        // Steps past the line feed; a last line without one ends the walk.
        line = std::strchr(line, '\n');
        line = line != nullptr ? line + 1 : nullptr;
    }
    return false;
}

std::uint64_t microseconds(const timeval& time)
{
    // For example, 2 s and 500000 µs give 2500000.
    return std::uint64_t(time.tv_sec) * 1'000'000 + std::uint64_t(time.tv_usec);
}

// Thread `tid`'s name, without the line feed, into `name` (kEMBThreadNameSize bytes); "" when it cannot be
// read.
void readThreadName(pid_t tid, char* name)
{
    char path[64];
    EMBTaskFilePath(tid, "comm", path, sizeof path);
    // The text is cut to kEMBThreadNameSize - 1 bytes, so `name` is always terminated.
    if (!EMBReadSmallFile(path, name, kEMBThreadNameSize)) {
        name[0] = '\0';
        return;
    }
    std::size_t length = std::strlen(name);
    // comm ends with a line feed: "main\n" becomes "main".
    if (length > 0 && name[length - 1] == '\n')
        name[length - 1] = '\0';
}

// The "process_stats" figures; false, with an SDK log line, when either half cannot be read.
bool readStats(const EMBProcess* process, EMBProcessStats* stats)
{
    // Memory figures are read first; either half failing fails the whole, and both log lines name
    // EMBProcessRecordStats, not this helper.
    if (!EMBProcessGetMemoryUsage(&stats->active, &stats->inactive, &stats->wired, &stats->free)) {
        EMBSDKFileLog("%s: Unable to get process memory usage\n", "EMBProcessRecordStats");
        return false;
    }
    if (!EMBProcessGetInfo(
            process, &stats->virtualSize, &stats->residentSize, &stats->userTime, &stats->systemTime)) {
        EMBSDKFileLog("%s: Unable to get process stats\n", "EMBProcessRecordStats");
        return false;
    }
    return true;
}

}

bool EMBProcessDebuggerAttached()
{
    char status[4096];
    std::uint64_t tracer = 0;
    if (!EMBReadSmallFile("/proc/self/status", status, sizeof status)
        || !numberAfter(status, "TracerPid:", &tracer)) {
        EMBSDKFileLog("%s: sysctl failed while trying to get kinfo_proc\n", __func__);
        return false;
    }
    // An unreadable status was answered false above, so it reads as no debugger.
    return tracer != 0;
}

void EMBProcessReadAhead(EMBProcess* process)
{
    // threadNames[i] holds the name of threads[i].
    for (std::uint32_t i = 0; i < process->threadCount; ++i)
        readThreadName(process->threads[i], process->threadNames[i]);
    process->statsRead = readStats(process, &process->stats);
    // Set even when the stats failed, so the records take statsRead's answer instead of trying
    // again.
    process->readAhead = true;
}

bool EMBProcessRecordThreadNames(const EMBProcess* process, EMBFile* file)
{
    bool ok = EMBFileWriteSectionStart(file, "thread_names") && EMBFileWriteArrayStart(file);
    for (std::uint32_t i = 0; ok && i < process->threadCount; ++i) {
        char name[kEMBThreadNameSize];
        const char* written = process->threadNames[i];
        // Without read-ahead the name is read now into a local buffer.
        if (!process->readAhead) {
            readThreadName(process->threads[i], name);
            written = name;
        }
        ok = EMBFileWriteArrayEntryString(file, written);
    }
    // The array and section are closed before `ok` is checked, so a failed entry still leaves them
    // closed.
    return EMBFileWriteArrayEnd(file) && EMBFileWriteSectionEnd(file) && ok;
}

bool EMBProcessRecordDispatchQueueNames(const EMBProcess* process, EMBFile* file)
{
    bool ok = EMBFileWriteSectionStart(file, "dispatch_queue_names") && EMBFileWriteArrayStart(file);
    for (std::uint32_t i = 0; ok && i < process->threadCount; ++i) {
        const char* label = platform::foundation::QueueLabels::labelOfThread(process->threads[i]);
        const char* readable = nullptr;
        // A null label or one that is not readable becomes "", keeping one entry per thread.
        if (label == nullptr || !EMBReadString(label, &readable, 128))
            readable = "";
        ok = EMBFileWriteArrayEntryString(file, readable);
    }
    return EMBFileWriteArrayEnd(file) && EMBFileWriteSectionEnd(file) && ok;
}

bool EMBProcessGetMemoryUsage(
    std::uint64_t* active, std::uint64_t* inactive, std::uint64_t* wired, std::uint64_t* free)
{
    if (active == nullptr || inactive == nullptr || wired == nullptr || free == nullptr) {
        EMBSDKFileLog("%s: Invalid pointers\n", __func__);
        return false;
    }
    char meminfo[8192];
    // /proc/meminfo gives kB: "Active: 2048 kB" becomes 2097152 bytes below.
    std::uint64_t kilobytes[4] {};
    if (!EMBReadSmallFile("/proc/meminfo", meminfo, sizeof meminfo)
        || !numberAfter(meminfo, "Active:", &kilobytes[0])
        || !numberAfter(meminfo, "Inactive:", &kilobytes[1])
        || !numberAfter(meminfo, "Unevictable:", &kilobytes[2])
        || !numberAfter(meminfo, "MemFree:", &kilobytes[3])) {
        EMBSDKFileLog("%s: Failed to get vm statistics\n", __func__);
        return false;
    }
    *active = kilobytes[0] * 1024;
    *inactive = kilobytes[1] * 1024;
    *wired = kilobytes[2] * 1024;
    *free = kilobytes[3] * 1024;
    return true;
}

bool EMBProcessGetInfo(const EMBProcess*, std::uint64_t* virtualSize, std::uint64_t* residentSize,
    std::uint64_t* userTime, std::uint64_t* systemTime)
{
    if (virtualSize == nullptr || residentSize == nullptr || userTime == nullptr || systemTime == nullptr) {
        EMBSDKFileLog("%s: Invalid pointers\n", __func__);
        return false;
    }
    char statm[256];
    std::uint64_t pages[2] {};
    const char* at = statm;
    // statm's first two fields are total and resident size in pages.
    bool ok = EMBReadSmallFile("/proc/self/statm", statm, sizeof statm);
    for (int i = 0; ok && i < 2; ++i) {
        // A field not starting with a digit fails, but the digit loop still runs (finding none).
        if (!platform::foundation::isAsciiDigit(*at))
            ok = false;
        for (; platform::foundation::isAsciiDigit(*at); ++at)
            pages[i] = pages[i] * 10 + std::uint64_t(*at - '0');
        // For "1000 250 ..." with 4096-byte pages the sizes below are 4096000 and 1024000.
        while (*at == ' ')
            ++at;
    }
    rusage usage {};
    // getrusage is attempted only when statm parsed.
    if (!ok || getrusage(RUSAGE_SELF, &usage) != 0) {
        EMBSDKFileLog("%s: Failed to get task info\n", __func__);
        return false;
    }
    std::uint64_t page = EMBHostGetPageSize();
    *virtualSize = pages[0] * page;
    *residentSize = pages[1] * page;
    *userTime = microseconds(usage.ru_utime);
    *systemTime = microseconds(usage.ru_stime);
    return true;
}

bool EMBProcessRecordStats(const EMBProcess* process, EMBFile* file)
{
    EMBProcessStats stats = process->stats;
    // With read-ahead only the stored result counts; otherwise the copy is refilled now. Failure
    // writes nothing at all.
    if (process->readAhead ? !process->statsRead : !readStats(process, &stats))
        return false;
    bool ok = EMBFileWriteSectionStart(file, "process_stats") && EMBFileWriteHashStart(file);
    ok = ok && EMBFileWriteHashEntryUint64(file, "active", stats.active);
    ok = ok && EMBFileWriteHashEntryUint64(file, "inactive", stats.inactive);
    ok = ok && EMBFileWriteHashEntryUint64(file, "wired", stats.wired);
    // Free memory is written under two keys, "freeMem" and "free_mem", with the same value.
    ok = ok && EMBFileWriteHashEntryUint64(file, "freeMem", stats.free);
    ok = ok && EMBFileWriteHashEntryUint64(file, "free_mem", stats.free);
    ok = ok && EMBFileWriteHashEntryUint64(file, "virtual", stats.virtualSize);
    ok = ok && EMBFileWriteHashEntryUint64(file, "resident", stats.residentSize);
    ok = ok && EMBFileWriteHashEntryUint64(file, "user_time", stats.userTime);
    ok = ok && EMBFileWriteHashEntryUint64(file, "sys_time", stats.systemTime);
    return ok && EMBFileWriteHashEnd(file) && EMBFileWriteSectionEnd(file);
}

bool EMBProcessRecordRuntimeInfo(const EMBProcess*, EMBFile* file)
{
    bool ok = EMBFileWriteSectionStart(file, "runtime") && EMBFileWriteHashStart(file);
    // Always "".
    ok = ok && EMBFileWriteHashEntryString(file, "objc_selector", "");
    ok = ok && EMBFileWriteHashKey(file, "crash_info_entries") && EMBFileWriteArrayStart(file)
        && EMBCrashMessagesWrite(file) && EMBFileWriteArrayEnd(file);
    return ok && EMBFileWriteHashEnd(file) && EMBFileWriteSectionEnd(file);
}

}
