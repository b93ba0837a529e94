/*
 * Carries out the crash kit's file layout and file operations with std::filesystem, stat and
 * rename. Every listing goes through entryNames(), sorted by name, and public enumeration drops
 * "."-names. Removals that must not leave half a report rename the item to its "." name first, so
 * that a later sweep can finish them. prepareForNewLaunch() makes the three working directories,
 * then sweeps "." entries two levels deep, skipping folders of launches still running. Failures
 * are logged and answered as false or nullopt.
 */
#include "kit/crash/EMBFileManager.h"

#include "kit/crash/EMBInternalReport.h"
#include "kit/crash/EMBLiveFolder.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace kit {
namespace {

namespace fs = std::filesystem;

void logFileManager(const std::string& message)
{
    platform::foundation::Log().write(message);
}

// The layout lives under the app's own Caches folder only: a folder shared with other homes would have a
// launch take another home's reports for its own. Empty when there is no usable Caches folder.
std::string defaultRootPath()
{
    auto caches = platform::foundation::Files::cachesDirectory();
    // With no Caches folder the root stays empty, and createDirectoryAtPath() then refuses every
    // path, so nothing is ever written.
    if (!caches) {
        platform::foundation::Log("[Ember:Crash]")
            .write("No usable Caches folder: crash reporting is off for this launch");
        return {};
    }
    // A missing bundle identifier leaves the root at com.ember.data itself, with a trailing
    // separator.
    auto identifier = platform::foundation::Bundle::main()->bundleIdentifier().value_or("");
    return (*caches / "com.ember.data" / identifier).string();
}

// Entry names of `directory` in listing order (by name, so that the order is the same on every run).
std::vector<std::string> entryNames(const std::string& directory)
{
    // A missing or unreadable directory yields an empty list; an error midway keeps the names read
    // so far.
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    // Plain byte order: "B" sorts before "a", and "10" before "9".
    std::sort(names.begin(), names.end());
    return names;
}

void removeDotEntries(const std::string& directory, int depth)
{
    // With depth 2 the sweep clears "." entries of a top directory and of each report directory in
    // it; live folders are skipped because their "." files may still be mid-write.
    for (const auto& name : entryNames(directory)) {
        auto path = directory + "/" + name;
        std::error_code error;
        if (name.starts_with("."))
            fs::remove_all(path, error);
        else if (depth > 1 && fs::is_directory(path, error) && !EMBLiveFolder::isLive(path))
            removeDotEntries(path, depth - 1);
    }
}

}

EMBFileManager::EMBFileManager()
    : m_rootPath(defaultRootPath())
{
}

EMBFileManager::EMBFileManager(std::string rootPath)
    : m_rootPath(std::move(rootPath))
{
}

bool EMBFileManager::createDirectoryAtPath(const std::string& path) const
{
    std::error_code error;
    // An empty root refuses every path, and that failure is logged with the not_a_directory
    // message. Mode 0755 is set on `path` only, not on parents made with it.
    if (m_rootPath.empty() || !platform::foundation::Files::createDirectories(path))
        error = std::make_error_code(std::errc::not_a_directory);
    else
        fs::permissions(path, fs::perms(0755), error);
    if (error) {
        logFileManager("[FileManager] Unable to create directory " + path + ": " + error.message());
        return false;
    }
    return true;
}

bool EMBFileManager::removeItemAtPath(const std::string& path) const
{
    std::error_code error;
    // remove_all() answers 0 when nothing was there, so removing a missing path logs and answers
    // false.
    if (fs::remove_all(path, error) == 0 && !error)
        error = std::make_error_code(std::errc::no_such_file_or_directory);
    if (error) {
        logFileManager("[FileManager] Failed to remove file '" + path + "' : " + error.message());
        return false;
    }
    return true;
}

bool EMBFileManager::removeItemAtomicallyAtPath(const std::string& path) const
{
    auto hidden = temporaryPathFor(path);
    std::error_code error;
    // A "." leftover from an earlier, interrupted removal is cleared first, since rename() cannot
    // replace a non-empty directory.
    fs::remove_all(hidden, error);
    if (std::rename(path.c_str(), hidden.c_str()) != 0) {
        logFileManager("[FileManager] Failed to remove file '" + path + "' : " + std::strerror(errno));
        return false;
    }
    return removeItemAtPath(hidden);
}

bool EMBFileManager::removeContentsOfDirectoryAtPath(const std::string& path) const
{
    bool all = true;
    for (const auto& name : entryNames(path))
        all = removeItemAtPath(path + "/" + name) && all;
    return all;
}

bool EMBFileManager::moveItemAtPath(const std::string& path, const std::string& directory) const
{
    if (path.empty() || directory.empty()) {
        logFileManager("[FileManager] Failed to move file, inputs invalid");
        return false;
    }
    // The destination keeps the file name: moving "p/x.pkg" into "q" gives "q/x.pkg".
    auto destination = directory + "/" + fs::path(path).filename().string();
    if (std::rename(path.c_str(), destination.c_str()) != 0) {
        logFileManager("[FileManager] Failed to move file: " + path + ": " + std::strerror(errno));
        return false;
    }
    return true;
}

bool EMBFileManager::moveItemsFromDirectory(const std::string& from, const std::string& to) const
{
    for (const auto& path : contentsOfDirectory(from))
        if (!moveItemAtPath(path, to))
            return false;
    return true;
}

void EMBFileManager::enumerateFilesInDirectory(const std::string& directory, const FileBlock& block) const
{
    for (const auto& name : entryNames(directory)) {
        if (name.starts_with("."))
            continue;
        // Only the last suffix counts: "a.tar.gz" gives "gz", and "report" gives "".
        auto extension = fs::path(name).extension().string();
        block(directory + "/" + name, extension.empty() ? extension : extension.substr(1));
    }
}

std::vector<std::string> EMBFileManager::contentsOfDirectory(const std::string& directory) const
{
    std::vector<std::string> paths;
    enumerateFilesInDirectory(
        directory, [&](const std::string& path, const std::string&) { paths.push_back(path); });
    return paths;
}

std::optional<std::uint64_t> EMBFileManager::fileSizeAtPath(const std::string& path) const
{
    struct stat status { };
    if (stat(path.c_str(), &status) != 0) {
        logFileManager("[Client] Unable to read file size: " + path + ": " + std::strerror(errno));
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(status.st_size);
}

bool EMBFileManager::prepareForNewLaunch() const
{
    for (const auto& path : { activePath(), processingPath(), preparedPath() })
        if (!createDirectoryAtPath(path))
            return false;
    // The sweep runs only once all three directories exist.
    for (const auto& path : { activePath(), processingPath(), preparedPath() })
        removeDotEntries(path, 2);
    return true;
}

std::optional<std::string> EMBFileManager::setupNewPathForExecutionIdentifier(
    const std::string& identifier) const
{
    auto path = activePath() + "/" + identifier;
    // An empty identifier is refused; otherwise the path would be active itself, with a trailing
    // slash.
    if (identifier.empty() || !createDirectoryAtPath(path))
        return std::nullopt;
    return path;
}

void EMBFileManager::removeLegacyDirectories() const
{
    std::error_code error;
    // The marker sits under the root, not v3, and its presence removes v3 along with everything
    // else.
    if (!fs::exists(m_rootPath + "/sendable", error))
        return;
    fs::remove_all(m_rootPath, error);
    if (error)
        logFileManager("[Ember:FileManager] Unable to remove legacy directory structure " + error.message());
    logFileManager("[Ember:FileManager] Removed legacy structure at " + m_rootPath);
}

bool EMBFileManager::removeContentsOfAllPaths() const
{
    bool all = true;
    for (const auto& path : { processingPath(), pendingPath(), preparedPath(), activePath() })
        all = removeContentsOfDirectoryAtPath(path) && all;
    return all;
}

void EMBFileManager::enumerateFilesInActiveDirectory(const FileBlock& block) const
{
    enumerateFilesInDirectory(activePath(), block);
}

void EMBFileManager::enumerateFilesInPreparedDirectory(const FileBlock& block) const
{
    enumerateFilesInDirectory(preparedPath(), block);
}

void EMBFileManager::enumerateReportsInProcessingDirectory(
    const std::function<void(std::shared_ptr<EMBInternalReport>, const std::string&)>& block) const
{
    for (const auto& path : processingPathContents())
        block(EMBInternalReport::reportWithPath(path), path);
}

std::string EMBFileManager::temporaryPathFor(const std::string& path)
{
    fs::path p(path);
    // For example, "a/b/report" gives "a/b/.report".
    return (p.parent_path() / ("." + p.filename().string())).string();
}

}
