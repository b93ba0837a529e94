/*
 * Keeps the undelivered pings in an in-memory dictionary guarded by a mutex, so they survive a
 * restart. makeFromStorage() loads the dictionary from the standard defaults, replays the journal
 * over it and drops entries with unparsable URLs. addPinger() and removePinger() change the
 * dictionary and append each change to the journal at once through changedLocked().
 * schedulePersistLocked() then queues a single whole write on the main queue. persistStore()
 * copies the dictionary under the lock and writes it without the lock. Once the write succeeds, it
 * drops only the journal lines that the copy already held.
 */
#include "conversion/ACTPingerStore.h"

#include "conversion/ACTLog.h"
#include "conversion/ACTPinger.h"

#include "platform/foundation/Defaults.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/MainQueue.h"
#include "platform/http/Url.h"

namespace conversion {

using platform::foundation::Defaults;
using platform::foundation::Dictionary;
using platform::foundation::DictionaryRef;
using platform::foundation::Value;

DictionaryRef ACTPingerStore::persistedPingers()
{
    // dictionary() is null both when nothing is stored and when the stored value has another type,
    // so both cases are treated as having no whole write.
    auto entries = Defaults::standard()->value(kDefaultsKey).dictionary();
    auto replayed = entries ? entries : Dictionary::make();
    // Null is returned only when the journal applied no change and there was no stored dictionary.
    // Journal changes with no stored dictionary are replayed onto an empty one.
    if (ACTPingJournal::replay(ACTPingJournal::standardFile(), *replayed) == 0 && !entries)
        return nullptr;
    return replayed;
}

std::shared_ptr<ACTPingerStore> ACTPingerStore::makeFromStorage()
{
    auto stored = Defaults::standard()->value(kDefaultsKey);
    auto entries = stored.dictionary();
    bool mended = false;
    if (!entries) {
        entries = Dictionary::make();
        // A null value is simply a first run and is not logged. Only a value of the wrong type
        // counts as damage.
        if (!stored.isNull()) {
            ACTLog::logPublicMessage(std::string("the stored pings (") + kDefaultsKey
                + ") are no dictionary; they are replaced by an empty store.");
            mended = true;
        }
    }
    auto journal = ACTPingJournal::standardFile();
    // The replay comes first in the expression, so it runs even when the store is already mended.
    // Any replayed change means the defaults copy is behind the journal.
    mended = ACTPingJournal::replay(journal, *entries) > 0 || mended;

    // URLs are collected first and removed after the loop, so the dictionary is not changed while
    // its entries are being iterated.
    std::vector<std::string> unusable;
    for (const auto& [requestString, parameters] : entries->entries()) {
        if (!platform::http::isValidUrl(requestString))
            unusable.push_back(requestString);
    }
    for (const auto& requestString : unusable)
        entries->remove(requestString);
    if (!unusable.empty()) {
        ACTLog::logPublicMessage("dropped " + std::to_string(unusable.size())
            + " stored ping(s) whose URL cannot be parsed, the first \"" + unusable.front() + "\".");
        mended = true;
    }

    // The write can only be scheduled once the store exists as a shared_ptr, because
    // schedulePersistLocked() captures weak_from_this(). The lock is needed because that method
    // expects it to be held.
    auto store = std::make_shared<ACTPingerStore>(std::move(entries), std::move(journal));
    if (mended) {
        std::lock_guard lock(store->m_mutex);
        store->schedulePersistLocked();
    }
    return store;
}

ACTPingerStore::ACTPingerStore(DictionaryRef entries, std::filesystem::path journal)
    : m_transientStore(entries ? std::move(entries) : Dictionary::make())
    , m_journal(std::move(journal))
{
}

void ACTPingerStore::addPinger(const ACTPinger& pinger)
{
    auto requestString = pinger.requestString();
    Value parameters = pinger.parameters();
    std::lock_guard lock(m_mutex);
    // A full store refuses every change. With 500 entries held, adding a pinger whose request
    // string is already stored still returns without replacing it.
    if (m_transientStore->size() >= kMaxEntries)
        return;
    m_transientStore->set(requestString, parameters);
    // A null form is journaled as a removal (see changedLocked()).
    changedLocked(requestString, parameters);
}

void ACTPingerStore::removePinger(const ACTPinger& pinger)
{
    auto requestString = pinger.requestString();
    std::lock_guard lock(m_mutex);
    m_transientStore->remove(requestString);
    changedLocked(requestString, nullptr);
}

void ACTPingerStore::persistStore()
{
    DictionaryRef snapshot;
    std::uint64_t covered = 0;
    {
        std::lock_guard lock(m_mutex);
        // The flag is cleared before the copy is taken, so any change made after this point
        // schedules a new write rather than being lost.
        m_persistScheduled = false;
        snapshot = m_transientStore->deepCopy();
        // This records how many journal lines the copy reflects. For example, if there are 10
        // lines here and 3 pings are appended during the write, dropFirst(10) leaves those 3 for
        // the next write or replay.
        covered = m_journal.size();
    }
    // The write (and its fsync) runs outside the lock: pings made meanwhile only append to the journal.
    if (!Defaults::standard()->setValue(kDefaultsKey, snapshot))
        return;
    // When the write fails, the function returns before this point, so the journal keeps every
    // line and the next run still replays them.
    std::lock_guard lock(m_mutex);
    m_journal.dropFirst(covered);
}

std::vector<std::shared_ptr<ACTPinger>> ACTPingerStore::allPingers() const
{
    std::vector<std::shared_ptr<ACTPinger>> pingers;
    // The entries are copied under the lock, so the pingers are built without holding the mutex.
    auto entries = transientStore();
    for (const auto& [requestString, parameters] : entries->entries())
        pingers.push_back(ACTPinger::pingerWithRequestString(requestString, parameters.dictionary()));
    return pingers;
}

DictionaryRef ACTPingerStore::transientStore() const
{
    std::lock_guard lock(m_mutex);
    return m_transientStore->deepCopy();
}

void ACTPingerStore::changedLocked(const std::string& requestString, const Value& parameters)
{
    if (parameters.isNull())
        m_journal.recordRemove(requestString);
    else
        m_journal.recordSet(requestString, parameters);
    schedulePersistLocked();
}

void ACTPingerStore::schedulePersistLocked()
{
    // This coalesces a burst of changes into one queued write, which persistStore() re-arms by
    // clearing the flag.
    if (m_persistScheduled)
        return;
    m_persistScheduled = true;
    // The task holds the store weakly, so a pending write does not keep the store alive, and the
    // write is skipped if the store has already been destroyed.
    platform::foundation::mainQueue().async([weak = weak_from_this()] {
        if (auto store = weak.lock())
            store->persistStore();
    });
}

}
