/*
 * Holds the process-wide logging state: pointers to the current launch's storages and writable
 * counters, and a shared queue for key-value writes. EMBUserLoggingSetUpStorages() fills in paths
 * and limits. EMBUserLoggingInit() resets counters, attaches the queue and then publishes the
 * pointers, and EMBUserLoggingDeinit() withdraws them, drains the queue and closes files.
 * Recording functions read the published pointers and do nothing while logging is not initialised,
 * and a recorded error carries a backtrace, a timestamp and its info dictionaries, with all its
 * text held to one size budget.
 */
#include "kit/crash/EMBUserLogging.h"

#include "kit/crash/capture/EMBFile.h"
#include "kit/crash/capture/EMBSDKLog.h"
#include "platform/foundation/Dictionary.h"

#include <atomic>
#include <ctime>
#include <execinfo.h>
#include <memory>
#include <mutex>

namespace kit {
namespace {

constexpr std::size_t kMaxLogSize { 128 * 1024 };
constexpr std::size_t kMaxStackFrames { 128 };

// Storages is published last and withdrawn first, so a non-null storages pointer means state is
// already set; the accessors rely on this.
std::atomic<EMBUserLoggingStorages*> g_storages { nullptr };
std::atomic<EMBUserLoggingWritableState*> g_state { nullptr };
std::mutex g_queueLock;
std::unique_ptr<EMBLoggingQueue> g_queue;

std::uint64_t monotonicNanoseconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Nanoseconds from the monotonic clock, unaffected by wall-clock changes.
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(now.tv_nsec);
}

std::string pathIn(const std::string& directory, const char* name)
{
    return directory + "/" + name;
}

// Hands out the bytes a recorded error may keep, text by text.
class TextBudget {
public:
    explicit TextBudget(std::size_t bytes)
        : m_left(bytes)
    {
    }
    // Cuts text to what is left and charges its length, so once the budget is spent every later
    // text comes back empty; e.g. with 10 bytes left, "hello world" gives "hello worl" and leaves
    // 0.
    std::string take(std::string text)
    {
        text = EMBUserLoggingCutText(std::move(text), m_left);
        m_left -= text.size();
        return text;
    }

private:
    std::size_t m_left;
};

void writeInfo(
    EMBFile* file, const char* key, const platform::foundation::DictionaryRef& info, TextBudget& budget)
{
    // Nothing is written, not even the key, for a null or empty dictionary.
    if (!info || info->empty())
        return;
    EMBFileWriteHashKey(file, key);
    EMBFileWriteArrayStart(file);
    for (const auto& [name, value] : info->entries()) {
        auto description = EMBValueDescription(value);
        // Values without a description are skipped.
        if (!description)
            continue;
        EMBFileWriteArrayStart(file);
        // Each entry is a two-element array of hex-encoded name and description, both charged to
        // the error's budget.
        EMBFileWriteArrayEntryHexEncodedString(file, budget.take(name).c_str());
        EMBFileWriteArrayEntryHexEncodedString(file, budget.take(*description).c_str());
        EMBFileWriteArrayEnd(file);
    }
    EMBFileWriteArrayEnd(file);
}

}

void EMBUserLoggingSetUpStorages(EMBUserLoggingStorages* storages, EMBUserLoggingWritableState* writable,
    const std::string& directory, const EMBUserLoggingLimits& limits)
{
    // Key-value storages start with a compaction threshold of 64; the internal one uses a fixed
    // key limit.
    storages->userKVStorage = { pathIn(directory, "user_incremental_kv.embrecord"),
        pathIn(directory, "user_compacted_kv.embrecord"), 64, limits.maxCustomKeys };
    storages->internalKVStorage = { pathIn(directory, "internal_incremental_kv.embrecord"),
        pathIn(directory, "internal_compacted_kv.embrecord"), 64, kEMBInternalKVMaxKeys };
    storages->logStorage = { pathIn(directory, "log_a.embrecord"), pathIn(directory, "log_b.embrecord"),
        limits.logBufferSize, 0, true, nullptr };
    // Error and custom-exception storages get a limit of 0 when their feature is off, and point at
    // their counters in the writable state.
    storages->errorStorage
        = { pathIn(directory, "errors_a.embrecord"), pathIn(directory, "errors_b.embrecord"), 0,
              limits.errorReportingEnabled ? limits.maxCustomExceptions : 0, false, &writable->errorsCount };
    storages->customExceptionStorage = { pathIn(directory, "custom_exception_a.embrecord"),
        pathIn(directory, "custom_exception_b.embrecord"), 0,
        limits.customExceptionsEnabled ? limits.maxCustomExceptions : 0, false,
        &writable->customExceptionCount };
}

void EMBUserLoggingInit(EMBUserLoggingStorages* storages, EMBUserLoggingWritableState* writable)
{
    // A null argument leaves everything untouched and logging uninitialised.
    if (storages == nullptr || writable == nullptr)
        return;
    {
        std::lock_guard lock(g_queueLock);
        // The queue is created once and reused by later inits until deinit takes it.
        if (!g_queue)
            g_queue = std::make_unique<EMBLoggingQueue>("com.cairn.ember.ios.logging");
        storages->userKVStorage.queue = g_queue.get();
        storages->internalKVStorage.queue = g_queue.get();
    }
    writable->logStorageCurrentFile = &storages->logStorage.pathA;
    writable->errorStorageCurrentFile = &storages->errorStorage.pathA;
    writable->customExceptionStorageCurrentFile = &storages->customExceptionStorage.pathA;
    writable->userKVCount = 0;
    writable->internalKVCount = 0;
    writable->errorsCount = 0;
    writable->customExceptionCount = 0;
    storages->userKVStorage.compactionThreshold = 64;
    storages->internalKVStorage.compactionThreshold = 64;
    storages->logTimeOrigin = monotonicNanoseconds();
    // State is stored before storages, so once the storages pointer is seen, state is valid.
    g_state = writable;
    g_storages = storages;
}

void EMBUserLoggingDeinit()
{
    // Withdrawn first so new recorders find logging uninitialised before the queue is torn down.
    if (EMBUserLoggingStorages* storages = g_storages.exchange(nullptr)) {
        storages->userKVStorage.queue = nullptr;
        storages->internalKVStorage.queue = nullptr;
    }
    std::unique_ptr<EMBLoggingQueue> queue;
    {
        std::lock_guard lock(g_queueLock);
        queue = std::move(g_queue);
    }
    if (queue) {
        // Pending key-value writes finish before the A/B files are closed on the queue itself.
        queue->waitUntilIdle();
        queue->sync(EMBUserLoggingCloseABFiles);
    }
    g_state = nullptr;
}

bool EMBUserLoggingIsInitialized()
{
    return g_storages.load() != nullptr;
}

const EMBUserLoggingStorages* EMBUserLoggingCurrentStorages()
{
    return g_storages;
}

EMBUserLoggingWritableState* EMBUserLoggingCurrentState()
{
    // Null unless storages is published, even while state is still set during deinit.
    return g_storages ? g_state.load() : nullptr;
}

EMBLoggingQueue* EMBUserLoggingQueue()
{
    std::lock_guard lock(g_queueLock);
    return g_storages ? g_queue.get() : nullptr;
}

std::uint64_t EMBUserLoggingLogTime()
{
    auto* storages = g_storages.load();
    auto origin = storages ? storages->logTimeOrigin : 0;
    // Milliseconds since init; without init the origin is 0, giving milliseconds of the monotonic
    // clock.
    return (monotonicNanoseconds() - origin) / 1'000'000u;
}

std::size_t EMBUserLoggingMaxLogSize()
{
    return kMaxLogSize;
}

// Errors share the log's 128 KiB cap.
std::size_t EMBUserLoggingMaxErrorSize()
{
    return kMaxLogSize;
}

std::string EMBUserLoggingCutText(std::string text, std::size_t limit)
{
    if (text.size() <= limit)
        return text;
    std::size_t end = limit;
    // Steps back over UTF-8 continuation bytes (10xxxxxx) so no character is split: "aé" is 61 C3
    // A9, limit 2 lands on A9, so it cuts to "a"; text[limit] exists because the text is longer
    // than limit.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text;
}

void EMBUserLoggingRecordUserKeyValue(const std::string& key, const platform::foundation::Value& value)
{
    auto* storages = EMBUserLoggingCurrentStorages();
    auto* state = EMBUserLoggingCurrentState();
    if (storages && state)
        EMBUserLoggingRecordKeyValue(
            key, EMBValueDescription(value), &storages->userKVStorage, &state->userKVCount);
}

void EMBUserLoggingRecordInternalKeyValue(const std::string& key, const platform::foundation::Value& value)
{
    auto* storages = EMBUserLoggingCurrentStorages();
    auto* state = EMBUserLoggingCurrentState();
    if (storages && state)
        EMBUserLoggingRecordKeyValue(
            key, EMBValueDescription(value), &storages->internalKVStorage, &state->internalKVCount);
}

void EMBUserLoggingWriteInternalKeyValue(const std::string& key, const platform::foundation::Value& value)
{
    EMBUserLoggingRecordInternalKeyValue(key, value);
}

void EMBUserLoggingRecordError(
    const platform::foundation::Error& error, const platform::foundation::DictionaryRef& additionalUserInfo)
{
    auto* storages = EMBUserLoggingCurrentStorages();
    auto* state = EMBUserLoggingCurrentState();
    if (!storages || !state)
        return;
    void* frames[kMaxStackFrames];
    // The backtrace is taken here, on the recording thread, before the write closure runs.
    int count = backtrace(frames, static_cast<int>(kMaxStackFrames));
    auto time = static_cast<std::uint64_t>(std::time(nullptr));
    EMBUserLoggingWriteAndCheckABFiles(
        &storages->errorStorage, &state->errorStorageCurrentFile, [&](EMBFile* file) {
            // One budget per error, shared by domain, info and extra_info, so their text together
            // stays within the maximum error size.
            TextBudget budget(EMBUserLoggingMaxErrorSize());
            EMBFileWriteSectionStart(file, "error");
            EMBFileWriteHashStart(file);
            EMBFileWriteHashEntryHexEncodedString(file, "domain", budget.take(error.domain()).c_str());
            EMBFileWriteHashEntryInt64(file, "code", error.code());
            EMBFileWriteHashEntryUint64(file, "time", time);
            EMBFileWriteHashKey(file, "stacktrace");
            EMBFileWriteArrayStart(file);
            for (int i = 0; i < count; ++i)
                EMBFileWriteArrayEntryUint64(file, reinterpret_cast<std::uintptr_t>(frames[i]));
            EMBFileWriteArrayEnd(file);
            writeInfo(file, "info", error.userInfo(), budget);
            writeInfo(file, "extra_info", additionalUserInfo, budget);
            EMBFileWriteHashEnd(file);
            EMBFileWriteSectionEnd(file);
        });
}

}
