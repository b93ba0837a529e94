#pragma once

#include "attribution/WayfinderRequestCacheData.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace attribution {

/// The launch and event requests that did not reach the service, kept as small text files in the caches
/// folder ("WayfinderCache") and sent again behind the next request that does:
///
///     <seconds since 2001-01-01 UTC, six decimals>.af     "version=<v>\nurl=<url>\ndata=<post data>"
///
/// followed by "\ntries=<n>" once a replay of it has failed. At most kMaximumFiles files are kept; a request
/// that finds the folder full is dropped. A file is written whole or not at all; the temporary file of a
/// write cut short by a kill is neither read nor counted, and is removed when the cache folder is opened.
///
/// A replay sends the files oldest first, one after another, each to its URL with "&timeincache=<seconds>"
/// added. A file leaves the cache when its request was delivered (a 2xx answer) or refused for good (a 4xx
/// other than 408 and 429). Any other outcome (a 5xx, 408, 429, no answer) counts a try, ends the replay
/// (the rest keep their turn for the next one) and keeps the file, until kMaximumTries tries, or one try for
/// a request another version made: then it is dropped with a log line. One replay runs at a time, from its
/// start until its last request has ended, so that no file is sent twice. Thread-safe.
class WayfinderRequestCache {
public:
    /// The version whose requests a failed replay keeps.
    static constexpr const char* kSDKVersion { "3.0" };
    /// A request is not written when the folder holds this many entries or more.
    static constexpr std::size_t kMaximumFiles { 41 };
    /// Seconds from a live request's success to the start of the replay it sets off.
    static constexpr double kReplayDelay { 0.1 };
    /// A cached request is dropped when this many replays of it have failed.
    static constexpr int kMaximumTries { 10 };
    /// Seconds from 1970 to the platform's reference date, 1 January 2001.
    static constexpr double kReferenceDate { 978307200 };

    /// The one cache of the process.
    static WayfinderRequestCache& instance();

    /// The cache folder, made when first asked for and then cleared of the temporary files of killed writes;
    /// nullopt when it could not be made (that time).
    std::optional<std::filesystem::path> getCacheDirectoryPath();
    /// The number of entries in the cache folder.
    std::size_t getCacheSize();
    /// The number of entries in `directory` but temporary files, 0 when it cannot be listed.
    static std::size_t getCacheSize(const std::filesystem::path& directory);

    /// A path in `directory` that nothing stands at yet, named by `seconds` since the reference date (six
    /// decimals) and `extension`, or by the next microsecond free; nullopt, with the reason in `why`, when a
    /// name cannot be looked up (a file there might be written over).
    static std::optional<std::filesystem::path> freePath(
        const std::filesystem::path& directory, double seconds, const char* extension, std::string& why);
    /// Writes `request` to a new file, unless the cache is full; a file written in the same microsecond as
    /// another takes the next free one, so that neither replaces the other. Answers whether it was written.
    bool cacheRequest(const std::shared_ptr<WayfinderRequestCacheData>& request);
    /// The requests of the well-formed files, oldest first (by the time their names carry).
    std::vector<std::shared_ptr<WayfinderRequestCacheData>> getCachedRequests();
    /// Starts a replay of the files, after 0.1 s on the main queue, unless one is running (its last request
    /// may still be under way while its list is empty).
    void processCache();
    /// Sends the next request of the replay; the replay ends when none is left, which the completion of its
    /// last request finds.
    void sendNextCachedEvents();
    /// Sends `request` as a cached one; a send that cannot start moves the replay on.
    void sendCachedRequest(const std::shared_ptr<WayfinderRequestCacheData>& request);
    /// Removes the file of `request`.
    void deleteRequest(const WayfinderRequestCacheData& request);
    /// After a replay of `request` failed: counts the try in its file, or drops it (logged) when its tries
    /// have run out or another version made it; then ends the replay.
    void replayFailed(const WayfinderRequestCacheData& request);

    /// Forgets the folder and the replay list: for tests, which change the home folder.
    void reset();

private:
    WayfinderRequestCache() = default;

    // The text of the cache file of `request`.
    static std::string fileContent(const WayfinderRequestCacheData& request);

    std::mutex m_mutex;
    // Held from the choice of a new file's name until the file is written.
    std::mutex m_writeMutex;
    std::optional<std::filesystem::path> m_cacheDirectoryPath;
    std::vector<std::shared_ptr<WayfinderRequestCacheData>> m_cachedRequests;
    // From the start of a replay until the completion of its last request finds the list empty.
    bool m_replaying { false };
};

}
