/*
 * Stores requests that failed to send as text files in a caches subfolder and replays them oldest
 * first. cacheRequest() counts the folder, takes a fresh time-based name from freePath() and
 * writes fileContent(). getCachedRequests() reads the files back and adds the time each spent in
 * the cache. processCache() loads them into m_cachedRequests and sets m_replaying.
 * sendNextCachedEvents() then pops one request at a time for WayfinderServerHandler, whose
 * completion calls deleteRequest() and sendNextCachedEvents(), or replayFailed(), which ends the
 * replay. m_mutex guards the path, list and flag; m_writeMutex covers choosing a name and writing
 * a file.
 */
#include "attribution/WayfinderRequestCache.h"

#include "attribution/WayfinderServerHandler.h"
#include "attribution/WayfinderTracker.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/Trimmed.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <system_error>
#include <utility>

namespace attribution {

namespace fs = std::filesystem;

namespace {

double sinceReferenceDate()
{
    // For example, secondsSince1970 of 1000000000 gives 21692800.
    return platform::foundation::now().secondsSince1970 - WayfinderRequestCache::kReferenceDate;
}

using platform::foundation::Log;
using platform::foundation::trimmed;

}

WayfinderRequestCache& WayfinderRequestCache::instance()
{
    // Never destroyed: a request's completion may still reach it while the process ends.
    static auto* cache = new WayfinderRequestCache;
    return *cache;
}

std::optional<fs::path> WayfinderRequestCache::getCacheDirectoryPath()
{
    std::lock_guard lock(m_mutex);
    // Once stored, the path is returned as it is, without making or clearing the folder again.
    if (m_cacheDirectoryPath)
        return m_cacheDirectoryPath;
    auto caches = platform::foundation::Files::cachesDirectory().value_or(
        platform::foundation::Files::homeDirectory() / "Library" / "Caches");
    // The path is stored before the folder is made, so the member holds it even when making the
    // folder fails.
    m_cacheDirectoryPath = caches / "WayfinderCache";
    if (!platform::foundation::Files::createDirectories(*m_cacheDirectoryPath)) {
        Log().write("[WayfinderCache Directory] unable to create " + m_cacheDirectoryPath->string());
        return std::nullopt;
    }
    // Runs only on the call that stores the path, so temporaries of killed writes are cleared once
    // per stored path.
    platform::foundation::Files::removeStaleTemporaries(*m_cacheDirectoryPath);
    if (WayfinderTracker::sharedTracker().isDebug())
        Log().write("cache dir: " + m_cacheDirectoryPath->string());
    return m_cacheDirectoryPath;
}

std::size_t WayfinderRequestCache::getCacheSize()
{
    auto directory = getCacheDirectoryPath();
    return directory ? getCacheSize(*directory) : 0;
}

std::size_t WayfinderRequestCache::getCacheSize(const fs::path& directory)
{
    std::error_code error;
    std::size_t count = 0;
    for (fs::directory_iterator entry(directory, error), end; !error && entry != end;
         entry.increment(error)) {
        if (!platform::foundation::Files::isTemporaryName(entry->path().filename().string()))
            ++count;
    }
    // A listing error, even partway through, reports 0 rather than a partial count.
    return error ? 0 : count;
}

std::optional<fs::path> WayfinderRequestCache::freePath(
    const fs::path& directory, double seconds, const char* extension, std::string& why)
{
    // Each step adds one microsecond: if "21692800.000000.af" is taken, "21692800.000001.af" is
    // tried next. The loop ends only on a free name or a lookup error.
    for (double written = seconds;; written += 1e-6) {
        char name[64];
        std::snprintf(name, sizeof name, "%f%s", written, extension);
        fs::path path = directory / name;
        std::error_code error;
        // symlink_status does not follow links, so a dangling link still counts as taken. The type
        // is tested before the error, so a missing name is accepted even when the lookup also sets
        // an error.
        auto status = fs::symlink_status(path, error);
        if (status.type() == fs::file_type::not_found)
            return path;
        if (error) {
            why = path.string() + " cannot be looked up: " + error.message();
            return std::nullopt;
        }
    }
}

bool WayfinderRequestCache::cacheRequest(const std::shared_ptr<WayfinderRequestCacheData>& request)
{
    if (!request)
        return false;
    auto directory = getCacheDirectoryPath();
    // The directory call stores the path before it tries to make the folder, so the stored path is
    // read here under m_mutex even when that attempt failed.
    if (!directory) {
        std::lock_guard lock(m_mutex);
        directory = m_cacheDirectoryPath;
    }
    // Held from counting to writing, so two concurrent calls cannot both pass the limit or pick
    // the same name.
    std::lock_guard writing(m_writeMutex);
    auto size = getCacheSize(*directory);
    // With 41 entries already present, the request is dropped and false is returned.
    if (size >= kMaximumFiles) {
        Log().write("Cache reached limit - not caching request....");
        return false;
    }
    if (WayfinderTracker::sharedTracker().isDebug())
        Log().write("Caching request...(cache size: " + std::to_string(size) + ")");
    std::string why;
    auto path = freePath(*directory, sinceReferenceDate(), ".af", why);
    if (!path) {
        Log().write("Error writing file in " + directory->string() + "\n" + why);
        return false;
    }
    if (!platform::foundation::Files::writeText(*path, fileContent(*request))) {
        Log().write("Error writing file at " + path->string() + "\nthe file could not be written");
        return false;
    }
    return true;
}

std::string WayfinderRequestCache::fileContent(const WayfinderRequestCacheData& request)
{
    auto content
        = "version=" + request.sdkVersion + "\nurl=" + request.requestURL + "\ndata=" + request.postData;
    // A request never retried is written as three lines, such as "version=3.0\nurl=…\ndata=…". The
    // tries line appears only after a failed replay.
    if (request.tries > 0)
        content += "\ntries=" + std::to_string(request.tries);
    return content;
}

std::vector<std::shared_ptr<WayfinderRequestCacheData>> WayfinderRequestCache::getCachedRequests()
{
    std::vector<std::shared_ptr<WayfinderRequestCacheData>> requests;
    auto directory = getCacheDirectoryPath();
    if (!directory)
        return requests;
    std::vector<std::pair<double, fs::path>> files;
    std::error_code error;
    for (fs::directory_iterator entry(*directory, error), end; !error && entry != end;
         entry.increment(error)) {
        if (!platform::foundation::Files::isTemporaryName(entry->path().filename().string()))
            files.emplace_back(std::strtod(entry->path().stem().c_str(), nullptr), entry->path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& [written, path] : files) {
        auto text = platform::foundation::Files::readText(path);
        if (!text)
            continue;
        auto request = std::make_shared<WayfinderRequestCacheData>();
        std::size_t start = 0;
        // The <= makes the last line count, with or without a trailing newline: for "a\nb" the
        // lines "a" and "b" come out, then start passes the size and the loop ends.
        while (start <= text->size()) {
            auto stop = std::min(text->find('\n', start), text->size());
            auto line = text->substr(start, stop - start);
            start = stop + 1;
            if (line.starts_with("url=")) {
                char inCache[64];
                // The time in cache is now minus the time in the file's name: a file written at
                // 21692800.0 and read at 21692830.5 gets "&timeincache=30.500000".
                std::snprintf(inCache, sizeof inCache, "&timeincache=%f", sinceReferenceDate() - written);
                request->requestURL = std::string(trimmed(line.substr(4))) + inCache;
            } else if (line.starts_with("version=")) {
                request->sdkVersion = std::string(trimmed(line.substr(8)));
            } else if (line.starts_with("data=")) {
                request->postData = std::string(trimmed(line.substr(5)));
            } else if (line.starts_with("tries=")) {
                // atoi gives 0 when no number follows.
                request->tries = std::atoi(line.c_str() + 6);
            }
        }
        // Files missing a URL or data are skipped but left in the folder.
        if (request->requestURL.empty() || request->postData.empty())
            continue;
        // The file name lets deleteRequest() and replayFailed() find the file again.
        request->cacheKey = path.filename().string();
        requests.push_back(std::move(request));
    }
    return requests;
}

void WayfinderRequestCache::processCache()
{
    {
        std::lock_guard lock(m_mutex);
        // The flag is checked, the files are read without the lock, and the flag is checked again,
        // because another thread may have started a replay while the folder was read.
        if (m_replaying)
            return;
    }
    auto requests = getCachedRequests();
    {
        std::lock_guard lock(m_mutex);
        if (m_replaying)
            return;
        m_cachedRequests = std::move(requests);
        if (WayfinderTracker::sharedTracker().isDebug())
            Log().write("Cache size " + std::to_string(m_cachedRequests.size()));
        if (m_cachedRequests.empty())
            return;
        // Set before the delayed send, so later processCache() calls return early until an empty
        // list clears the flag.
        m_replaying = true;
    }
    platform::foundation::mainQueue().after(kReplayDelay, [this] { sendNextCachedEvents(); });
}

void WayfinderRequestCache::sendNextCachedEvents()
{
    std::shared_ptr<WayfinderRequestCacheData> next;
    {
        std::lock_guard lock(m_mutex);
        // An empty list here means the last request has ended, so this is where the replay flag is
        // cleared.
        if (m_cachedRequests.empty()) {
            m_replaying = false;
            return;
        }
        next = m_cachedRequests.front();
        m_cachedRequests.erase(m_cachedRequests.begin());
    }
    // Sent outside the lock because sendCachedRequest() can call sendNextCachedEvents() directly,
    // which takes m_mutex again.
    sendCachedRequest(next);
}

void WayfinderRequestCache::sendCachedRequest(const std::shared_ptr<WayfinderRequestCacheData>& request)
{
    try {
        WayfinderServerHandler::sendRequestEventToServer(
            request, true, WayfinderTracker::sharedTracker().isDebug(), -1, nullptr);
    } catch (const std::exception&) {
        Log().write("failed to start connection " + request->requestURL);
        // A send that cannot start has no completion to move the replay on, so the next request is
        // sent from here. The failed request's file stays and no try is counted.
        sendNextCachedEvents();
    }
}

void WayfinderRequestCache::deleteRequest(const WayfinderRequestCacheData& request)
{
    auto directory = getCacheDirectoryPath();
    if (!directory || request.cacheKey.empty())
        return;
    auto path = *directory / request.cacheKey;
    std::error_code error;
    // remove() answers false without an error when nothing stood at the path, hence the "no such
    // file" text.
    if (!fs::remove(path, error))
        Log().write("Error deleting file at " + path.string() + "\n"
            + (error ? error.message() : std::string("no such file")));
}

void WayfinderRequestCache::replayFailed(const WayfinderRequestCacheData& request)
{
    auto tried = request;
    ++tried.tries;
    // For example, a file at tries=9 fails again, reaches 10 and is removed. A request written by
    // any version other than 3.0 is removed after its first failure and logged as "1 failed try".
    if (tried.sdkVersion != kSDKVersion || tried.tries >= kMaximumTries) {
        Log().write("Wayfinder WARNING: dropped the cached request " + tried.cacheKey + " after "
            + std::to_string(tried.tries) + (tried.tries == 1 ? " failed try" : " failed tries"));
        deleteRequest(tried);
    } else if (auto directory = getCacheDirectoryPath(); directory && !tried.cacheKey.empty()) {
        // The request as it was loaded, with its tries counted: its URL without the time in cache.
        if (auto added = tried.requestURL.rfind("&timeincache="); added != std::string::npos)
            tried.requestURL.erase(added);
        std::lock_guard writing(m_writeMutex);
        // Rewritten only if the file still exists, so a request whose file was removed in the
        // meantime is not brought back.
        if (platform::foundation::Files::exists(*directory / tried.cacheKey))
            platform::foundation::Files::writeText(*directory / tried.cacheKey, fileContent(tried));
    }
    std::lock_guard lock(m_mutex);
    // Clearing the list ends the replay; the remaining files stay on disk for the next
    // processCache().
    m_cachedRequests.clear();
    m_replaying = false;
}

void WayfinderRequestCache::reset()
{
    std::lock_guard lock(m_mutex);
    // Forgetting the path makes the next getCacheDirectoryPath() make and clear the folder again.
    m_cacheDirectoryPath.reset();
    m_cachedRequests.clear();
    m_replaying = false;
}

}
