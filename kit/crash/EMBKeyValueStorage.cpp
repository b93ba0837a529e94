/*
 * Persists string key-value pairs as appended "kv" records in two files. Each write appends one
 * hex-encoded record to the incremental file and bumps the caller's counter. When the counter
 * reaches the threshold, a compaction is queued: it replays the compacted file and then the
 * incremental file into a KeyValueSet, trims that set, writes it to a temporary file, renames that
 * file over the compacted path and deletes the incremental file. Writes and compaction must run on
 * the storage's queue, so no append lands between compaction's read and its deletion of the
 * incremental file.
 */
#include "kit/crash/EMBKeyValueStorage.h"

#include "kit/crash/EMBFileManager.h"
#include "kit/crash/EMBLoggingQueue.h"
#include "kit/crash/capture/EMBCaptureUtilities.h"
#include "kit/crash/capture/EMBDataHelpers.h"
#include "kit/crash/capture/EMBFile.h"
#include "kit/crash/capture/EMBFileReader.h"
#include "kit/crash/capture/EMBSDKLog.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Json.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace kit {
namespace {

using platform::foundation::DictionaryRef;

// The "kv" objects of one file, or none.
std::vector<DictionaryRef> kvRecords(const std::string& path)
{
    // A missing or unreadable file gives an empty list, so compaction treats it as holding no
    // keys.
    std::vector<DictionaryRef> out;
    auto sections = EMBFileReadSections(
        path, false, [](DictionaryRef record) { return record->get("kv").dictionary(); });
    if (sections)
        out = std::move(sections->records);
    return out;
}

// Key hex → value hex, oldest key first, so that a truncation drops the oldest keys.
class KeyValueSet {
public:
    // Replaying records in file order makes the last record for a key win. For example, a=1, b=2,
    // a=null, b=3 leaves only b=3.
    void apply(const DictionaryRef& record)
    {
        auto key = record->get("key");
        if (!key.string())
            return;
        // Linear search over the entries, so each apply costs O(n) and a full compaction costs
        // O(n²) in the number of keys.
        auto it = std::find_if(m_entries.begin(), m_entries.end(),
            [&](const auto& entry) { return entry.first == *key.string(); });
        auto value = record->get("value");
        // A record without a string value is a deletion. Deleting a key that is not present does
        // nothing.
        if (!value.string()) {
            if (it != m_entries.end())
                m_entries.erase(it);
        } else if (it != m_entries.end()) {
            // Updating in place keeps the key's original position, so its age for keepNewest is
            // the time it was first inserted, not the time it was last changed.
            it->second = *value.string();
        } else {
            m_entries.emplace_back(*key.string(), *value.string());
        }
    }
    // Drops the oldest entries beyond `count`.
    void keepNewest(std::size_t count)
    {
        if (m_entries.size() > count)
            m_entries.erase(m_entries.begin(), m_entries.end() - static_cast<std::ptrdiff_t>(count));
    }
    std::size_t size() const { return m_entries.size(); }
    const std::vector<std::pair<std::string, std::string>>& entries() const { return m_entries; }

private:
    std::vector<std::pair<std::string, std::string>> m_entries;
};

}

void EMBUserLoggingRecordKeyValue(const std::string& key, const std::optional<std::string>& value,
    const EMBKeyValueStorage* storage, std::uint32_t* counter)
{
    // A missing storage or queue makes the call a silent no-op. The write function itself would
    // log these cases instead.
    if (storage == nullptr || storage->queue == nullptr)
        return;
    // sync runs the write inline when already on this queue, so calling from the queue's own work
    // does not deadlock.
    storage->queue->sync([&] { EMBUserLoggingWriteKeyValue(key, value, storage, counter); });
}

bool EMBUserLoggingWriteKeyValue(const std::string& key, const std::optional<std::string>& value,
    const EMBKeyValueStorage* storage, std::uint32_t* counter)
{
    if (storage == nullptr || counter == nullptr) {
        EMBSDKFileLog("%s: Bad parameters\n", __func__);
        return false;
    }
    auto* queue = storage->queue;
    if (queue == nullptr || !queue->isCurrent()) {
        EMBSDKFileLog("%s: Error: k-v write off the logging queue\n", __func__);
        return false;
    }
    EMBFile file;
    // The file is opened so that this record is added after the earlier ones; replay depends on
    // that order.
    if (!EMBFileInitWithPath(&file, storage->incrementalPath.c_str(), true)) {
        EMBSDKFileLog("%s: Unable to open k-v file\n", __func__);
        return false;
    }
    EMBFileWriteSectionStart(&file, "kv");
    EMBFileWriteHashStart(&file);
    EMBFileWriteHashEntryHexEncodedString(&file, "key", key.c_str());
    // A null value is written for a removal, which KeyValueSet::apply reads as deleting the key.
    EMBFileWriteHashEntryHexEncodedString(&file, "value", value ? value->c_str() : nullptr);
    EMBFileWriteHashEnd(&file);
    EMBFileWriteSectionEnd(&file);
    EMBFileClose(&file);
    // The counter is reset before compaction is queued. Because async work runs after the current
    // task, the record just written is included.
    if (++*counter >= storage->compactionThreshold) {
        *counter = 0;
        queue->async([storage] { EMBUserLoggingCompactKVEntries(storage); });
    }
    return true;
}

void EMBUserLoggingCompactKVEntries(const EMBKeyValueStorage* storage)
{
    if (storage == nullptr) {
        EMBSDKFileLog("%s: Error: storage invalid\n", __func__);
        return;
    }
    KeyValueSet set;
    // The snapshot is replayed first and the incremental file second, so newer increments override
    // the snapshot.
    for (const auto& record : kvRecords(storage->compactedPath))
        set.apply(record);
    for (const auto& record : kvRecords(storage->incrementalPath))
        set.apply(record);
    if (set.size() > storage->maxCountOfKeys) {
        EMBSDKFileLog("%s: Truncating KV set, which is above max %d\n", __func__,
            static_cast<int>(storage->maxCountOfKeys));
        // Given the set is larger than the maximum, this holds only when maxCountOfKeys is 0, in
        // which case every key is dropped.
        if (set.size() - storage->maxCountOfKeys >= set.size())
            EMBSDKFileLog("%s: Error: Computed a bad count of keys to remove\n", __func__);
        set.keepNewest(storage->maxCountOfKeys);
    }
    auto temporary = EMBFileManager::temporaryPathFor(storage->compactedPath);
    // Clears a temporary file left behind by an interrupted compaction.
    EMBUnlinkIfExists(temporary.c_str());
    EMBFile file;
    if (!EMBFileInitWithPathMode(&file, temporary.c_str(), false, true)) {
        EMBSDKFileLog("%s: Error: Unable to open compacted k-v file\n", __func__);
        return;
    }
    bool ok = true;
    for (const auto& [key, value] : set.entries()) {
        // The stored hex texts go back unchanged: they are written as plain strings.
        ok = EMBFileWriteSectionStart(&file, "kv") && ok;
        ok = EMBFileWriteHashStart(&file) && ok;
        ok = EMBFileWriteHashEntryString(&file, "key", key.c_str()) && ok;
        ok = EMBFileWriteHashEntryString(&file, "value", value.c_str()) && ok;
        ok = EMBFileWriteHashEnd(&file) && ok;
        ok = EMBFileWriteSectionEnd(&file) && ok;
    }
    ok = EMBFileClose(&file) && ok;
    // The old snapshot is replaced only if every write and the close succeeded. Otherwise it stays
    // untouched and the temporary file is removed.
    if (!ok || std::rename(temporary.c_str(), storage->compactedPath.c_str()) != 0) {
        EMBSDKFileLog(
            "%s: Error: Unable to replace compacted KV store %s\n", __func__, storage->compactedPath.c_str());
        EMBUnlinkIfExists(temporary.c_str());
        return;
    }
    // The incremental file is removed only after the rename. A kill before this point leaves both
    // files, and replaying them again gives the same set.
    if (!EMBUnlinkIfExists(storage->incrementalPath.c_str()))
        EMBSDKFileLog("%s: Error: Unable to remove incremental KV store after compaction %s\n", __func__,
            storage->incrementalPath.c_str());
}

std::optional<std::vector<DictionaryRef>> EMBUserLoggingStoredKeyValues(const std::string& path)
{
    auto sections = EMBFileReadSections(
        path, true, [](DictionaryRef record) { return record->get("kv").dictionary(); });
    if (!sections)
        return std::nullopt;
    return std::move(sections->records);
}

std::optional<std::string> EMBValueDescription(const platform::foundation::Value& value)
{
    using Type = platform::foundation::Value::Type;
    // Null is the only case that yields nullopt.
    switch (value.type()) {
    case Type::Null:
        return std::nullopt;
    case Type::String:
        return *value.string();
    case Type::Bytes:
        return EMBNSDataToNSString(*value.bytes());
    case Type::Bool:
        return *value.boolean() ? "true" : "false";
    case Type::Integer:
    case Type::Real:
        return value.stringValue();
    default:
        return platform::foundation::toJson(value);
    }
}

}
