// The repository's clean-up walk and its file-system helpers.
#include "kit/analytics/EMBEventLogSessionRepository.h"

#include "kit/analytics/EMBFileSystemError.h"
#include "platform/foundation/Files.h"

#include <algorithm>
#include <iterator>

namespace kit {

namespace fs = std::filesystem;
using Path = EMBEventLogSessionRepository::Path;
using Paths = EMBEventLogSessionRepository::Paths;
using ErrorOut = EMBEventLogSessionRepository::ErrorOut;

namespace {

// The levels of the walk.
enum Level { kStates = 0, kState, kSession, kFragment, kFragmentEntry };

// Strips a trailing separator, so "a/b/" and "a/b" compare equal, both for the spared list and for
// the extension checks.
Path normalized(const Path& path)
{
    Path normal = path.lexically_normal();
    return normal.has_filename() ? normal : normal.parent_path();
}

}

bool EMBEventLogSessionRepository::cleanUpEventLogRepositoryIgnorningSessionFragmentDirectoryURL(
    const std::optional<Path>& spared, ErrorOut error) const
{
    // A missing fragment means nothing is spared.
    return cleanUpEventLogRepositorySparingSessionFragmentDirectoryURLs(
        spared ? Paths { *spared } : Paths {}, error);
}

bool EMBEventLogSessionRepository::cleanUpEventLogRepositorySparingSessionFragmentDirectoryURLs(
    const Paths& spared, ErrorOut error) const
{
    // "v1" is created when missing, and the walk never deletes it.
    auto states = statesDirectoryURL(error);
    if (!states)
        return false;
    // The spared paths are normalised once so they can be compared with each normalised entry
    // during the walk.
    Paths sparedNormal;
    std::ranges::transform(spared, std::back_inserter(sparedNormal), normalized);
    // Whether "v1" kept anything does not matter; only a failure, given as nullopt, is passed on.
    return keeps(*states, kStates, sparedNormal, error).has_value();
}

std::optional<bool> EMBEventLogSessionRepository::keeps(
    const Path& item, int level, const Paths& spared, ErrorOut error) const
{
    // At the deepest level, only a non-directory with the extension "log" or "zip" is kept.
    if (level == kFragmentEntry) {
        return !isDirectoryURL(item)
            && (itemURLHasPathExtensionMatching(item, kLogExtension)
                || itemURLHasPathExtensionMatching(item, kCompressedExtension));
    }
    // A non-directory standing where a state, session or fragment should be is not kept, so its
    // parent deletes it.
    if (!isDirectoryURL(item))
        return false;
    auto contents = contentsOfDirectoryURL(item, error);
    if (!contents)
        return std::nullopt;
    bool keptChild = false;
    for (const auto& entry : *contents) {
        bool keep = false;
        if (level == kStates) {
            auto name = entry.filename().string();
            // Any other entry of "v1" keeps false and is deleted.
            if (name == kActiveStateName || name == kPackagedStateName) {
                auto answer = keeps(entry, kState, spared, error);
                if (!answer)
                    return std::nullopt;
                keep = *answer;
            }
        } else if (level == kSession && std::ranges::find(spared, normalized(entry)) != spared.end()) {
            keep = true;
        } else if (level == kSession && isDoneDirectoryURL(entry)) {
            keep = false;
        } else {
            auto answer = keeps(entry, level + 1, spared, error);
            if (!answer)
                return std::nullopt;
            keep = *answer;
        }
        // A child kept nothing is deleted, so sessions and states left empty go as well.
        if (!keep && !deleteItemAtURL(entry, error))
            return std::nullopt;
        keptChild = keptChild || keep;
    }
    // A directory with no visible entries answers false and is deleted by its parent, together
    // with any "."-named entries the listing hides.
    return keptChild;
}

bool EMBEventLogSessionRepository::createDirectoryWithURL(const Path& directory, ErrorOut error) const
{
    // A file standing in the folder's place (or in one above it) is moved aside as damaged, not left to keep
    // analytics off at every launch.
    if (platform::foundation::Files::createDirectories(directory))
        return true;
    // Whatever made the creation fail, the error carries not_a_directory.
    return EMBFail(error, EMBFileSystemError(std::make_error_code(std::errc::not_a_directory), directory));
}

bool EMBEventLogSessionRepository::deleteItemAtURL(const Path& item, ErrorOut error) const
{
    std::error_code code;
    // symlink_status makes a link count as present on its own, so the link itself is removed and
    // not its target.
    auto status = fs::symlink_status(item, code);
    if (!fs::exists(status))
        return true;
    fs::remove_all(item, code);
    if (code)
        return EMBFail(error, EMBFileSystemError(code, item));
    return true;
}

bool EMBEventLogSessionRepository::isDirectoryURL(const Path& path)
{
    std::error_code code;
    // is_directory follows links, and an error counts as "not a directory".
    return fs::is_directory(path, code);
}

bool EMBEventLogSessionRepository::itemURLHasPathExtensionMatching(
    const Path& item, std::string_view extension)
{
    auto name = normalized(item).filename().string();
    auto dot = name.rfind('.');
    // dot > 0 keeps a name such as ".log" from counting as the extension "log". Only the last
    // extension counts, so "0.log.zip" matches "zip".
    return dot != std::string::npos && dot > 0 && std::string_view(name).substr(dot + 1) == extension;
}

std::optional<Paths> EMBEventLogSessionRepository::contentsOfDirectoryURL(
    const Path& directory, ErrorOut error) const
{
    std::error_code code;
    Paths contents;
    // The walk covers one level only and stops at the first error, which fails the whole listing.
    for (fs::directory_iterator entry(directory, code), end; !code && entry != end; entry.increment(code)) {
        if (!entry->path().filename().string().starts_with("."))
            contents.push_back(entry->path());
    }
    if (code) {
        EMBFail(error, EMBFileSystemError(code, directory));
        return std::nullopt;
    }
    // Sorting by path puts "<timestamp>_" names oldest first when the timestamps are the same
    // length.
    std::ranges::sort(contents);
    return contents;
}

Paths EMBEventLogSessionRepository::arrayByFilteringNonDirectoriesFromURLs(const Paths& paths)
{
    Paths directories;
    // copy_if keeps the original order.
    std::ranges::copy_if(paths, std::back_inserter(directories), isDirectoryURL);
    return directories;
}

}
