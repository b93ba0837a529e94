#pragma once

#include "conversion/ACTPingJournal.h"

#include "platform/foundation/Value.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

namespace conversion {

class ACTPinger;

/// The pings not yet delivered, kept across runs: request string → stored form (ACTPinger::parameters()).
/// Holds at most kMaxEntries.
///
/// Cheap to change from any thread: a change is made in memory and appended to the store's journal at
/// once (so a kill after the change still finds it), and the whole store is written to the standard
/// defaults under kDefaultsKey (temporary file, rename) once per batch of changes, at the main queue's next
/// turn, which also empties the journal of what that write holds. Thread-safe.
class ACTPingerStore : public std::enable_shared_from_this<ACTPingerStore> {
public:
    /// The standard defaults' key of the store written whole.
    static constexpr const char* kDefaultsKey { "marquee_ping_descriptor_store" };
    /// Entries the store holds at most.
    static constexpr std::size_t kMaxEntries { 500 };

    /// What the next run finds: the store last written whole with the journal's later changes applied;
    /// null when there is neither.
    static platform::foundation::DictionaryRef persistedPingers();
    /// The store the last run left. Damaged data is logged once and mended: a stored value that is no
    /// dictionary is replaced by an empty store, and entries whose URL cannot be parsed are dropped; a
    /// store mended, or found in the journal, is written whole at the main queue's next turn.
    static std::shared_ptr<ACTPingerStore> makeFromStorage();

    /// A store holding `entries`, recording its changes in `journal` (made by makeFromStorage(); public for
    /// std::make_shared).
    ACTPingerStore(platform::foundation::DictionaryRef entries, std::filesystem::path journal);

    /// Stores the pinger's form under its request string, adding or replacing; a full store changes
    /// nothing, not even a replacement. A pinger without a stored form (no stale date) loses its entry
    /// instead.
    void addPinger(const ACTPinger& pinger);
    /// Removes the pinger's entry.
    void removePinger(const ACTPinger& pinger);
    /// Writes the whole store to the standard defaults now and drops the journal's lines it holds. Runs
    /// by itself after changes; call on the main thread.
    void persistStore();
    /// One restored pinger per entry, in the order of their request strings.
    std::vector<std::shared_ptr<ACTPinger>> allPingers() const;

    /// A copy of the entries held.
    platform::foundation::DictionaryRef transientStore() const;

private:
    /// With the lock held: records the entry's new form (null: gone) and schedules a write.
    void changedLocked(const std::string& requestString, const platform::foundation::Value& parameters);
    /// With the lock held: has the main queue write the store at its next turn, unless it is to already.
    void schedulePersistLocked();

    mutable std::mutex m_mutex;
    platform::foundation::DictionaryRef m_transientStore;
    ACTPingJournal m_journal;
    bool m_persistScheduled { false };
};

}
