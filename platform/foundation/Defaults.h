#pragma once

#include "platform/foundation/Value.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace platform::foundation {

/// A store of small settings under string keys, kept as a JSON object in one
/// file. Every change is written at once, by replacing the file whole, so a
/// crash leaves the old settings or the new ones. A missing file (or a file
/// standing where a folder on its path belongs: Files::meansAbsent()) reads
/// as empty; a damaged one
/// (read, but not a JSON object in UTF-8) is moved aside as Files::moveAside()
/// does, with a log line, and the settings start empty. A file that cannot be
/// read, or not even looked up (permission denied on it or on a folder above
/// it, a link that loops, an I/O error), may still be whole: it is left in
/// place, logged with the system's reason, and the settings of that run live
/// in memory only (saves answer false).
/// Values of JSON's kinds come back as they went in (booleans, integers and
/// reals stay apart); a date comes back through date() and bytes as their
/// base64 text; containers are copied in and out, never shared. Thread-safe:
/// readers never wait for the disk, only for a change or a snapshot being
/// taken; writers of the file take turns, and one write may carry the changes
/// of several callers waiting for their turn.
class Defaults {
public:
    /// Makes the store's folder when a write finds it missing; true when it is there now.
    using FolderMaker = std::function<bool()>;

    /// The store kept in `file`, reading what the file holds now. A write that finds the file's folder
    /// gone fails, unless `makeFolder` makes it again.
    explicit Defaults(std::filesystem::path file, FolderMaker makeFolder = nullptr);

    /// The app's standard store, "defaults.json" in the home folder's
    /// Library/Preferences (see Files). When the home folder moves, the next
    /// call gives the store of the new folder.
    static std::shared_ptr<Defaults> standard();

    /// The file the store is kept in.
    const std::filesystem::path& file() const { return m_file; }

    /// The value under `key`, or null.
    Value value(std::string_view key) const;

    /// Stores `value` under `key` (null removes the key) and writes the file;
    /// returns once the file holds the change. Returns false when the file
    /// could not be written; the value is held in memory all the same and
    /// written with the next change.
    bool setValue(std::string_view key, Value value);

    /// Removes `key` and writes the file, as setValue(key, nullptr).
    bool remove(std::string_view key);

    /// The string under `key`, or nullopt when the key holds no string.
    std::optional<std::string> string(std::string_view key) const;

    /// The value under `key` read leniently as an integer, a real, a boolean
    /// (numeric strings convert; anything else reads as 0 / false).
    std::int64_t integer(std::string_view key) const;
    double real(std::string_view key) const;
    bool boolean(std::string_view key) const;

    /// The date under `key` (stored as a date, or as seconds since 1970),
    /// or nullopt.
    std::optional<Date> date(std::string_view key) const;

    /// Writes the file again. Returns false when it could not be written.
    bool save() const;

private:
    /// Writes the file unless a write made since holds change number `change` already; with `again`, writes
    /// it whatever it holds.
    bool writeThrough(std::uint64_t change, bool again) const;
    bool writeFile(const std::string& text) const;

    std::filesystem::path m_file;
    FolderMaker m_makeFolder;
    // Guards the values and the count of changes made to them.
    mutable std::mutex m_mutex;
    DictionaryRef m_values;
    std::uint64_t m_changes { 0 };
    // Held through a write of the file (and its flush to disk), never while m_mutex is wanted by a reader.
    mutable std::mutex m_writeMutex;
    // The number of changes the file holds, under m_writeMutex.
    mutable std::uint64_t m_written { 0 };
    // The file was there but could not be read: it is never written over.
    bool m_unreadable { false };
};

}
