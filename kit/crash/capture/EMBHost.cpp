/*
 * Collects host facts for crash records. Initialization stores the page size and the caches
 * directory in static storage, so the fault path can read them without allocating. EMBHostRecord
 * writes the "host" section of device and OS facts. EMBHostWriteDiskUsage writes the "storage"
 * section for the file system holding the stored caches directory. The CPU brand comes from the
 * extended cpuid leaves.
 */
#include "kit/crash/capture/EMBHost.h"

#include "kit/core/CRNHost.h"
#include "kit/crash/capture/EMBCrashMessages.h"
#include "kit/crash/capture/EMBFile.h"
#include "kit/crash/capture/EMBSDKLog.h"
#include "platform/foundation/DeviceEnvironment.h"
#include "platform/foundation/Files.h"

#include <climits>
#include <cpuid.h>
#include <cstring>
#include <ctime>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace kit {
namespace {

// Reserved at start: read at crash time.
std::size_t g_pageSize { 0 };
// A path that does not fit with its terminator is not stored, and the path then reads as none.
char g_cachesPath[PATH_MAX] {};

}

void EMBHostInitialize()
{
    auto caches = platform::foundation::Files::cachesDirectory();
    EMBHostInitialize(caches ? caches->string() : std::string());
}

void EMBHostInitialize(const std::string& cachesPath)
{
    EMBCrashMessagesInitialize();
    // Reset first so that EMBHostGetPageSize asks sysconf instead of returning the value stored
    // earlier.
    g_pageSize = 0;
    g_pageSize = EMBHostGetPageSize();
    g_cachesPath[0] = '\0';
    // The size check leaves room for the terminator, which memcpy copies too; an empty path leaves
    // the first byte '\0', so EMBHostCachesPath returns null.
    if (cachesPath.size() < sizeof g_cachesPath)
        std::memcpy(g_cachesPath, cachesPath.c_str(), cachesPath.size() + 1);
}

std::size_t EMBHostGetPageSize()
{
    if (g_pageSize != 0)
        return g_pageSize;
    long size = sysconf(_SC_PAGESIZE);
    if (size <= 0) {
        EMBSDKFileLog("%s: sysctlbyname failed while trying to get hw.pagesize\n", __func__);
        // The fallback is returned but not stored.
        return 4096;
    }
    return std::size_t(size);
}

std::int64_t EMBHostMonotonicNanoseconds()
{
    timespec time {};
    clock_gettime(CLOCK_MONOTONIC, &time);
    // 2 s and 5 ns give 2000000005.
    return std::int64_t(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

const char* EMBHostCachesPath()
{
    return g_cachesPath[0] != '\0' ? g_cachesPath : nullptr;
}

bool EMBHostCPUBrand(char* buffer, std::size_t size)
{
    unsigned int words[12] {};
    // Three leaves of four 32-bit registers give 48 bytes, plus a terminator, so 49 bytes at
    // least; the processor must report leaf 0x80000004.
    if (size < sizeof words + 1 || __get_cpuid_max(0x80000000, nullptr) < 0x80000004)
        return false;
    for (unsigned int leaf = 0; leaf < 3; ++leaf) {
        unsigned int* at = words + 4 * leaf;
        // Leaves 0x80000002 to 0x80000004 each fill 16 bytes in EAX, EBX, ECX, EDX order, and
        // together they form the 48-character brand string.
        __get_cpuid(0x80000002 + leaf, &at[0], &at[1], &at[2], &at[3]);
    }
    std::memcpy(buffer, words, sizeof words);
    buffer[sizeof words] = '\0';
    // The brand string may be padded with spaces on either side.
    char* start = buffer;
    while (*start == ' ')
        ++start;
    // Moves the text past any leading spaces down to the start of the buffer, terminator included:
    // "  X  " becomes "X  ", then "X" once the trailing spaces are cut.
    std::memmove(buffer, start, std::strlen(start) + 1);
    for (std::size_t end = std::strlen(buffer); end > 0 && buffer[end - 1] == ' '; --end)
        buffer[end - 1] = '\0';
    // A brand of nothing but spaces counts as failure.
    return buffer[0] != '\0';
}

bool EMBHostWriteSysctlEntry(EMBFile* file, const char* key, const char* value)
{
    return EMBFileWriteHashEntryString(file, key, value != nullptr ? value : "(failed)");
}

bool EMBHostRecord(EMBFile* file)
{
    utsname names {};
    bool haveNames = uname(&names) == 0;
    if (!haveNames)
        EMBSDKFileLog("%s: uname failed while trying to get the machine\n", __func__);
    char cpu[128] {};
    bool haveCPU = EMBHostCPUBrand(cpu, sizeof cpu);
    auto build = CRNHostOSBuildVersion();
    // With && the chain stops writing at the first failure; the facts are gathered before the
    // section starts.
    bool ok = EMBFileWriteSectionStart(file, "host") && EMBFileWriteHashStart(file);
    ok = ok && EMBFileWriteHashEntryString(file, "model", CRNHostModelInfo().c_str());
    ok = ok && EMBHostWriteSysctlEntry(file, "machine", haveNames ? names.machine : nullptr);
    ok = ok && EMBHostWriteSysctlEntry(file, "cpu", haveCPU ? cpu : nullptr);
    ok = ok && EMBFileWriteHashEntryNSString(file, "os_build_version", build);
    ok = ok && EMBFileWriteHashEntryString(file, "os_display_version", CRNHostOSDisplayVersion().c_str());
    ok = ok && EMBFileWriteHashEntryString(file, "platform", "ios");
    ok = ok
        && EMBFileWriteHashEntryString(
            file, "locale", platform::foundation::DeviceEnvironment::localeIdentifier().c_str());
    return ok && EMBFileWriteHashEnd(file) && EMBFileWriteSectionEnd(file);
}

bool EMBHostWriteDiskUsage(EMBFile* file)
{
    bool ok = EMBFileWriteSectionStart(file, "storage") && EMBFileWriteHashStart(file);
    struct statvfs stats { };
    const char* path = EMBHostCachesPath();
    if (path != nullptr && statvfs(path, &stats) == 0) {
        // Widened before the multiplication to avoid overflow: 1000 available blocks of 4096 bytes
        // give 4096000.
        ok = ok && EMBFileWriteHashEntryUint64(file, "free", std::uint64_t(stats.f_bavail) * stats.f_frsize);
        ok = ok && EMBFileWriteHashEntryUint64(file, "total", std::uint64_t(stats.f_blocks) * stats.f_frsize);
    } else {
        // The section is still written, as an empty object.
        EMBSDKFileLog("%s: Unable to read the file system of %s\n", __func__, path != nullptr ? path : "");
    }
    return ok && EMBFileWriteHashEnd(file) && EMBFileWriteSectionEnd(file);
}

}
