#pragma once

#include "platform/foundation/Value.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace conversion {

/// The changes made to the ping store since it was last written whole: one JSON line per change, appended
/// the moment it is made. A line is the kernel's once write() returns, so a kill of the process between two
/// whole writes of the store loses no change. Each line sets or removes one entry, so replaying every line
/// in order over the last whole write gives the store as it stood at the kill, whichever lines that write
/// already held. Not thread-safe: the ping store guards it.
class ACTPingJournal {
public:
    /// The journal beside the standard defaults file.
    static std::filesystem::path standardFile();

    /// Applies the changes `file` records, in order, to `entries` (request string → stored form). Lines
    /// that do not parse (one cut by a full disk) are skipped. Returns the number of changes applied.
    static std::size_t replay(const std::filesystem::path& file, platform::foundation::Dictionary& entries);

    /// Appends to `file`, which may hold changes already (they count towards size()).
    explicit ACTPingJournal(std::filesystem::path file);
    ~ACTPingJournal();
    ACTPingJournal(const ACTPingJournal&) = delete;
    ACTPingJournal& operator=(const ACTPingJournal&) = delete;

    /// Records that `requestString` now holds `parameters`.
    void recordSet(const std::string& requestString, const platform::foundation::Value& parameters);
    /// Records that `requestString` is gone.
    void recordRemove(const std::string& requestString);

    /// The bytes recorded so far.
    std::uint64_t size() const { return m_size; }
    /// Forgets the first `covered` bytes, whose changes a whole write of the store holds; later ones stay.
    void dropFirst(std::uint64_t covered);

private:
    void append(const std::string& line);
    /// Opens the file for appending, unless open; false (logged once) when it cannot be.
    bool open();

    std::filesystem::path m_file;
    int m_descriptor { -1 };
    std::uint64_t m_size { 0 };
    bool m_failureLogged { false };
};

}
