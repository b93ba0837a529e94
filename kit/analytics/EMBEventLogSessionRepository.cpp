/*
 * Maps sessions, fragments and log files onto paths under root/v1/<state>/... and carries out the
 * repository's listings and state changes. The naming helpers are static and pure. Every directory
 * getter creates its directory through createDirectoryWithURL() before answering it. Listings
 * chain contentsOfDirectoryURL() with extension and directory filters. A fragment changes status
 * by renaming it ("prep" to its final name, final name to "done"), after which it is deleted and
 * its empty parents are pruned.
 */
#include "kit/analytics/EMBEventLogSessionRepository.h"

#include "kit/analytics/EMBFileSystemError.h"

#include <algorithm>
#include <array>
#include <fcntl.h>
#include <unistd.h>

namespace kit {

namespace fs = std::filesystem;
using Path = EMBEventLogSessionRepository::Path;
using Paths = EMBEventLogSessionRepository::Paths;
using ErrorOut = EMBEventLogSessionRepository::ErrorOut;

namespace {

// The index into this array is the priority.
constexpr std::array<const char*, 3> kActiveLogFileNames { "0.log", "1.log", "2.log" };

// Writes the directory's entries through to the disk; a rename inside it is then lasting.
void syncDirectory(const Path& directory)
{
    // When the directory cannot be opened, nothing is synced and nothing is reported.
    int descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    ::fsync(descriptor);
    ::close(descriptor);
}

std::string timestamped(std::string_view identifier, std::uint64_t timestamp)
{
    // For example, identifier "abc" with timestamp 42 gives "42_abc".
    return std::to_string(timestamp) + "_" + std::string(identifier);
}

}

EMBEventLogSessionRepository::EMBEventLogSessionRepository(Path rootDirectoryURL)
    : m_rootDirectoryURL(std::move(rootDirectoryURL))
{
}

Path EMBEventLogSessionRepository::parentOf(const Path& path)
{
    // Normalising and then dropping an empty filename makes "a/b/" and "a/b" both give "a".
    Path normal = path.lexically_normal();
    if (!normal.has_filename())
        normal = normal.parent_path();
    return normal.parent_path();
}

std::optional<std::string> EMBEventLogSessionRepository::activeEventLogFileNameForPriority(
    std::uint64_t priority)
{
    // The priority is unsigned, so only values of 3 or more fall outside the table.
    if (priority >= kActiveLogFileNames.size())
        return std::nullopt;
    return kActiveLogFileNames[priority];
}

int EMBEventLogSessionRepository::priorityForEventLogFileWithName(std::string_view name)
{
    // Only the last extension is dropped: "1.log.zip" becomes "1.log" and matches priority 1,
    // while "1" has no dot and matches nothing.
    std::string_view withoutExtension = name;
    if (auto dot = name.rfind('.'); dot != std::string_view::npos)
        withoutExtension = name.substr(0, dot);
    for (std::size_t priority = 0; priority < kActiveLogFileNames.size(); ++priority) {
        if (name == kActiveLogFileNames[priority] || withoutExtension == kActiveLogFileNames[priority])
            return static_cast<int>(priority);
    }
    return -1;
}

std::string EMBEventLogSessionRepository::sessionDirectoryNameWithIdentifier(
    std::string_view identifier, std::uint64_t timestamp)
{
    // Session and fragment directories share the same "<timestamp>_<identifier>" format.
    return timestamped(identifier, timestamp);
}

std::string EMBEventLogSessionRepository::sessionFragmentDirectoryNameWithIdentifier(
    std::string_view identifier, std::uint64_t timestamp)
{
    return timestamped(identifier, timestamp);
}

Path EMBEventLogSessionRepository::prepDirectoryForDirectoryURL(const Path& directory)
{
    Path normal = directory.lexically_normal();
    if (!normal.has_filename())
        normal = normal.parent_path();
    // For example, ".../42_s/43_f/" becomes ".../42_s/43_f.prep".
    return normal.parent_path() / (normal.filename().string() + "." + kPrepExtension);
}

bool EMBEventLogSessionRepository::isPrepDirectoryURL(const Path& directory)
{
    return itemURLHasPathExtensionMatching(directory, kPrepExtension);
}

bool EMBEventLogSessionRepository::isDoneDirectoryURL(const Path& directory)
{
    return itemURLHasPathExtensionMatching(directory, kDoneExtension);
}

std::optional<Path> EMBEventLogSessionRepository::statesDirectoryURL(ErrorOut error) const
{
    Path states = m_rootDirectoryURL / kVersionDirectoryName;
    if (!createDirectoryWithURL(states, error))
        return std::nullopt;
    return states;
}

std::optional<Path> EMBEventLogSessionRepository::stateDirectoryURLForStateName(
    std::string_view state, ErrorOut error) const
{
    // The state name is not checked against the two known states; any name gets its own directory.
    Path directory = m_rootDirectoryURL / kVersionDirectoryName / state;
    if (!createDirectoryWithURL(directory, error))
        return std::nullopt;
    return directory;
}

std::optional<Path> EMBEventLogSessionRepository::sessionDirectoryURLForStateName(std::string_view state,
    std::string_view sessionIdentifier, std::uint64_t sessionTimestamp, ErrorOut error) const
{
    Path directory = m_rootDirectoryURL / kVersionDirectoryName / state
        / sessionDirectoryNameWithIdentifier(sessionIdentifier, sessionTimestamp);
    if (!createDirectoryWithURL(directory, error))
        return std::nullopt;
    return directory;
}

std::optional<Path> EMBEventLogSessionRepository::sessionFragmentDirectoryURLForStateName(
    std::string_view state, std::string_view sessionIdentifier, std::uint64_t sessionTimestamp,
    std::string_view sessionFragmentIdentifier, std::uint64_t sessionFragmentTimestamp, ErrorOut error) const
{
    Path directory = m_rootDirectoryURL / kVersionDirectoryName / state
        / sessionDirectoryNameWithIdentifier(sessionIdentifier, sessionTimestamp)
        / sessionFragmentDirectoryNameWithIdentifier(sessionFragmentIdentifier, sessionFragmentTimestamp);
    if (!createDirectoryWithURL(directory, error))
        return std::nullopt;
    return directory;
}

std::optional<Path> EMBEventLogSessionRepository::eventLogFileURLForStateName(std::string_view state,
    std::string_view sessionIdentifier, std::uint64_t sessionTimestamp,
    std::string_view sessionFragmentIdentifier, std::uint64_t sessionFragmentTimestamp,
    std::uint64_t eventPriority, ErrorOut error) const
{
    // The priority is checked before anything is created, so an unknown priority leaves the disk
    // untouched.
    auto name = activeEventLogFileNameForPriority(eventPriority);
    if (!name) {
        EMBFail(error, EMBFileSystemError(std::make_error_code(std::errc::invalid_argument), "priority"));
        return std::nullopt;
    }
    // This also creates the session and fragment directories.
    auto fragment = sessionFragmentDirectoryURLForStateName(state, sessionIdentifier, sessionTimestamp,
        sessionFragmentIdentifier, sessionFragmentTimestamp, error);
    if (!fragment)
        return std::nullopt;
    return *fragment / *name;
}

std::optional<Path> EMBEventLogSessionRepository::prepSessionFragmentDirectoryURLForStateName(
    std::string_view state, const Path& fragment, ErrorOut error) const
{
    // Only the last two components (session and fragment names) are kept and moved under this
    // state. For example, ".../ACTIVE/42_s/43_f" becomes root/v1/<state>/42_s/43_f.prep. The check
    // below requires at least three components.
    Path normal = fragment.lexically_normal();
    if (!normal.has_filename())
        normal = normal.parent_path();
    if (std::distance(normal.begin(), normal.end()) < 3) {
        EMBFail(error, EMBFileSystemError(std::make_error_code(std::errc::invalid_argument), fragment));
        return std::nullopt;
    }
    Path prep = prepDirectoryForDirectoryURL(m_rootDirectoryURL / kVersionDirectoryName / state
        / normal.parent_path().filename() / normal.filename());
    if (!createDirectoryWithURL(prep, error))
        return std::nullopt;
    return prep;
}

std::optional<Paths> EMBEventLogSessionRepository::sessionDirectoryURLsForStateName(
    std::string_view state, ErrorOut error) const
{
    // The state directory is created when missing, so a missing state lists as empty instead of
    // failing.
    auto directory = stateDirectoryURLForStateName(state, error);
    if (!directory)
        return std::nullopt;
    auto contents = contentsOfDirectoryURL(*directory, error);
    if (!contents)
        return std::nullopt;
    // Entries that are not directories are only left out here, not deleted.
    return arrayByFilteringNonDirectoriesFromURLs(*contents);
}

std::optional<Paths> EMBEventLogSessionRepository::sessionFragmentDirectoryURLsForSessionDirectory(
    const Path& session, ErrorOut error) const
{
    auto contents = contentsOfDirectoryURL(session, error);
    if (!contents)
        return std::nullopt;
    // "done" fragments are recognised by name alone and are dropped before the directory check.
    std::erase_if(*contents, isDoneDirectoryURL);
    return arrayByFilteringNonDirectoriesFromURLs(*contents);
}

std::optional<Paths> EMBEventLogSessionRepository::logFileURLsForSessionFragmentDirectory(
    const Path& fragment, ErrorOut error) const
{
    auto contents = contentsOfDirectoryURL(fragment, error);
    if (!contents)
        return std::nullopt;
    // Entries are kept by extension alone, with no check that they are regular files; the listing
    // stays sorted.
    std::erase_if(*contents, [](const Path& entry) {
        return !itemURLHasPathExtensionMatching(entry, kLogExtension)
            && !itemURLHasPathExtensionMatching(entry, kCompressedExtension);
    });
    return contents;
}

std::optional<Paths> EMBEventLogSessionRepository::logFileURLsForAllStates(ErrorOut error) const
{
    Paths files;
    // Paths come from ACTIVE first, then PACKAGED, each sorted by path. A failure part-way
    // discards everything collected so far.
    for (const char* state : { kActiveStateName, kPackagedStateName }) {
        auto sessions = sessionDirectoryURLsForStateName(state, error);
        if (!sessions)
            return std::nullopt;
        for (const auto& session : *sessions) {
            auto fragments = sessionFragmentDirectoryURLsForSessionDirectory(session, error);
            if (!fragments)
                return std::nullopt;
            for (const auto& fragment : *fragments) {
                auto logs = logFileURLsForSessionFragmentDirectory(fragment, error);
                if (!logs)
                    return std::nullopt;
                files.insert(files.end(), logs->begin(), logs->end());
            }
        }
    }
    return files;
}

std::optional<Path> EMBEventLogSessionRepository::removePrepStatusFromSessionFragmentDirectoryURL(
    const Path& prep, ErrorOut error) const
{
    // The extension is checked before anything on disk is touched.
    if (!isPrepDirectoryURL(prep)) {
        EMBFail(error, EMBFileSystemError(std::make_error_code(std::errc::invalid_argument), prep));
        return std::nullopt;
    }
    Path normal = prep.lexically_normal();
    if (!normal.has_filename())
        normal = normal.parent_path();
    // stem() drops the ".prep", so "43_f.prep" becomes "43_f". Any existing directory with that
    // name is deleted first, because renaming onto a non-empty directory fails. The delete and the
    // rename are two separate steps.
    Path finalPath = normal.parent_path() / normal.stem();
    if (!deleteItemAtURL(finalPath, error))
        return std::nullopt;
    std::error_code code;
    fs::rename(normal, finalPath, code);
    if (code) {
        EMBFail(error, EMBFileSystemError(code, normal));
        return std::nullopt;
    }
    return finalPath;
}

bool EMBEventLogSessionRepository::purgePrepSessionFragmentDirectoriesForStateName(
    std::string_view state, ErrorOut error) const
{
    auto sessions = sessionDirectoryURLsForStateName(state, error);
    if (!sessions)
        return false;
    for (const auto& session : *sessions) {
        auto fragments = sessionFragmentDirectoryURLsForSessionDirectory(session, error);
        if (!fragments)
            return false;
        for (const auto& fragment : *fragments) {
            // Only "prep" fragments are deleted; "done" ones are already left out of the listing.
            if (isPrepDirectoryURL(fragment) && !deleteItemAtURL(fragment, error))
                return false;
        }
    }
    return true;
}

std::optional<Path> EMBEventLogSessionRepository::markSessionFragmentDirectoryDone(
    const Path& fragment, ErrorOut error) const
{
    Path normal = fragment.lexically_normal();
    if (!normal.has_filename())
        normal = normal.parent_path();
    // ".done" is appended to the whole name, so "43_f" becomes "43_f.done". A leftover of that
    // name is deleted first so the rename can take its place.
    Path done = normal.parent_path() / (normal.filename().string() + "." + kDoneExtension);
    if (!deleteItemAtURL(done, error))
        return std::nullopt;
    std::error_code code;
    fs::rename(normal, done, code);
    if (code) {
        EMBFail(error, EMBFileSystemError(code, normal));
        return std::nullopt;
    }
    // The parent is synced before the caller deletes the contents, so the rename is on disk first.
    syncDirectory(normal.parent_path());
    return done;
}

bool EMBEventLogSessionRepository::removeSessionFragmentDirectory(const Path& fragment, ErrorOut error) const
{
    std::error_code code;
    // A fragment that exists and is not yet "done" is marked and then deleted. One already "done",
    // or missing, is deleted directly, and a missing one counts as success.
    if (!isDoneDirectoryURL(fragment) && fs::exists(fs::symlink_status(fragment, code))) {
        auto done = markSessionFragmentDirectoryDone(fragment, error);
        if (!done || !deleteItemAtURL(*done, error))
            return false;
    } else if (!deleteItemAtURL(fragment, error)) {
        return false;
    }
    // The parents come from the path given, which has the same parent as its "done" rename.
    Path session = sessionDirectoryURLForSessionFragmentDirectoryURL(fragment);
    if (!removeIfEmpty(session, error))
        return false;
    // An emptied state directory is removed too; the directory getters create it again when next
    // asked.
    return removeIfEmpty(stateDirectoryURLForSessionDirectoryURL(session), error);
}

bool EMBEventLogSessionRepository::removeLogFile(const Path& file, ErrorOut error) const
{
    if (!deleteItemAtURL(file, error))
        return false;
    Path fragment = sessionFragmentDirectoryURLForLogFileURL(file);
    std::error_code code;
    // The fragment is removed only when it is now an empty directory. If either check fails, the
    // fragment is left in place and the file's removal still counts as success.
    if (fs::is_directory(fragment, code) && fs::is_empty(fragment, code) && !code)
        return removeSessionFragmentDirectory(fragment, error);
    return true;
}

bool EMBEventLogSessionRepository::removeIfEmpty(const Path& directory, ErrorOut error) const
{
    std::error_code code;
    // A path that is missing, or is not a directory, needs no removal and counts as success.
    if (!fs::is_directory(directory, code))
        return true;
    bool empty = fs::is_empty(directory, code);
    if (code)
        return EMBFail(error, EMBFileSystemError(code, directory));
    // A directory that still has entries is left alone and counts as success.
    return !empty || deleteItemAtURL(directory, error);
}

}
