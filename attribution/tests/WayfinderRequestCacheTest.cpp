/*
 * Tests the cache that keeps event requests the service did not accept as files on disk, and
 * replays them after a later live request gets through. Once a live request succeeds, the replay
 * is scheduled on the main queue's clock, so tests advance that clock by `kReplayDelay` before
 * settling. Cache files are text with `version`, `url`, `data` and an optional `tries` line;
 * `cachedEvent` builds them in that form. The helpers read the directory, drive the tracker
 * against `m_backend` with dropped, failed or held routes, and list what the service received in
 * arrival order. A child process that writes requests and is killed at random moments checks that
 * whole requests survive.
 */
#include "attribution/tests/TrackerFixture.h"

#include "attribution/WayfinderScrambler.h"
#include "attribution/WayfinderServerHandler.h"

#include "testing/ChildProcess.h"
#include "testing/server/Gate.h"
#include "testing/server/RefusingPort.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <thread>

namespace attribution::test {
namespace {

namespace fs = std::filesystem;
using platform::foundation::Files;
using platform::foundation::mainQueue;

// Helpers that look at the cache directory on disk and at what the test service received, used by
// every test below.
class WayfinderRequestCacheTest : public TrackerFixture {
protected:
    /// Whether `condition` holds within 30 seconds, asked every few milliseconds.
    static bool eventually(const std::function<bool()>& condition)
    {
        // Returns false instead of asserting, so each caller asserts with its own message.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // Dereferences the path unchecked, so the tests need a resolvable cache directory; calling it
    // after `reset()` also reopens the cache.
    fs::path directory() { return *WayfinderRequestCache::instance().getCacheDirectoryPath(); }

    // Every entry is listed, temporary files and fillers too, in directory order.
    std::vector<fs::path> files()
    {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(directory()))
            found.push_back(entry.path());
        return found;
    }

    /// Sends an event that the network loses on its way.
    void sendOffline(const std::string& event)
    {
        // Only the next request is dropped, so this event is cached and the following ones go
        // through.
        m_backend.dropRoute("POST", "/api/v3/iosevent", 1);
        tracker.callServerWithEventName(event);
        settle();
    }

    void writeFile(const std::string& name, const std::string& text)
    {
        ASSERT_TRUE(Files::writeText(directory() / name, text));
    }

    /// The text of a cache file holding the event `event`, `tries` replays of which failed.
    static std::string cachedEvent(const std::string& event, int tries = 0)
    {
        // `tries` is written only when nonzero, and there is no trailing newline; for example
        // `cachedEvent("a", 3)` ends in `\ntries=3`.
        return "version=3.0\nurl=" + WayfinderTracker::createURLFor("event", kAppID)
            + "\ndata=" + WayfinderScrambler::scramble("uid=1,event=" + event + ",", kDevKey)
            + (tries ? "\ntries=" + std::to_string(tries) : "");
    }

    /// Sends a live event that gets through, then lets the replay it starts run with the next cached
    /// request answered `replayStatus` (its own answer when 0).
    void replayBehind(const std::string& event, int replayStatus = 0)
    {
        tracker.callServerWithEventName(event);
        settle();
        // The failure is installed after the live request has settled, so it hits the first
        // replayed request and not the live one.
        if (replayStatus)
            m_backend.failRoute("POST", "/api/v3/iosevent", replayStatus, 1);
        // The replay waits on the main queue's clock, so nothing cached is sent until it moves by
        // `kReplayDelay`.
        settle(WayfinderRequestCache::kReplayDelay);
        settle();
        // Clears hooks a replay did not use, so they cannot affect the next step.
        m_backend.clearHooks();
    }

    /// The events the service took, a cached one marked " (cached)", in the order they arrived.
    std::vector<std::string> events() const
    {
        std::vector<std::string> names;
        for (const auto& request : received())
            names.push_back(request.field("event").value_or("?") + (request.cached ? " (cached)" : ""));
        return names;
    }

    std::vector<std::string> names()
    {
        std::vector<std::string> found;
        for (const auto& file : files())
            found.push_back(file.filename().string());
        // Sorted because directory iteration order is unspecified.
        std::sort(found.begin(), found.end());
        return found;
    }
};

TEST_F(WayfinderRequestCacheTest, OnlyA2xxDeliversALiveRequestAndOnlyAPermanentRefusalDropsIt)
{
    struct Case {
        // `cached` says whether a file should be left; `logLine` is the one expected log line, or
        // null for none.
        int status; // 0: the connection drops without an answer
        bool cached;
        const char* logLine;
    };
    for (auto [status, cached, logLine] :
        {
            Case { 0, true, "Wayfinder Connection failed! Error - " },
            Case { 500, true, "Wayfinder WARNING: the service answered the request with 500; it is kept" },
            Case { 503, true, "Wayfinder WARNING: the service answered the request with 503; it is kept" },
            Case { 408, true, "Wayfinder WARNING: the service answered the request with 408; it is kept" },
            Case { 429, true, "Wayfinder WARNING: the service answered the request with 429; it is kept" },
            Case { 400, false, "Wayfinder WARNING: the service refused the request with 400; it is dropped" },
            Case { 404, false, "Wayfinder WARNING: the service refused the request with 404; it is dropped" },
            Case { 200, false, nullptr },
        }) {
        SCOPED_TRACE(status);
        // The cache and the log are emptied for each case, so counts belong to that case alone.
        for (const auto& file : files())
            fs::remove(file);
        {
            std::lock_guard lock(m_logMutex);
            m_log.clear();
        }
        if (status == 0)
            m_backend.dropRoute("POST", "/api/v3/iosevent", 1);
        else if (status != 200)
            m_backend.failRoute("POST", "/api/v3/iosevent", status, 1);
        tracker.callServerWithEventName("event");
        settle();
        // No answer, 5xx, 408 and 429 keep the request; the other 4xx codes and 200 leave nothing.
        EXPECT_EQ(files().size(), cached ? 1u : 0u);
        std::lock_guard lock(m_logMutex);
        if (logLine) {
            EXPECT_EQ(std::count_if(m_log.begin(), m_log.end(),
                          [&](const auto& line) { return line.starts_with(logLine); }),
                1)
                << "one line, in debug mode or not";
        } else {
            // A 200 leaves the log empty.
            EXPECT_TRUE(m_log.empty());
        }
    }
}

TEST_F(WayfinderRequestCacheTest, LaunchesAnswered500AreEachDeliveredOnceOldestFirst)
{
    // The first three launches are each answered 500 and cached; the fourth gets through.
    m_backend.failRoute("POST", "/api/v3/iosevent", 500, 3);
    for (int launch = 0; launch < 3; ++launch) {
        tracker.callServerWithEventName(WayfinderTracker::kLaunchedEvent);
        settle();
    }
    EXPECT_EQ(files().size(), 3u) << "a 500 is no delivery";
    EXPECT_TRUE(received().empty());

    tracker.callServerWithEventName(WayfinderTracker::kLaunchedEvent);
    settle(WayfinderRequestCache::kReplayDelay);
    settle();
    std::vector<std::string> launches;
    for (const auto& request : received())
        launches.push_back(request.field("counter").value_or("?") + (request.cached ? " (cached)" : ""));
    // The live launch (counter 4) comes first, then the cached ones oldest first: 1, 2, 3.
    EXPECT_EQ(launches, (std::vector<std::string> { "4", "1 (cached)", "2 (cached)", "3 (cached)" }));
    EXPECT_TRUE(files().empty());
}

TEST_F(WayfinderRequestCacheTest, AFailedReplayKeepsItsRequestUntilItsTriesRunOutAndARefusalDropsIt)
{
    const auto limit = WayfinderRequestCache::kMaximumTries;
    // `1.af` starts two tries short of the limit: the first failed replay brings it to `limit -
    // 1`, the second to `limit`, where it is dropped.
    writeFile("1.af", cachedEvent("a", limit - 2));
    writeFile("2.af", cachedEvent("b"));
    writeFile("3.af", cachedEvent("c"));

    // The 500 hits `1.af`; the replay stops there, so `b` and `c` stay unsent.
    replayBehind("live1", 500);
    EXPECT_EQ(events(), (std::vector<std::string> { "live1" })) << "the replay ends at its first failure";
    EXPECT_EQ(Files::readText(directory() / "1.af"), cachedEvent("a", limit - 1)) << "its try is counted";

    replayBehind("live2", 503);
    EXPECT_EQ(names(), (std::vector<std::string> { "2.af", "3.af" }));
    EXPECT_TRUE(logged("Wayfinder WARNING: dropped the cached request 1.af after " + std::to_string(limit)
        + " failed tries"));

    // `2.af` is refused with 400 and dropped, and the replay goes on to `3.af`, which gets its own
    // answer.
    replayBehind("live3", 400);
    EXPECT_TRUE(
        loggedStartingWith("Wayfinder WARNING: the service refused the cached request 2.af with 400"));
    EXPECT_EQ(events(), (std::vector<std::string> { "live1", "live2", "live3", "c (cached)" }))
        << "a refusal drops its request and the replay goes on";
    EXPECT_TRUE(files().empty());
}

TEST_F(WayfinderRequestCacheTest, TheTemporaryFileOfAKilledWriteIsNeitherCountedNorSentAndGoesAtOpen)
{
    // What a write killed before its rename leaves: a cut request under a temporary name.
    const auto temporary = directory() / ".9.af.tmp-Ab12Cd";
    // Written directly and cut to 90 characters, as a write killed before its rename would leave
    // it.
    std::ofstream(temporary) << cachedEvent("cut").substr(0, 90);
    for (int i = 0; i < 39; ++i)
        writeFile("filler-" + std::to_string(i), "version=3.0\nurl=x");
    // The temporary file is not counted; the fillers have no `data` line, so none is a readable
    // request.
    EXPECT_EQ(WayfinderRequestCache::instance().getCacheSize(), 39u);
    EXPECT_TRUE(WayfinderRequestCache::instance().getCachedRequests().empty());
    sendOffline("40th");
    sendOffline("41st");
    // 39 fillers plus 2 cached requests is 41, the most the cache holds, so both fit only because
    // the temporary file is not counted.
    EXPECT_EQ(files().size(), 42u) << "the temporary file takes no place among the 41";

    // `reset()` followed by `directory()` opens the cache again, and that is when the sweep runs.
    WayfinderRequestCache::instance().reset();
    directory();
    EXPECT_FALSE(fs::exists(temporary)) << "opening the cache sweeps it";
}

TEST_F(WayfinderRequestCacheTest, AWriterKilledAtAnyMomentLeavesWholeRequestsEachReplayedOnce)
{
    // A fixed seed makes the random kill points the same on every run.
    std::mt19937 random(42);
    const auto url = WayfinderTracker::createURLFor("event", kAppID);
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        ::testing::TemporaryDirectory home;
        long acknowledged = 0;
        {
            ::testing::ChildProcess writer(
                { ZORVIK_REQUEST_CACHE_WRITER, home.path().string(), url, kDevKey });
            // The writer prints `cached N` after each finished request; the loop waits for between
            // 1 and 20 of them.
            const long target = std::uniform_int_distribution<long>(1, 20)(random);
            while (acknowledged < target) {
                auto line = writer.readLine(std::chrono::seconds(30));
                ASSERT_TRUE(line && line->starts_with("cached ")) << (line ? *line : "no line");
                // `substr(7)` skips the `cached ` prefix.
                acknowledged = std::stol(line->substr(7));
            }
            // A pause of up to 4 ms lets the kill land anywhere in a write.
            std::this_thread::sleep_for(
                std::chrono::microseconds(std::uniform_int_distribution<int>(0, 4000)(random)));
            writer.signal(SIGKILL);
            ASSERT_EQ(writer.deathSignal(std::chrono::seconds(30)), SIGKILL);
            // Lines printed before death but not read yet still raise the acknowledged count.
            std::istringstream rest(writer.readAll(std::chrono::seconds(5)));
            for (std::string line; std::getline(rest, line);) {
                if (line.starts_with("cached "))
                    acknowledged = std::stol(line.substr(7));
            }
        }

        Files::setHomeDirectory(home.path());
        WayfinderRequestCache::instance().reset();
        for (const auto& file : files())
            EXPECT_FALSE(Files::isTemporaryName(file.filename().string())) << "swept when the cache opened";
        auto cached = static_cast<long>(WayfinderRequestCache::instance().getCachedRequests().size());
        EXPECT_GE(cached, acknowledged) << "every request the writer finished is kept";
        // At most one more than acknowledged: a write that finished before its line was printed.
        EXPECT_LE(cached, acknowledged + 1);
        auto before = received().size();
        replayBehind("online");
        auto sent = events();
        std::vector<std::string> expected { "online" };
        // Cached requests replay oldest first, so they arrive as `e1` through `eN` in order.
        for (long i = 1; i <= cached; ++i)
            expected.push_back("e" + std::to_string(i) + " (cached)");
        EXPECT_EQ(std::vector<std::string>(sent.begin() + static_cast<long>(before), sent.end()), expected);
        EXPECT_TRUE(files().empty());
    }
    // Restores the fixture's home, since the rounds pointed it at their own directories.
    Files::setHomeDirectory(m_home.path());
}

TEST_F(WayfinderRequestCacheTest, RequestsCachedInTheSameMicrosecondAreAllKept)
{
    // Three requests are dropped and cached with the main queue's clock unmoved, so all three fall
    // at the same time.
    m_backend.dropRoute("POST", "/api/v3/iosevent", 3);
    for (int i = 0; i < 3; ++i)
        tracker.callServerWithEventName("offline" + std::to_string(i));
    tracker.waitUntilIdle();
    EXPECT_EQ(files().size(), 3u) << "the clock stood still: each took the next free name";
    replayBehind("online");
    auto sent = events();
    // A multiset, because the order of requests cached at the same time is not checked.
    EXPECT_EQ(std::multiset<std::string>(sent.begin(), sent.end()),
        (std::multiset<std::string> {
            "online", "offline0 (cached)", "offline1 (cached)", "offline2 (cached)" }))
        << "each sent once";
}

TEST_F(WayfinderRequestCacheTest, AFailedRequestWaitsOnDiskUntilTheNextOneGetsThrough)
{
    sendOffline("offline");
    auto cached = files();
    ASSERT_EQ(cached.size(), 1u);
    EXPECT_EQ(cached[0].extension(), ".af");
    auto text = Files::readText(cached[0]).value_or("");
    auto url = WayfinderTracker::createURLFor("event", kAppID);
    EXPECT_TRUE(text.starts_with("version=3.0\nurl=" + url + "\ndata=")) << text;
    EXPECT_FALSE(text.ends_with("\n"));
    EXPECT_TRUE(received().empty());

    // Moving the clock 30 seconds makes the cached request report a `timeInCache` of about 30.
    mainQueue().advance(30);
    tracker.callServerWithEventName("online");
    settle(WayfinderRequestCache::kReplayDelay);
    settle();
    auto requests = received();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].field("event"), "online");
    EXPECT_FALSE(requests[0].cached);
    EXPECT_EQ(requests[1].field("event"), "offline");
    EXPECT_TRUE(requests[1].cached);
    ASSERT_TRUE(requests[1].timeInCache.has_value());
    EXPECT_NEAR(*requests[1].timeInCache, 30, 0.01);
    EXPECT_TRUE(files().empty()) << "a replayed request leaves the cache";
}

TEST_F(WayfinderRequestCacheTest, TheCacheHoldsFortyOneFilesAtMost)
{
    // With 40 files already there, one more request fits and the next is refused with a log line.
    for (int i = 0; i < 40; ++i)
        writeFile("filler-" + std::to_string(i), "version=3.0\nurl=x");
    sendOffline("41st");
    EXPECT_EQ(files().size(), 41u) << "40 files: written as the 41st";
    sendOffline("42nd");
    EXPECT_EQ(files().size(), 41u);
    EXPECT_TRUE(logged("Cache reached limit - not caching request...."));
}

TEST_F(WayfinderRequestCacheTest, OnlyWholeFilesAreReadAndTheirTimeCountsFromTheirName)
{
    // This file has no `data` line, so it is not read as a request.
    writeFile("broken.af", "version=3.0\nurl=http://127.0.0.1:9/x");
    writeFile("nonumber.af", "version=2.0\nurl=http://127.0.0.1:9/x?a=1\ndata=QUJD");
    auto requests = WayfinderRequestCache::instance().getCachedRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]->cacheKey, "nonumber.af");
    EXPECT_EQ(requests[0]->sdkVersion, "2.0");
    EXPECT_EQ(requests[0]->postData, "QUJD");
    char expected[64];
    // `%f` formats the expected `timeincache` as the cache appends it; the name is no number, so
    // time counts from `kReferenceDate`.
    std::snprintf(expected, sizeof expected, "&timeincache=%f",
        platform::foundation::now().secondsSince1970 - WayfinderRequestCache::kReferenceDate);
    EXPECT_EQ(requests[0]->requestURL, std::string("http://127.0.0.1:9/x?a=1") + expected)
        << "a name that is no number counts from the reference date";
}

TEST_F(WayfinderRequestCacheTest, AFailedReplayDropsOnlyAnotherVersionsRequests)
{
    ::testing::RefusingPort closed;
    // The port refuses connections, so replaying either file fails without an answer.
    const std::string unreachable = closed.url("/api/v3/iosevent?app_id=1");
    writeFile("1.af", "version=2.0\nurl=" + unreachable + "\ndata=QUJD");
    writeFile("2.af", "version=3.0\nurl=" + unreachable + "\ndata=QUJD");
    writeFile("3.af", "version=3.0\nurl=x");
    tracker.callServerWithEventName("online");
    settle(WayfinderRequestCache::kReplayDelay);
    settle();
    std::vector<std::string> left;
    for (const auto& file : files())
        left.push_back(file.filename().string());
    std::sort(left.begin(), left.end());
    // The 2.0 file is dropped after its failure, the 3.0 file is kept, and `3.af`, which has no
    // data, is never sent.
    EXPECT_EQ(left, (std::vector<std::string> { "2.af", "3.af" }));
}

TEST_F(WayfinderRequestCacheTest, TwoSuccessesInQuickSuccessionStartOneReplay)
{
    sendOffline("offline");
    tracker.callServerWithEventName("first");
    tracker.callServerWithEventName("second");
    // Both successes come before the clock moves, yet only one cached request arrives, so only one
    // replay ran.
    settle(WayfinderRequestCache::kReplayDelay);
    settle();
    auto requests = received();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(), [](const auto& r) { return r.cached; }), 1);
}

TEST_F(WayfinderRequestCacheTest, ASuccessDuringAReplaySendsNoCachedRequestTwice)
{
    sendOffline("offline");
    ASSERT_TRUE(eventually([&] { return files().size() == 1; })) << "the lost request is cached";
    tracker.callServerWithEventName("online");
    settle();
    ASSERT_TRUE(eventually([&] { return !received().empty(); })) << "the live request arrived";

    // The replay starts its one request, whose answer the service holds: the replay list is empty now, but
    // the file is still on disk until that answer comes. The success's completion may still be scheduling
    // the replay on the main queue's clock, so the clock moves on until the cached request has arrived.
    ::testing::Gate gate;
    // Holds every answer on this route until the gate opens, keeping the replayed request in
    // flight.
    m_backend.holdRoute("POST", "/api/v3/iosevent", gate);
    auto replayed = [&] {
        auto requests = m_backend.requests();
        return std::any_of(requests.begin(), requests.end(), [](const auto& request) {
            return request.target.find("isCachedRequest=true") != std::string::npos;
        });
    };
    // The clock advances on each poll, because the replay may not yet be scheduled when polling
    // starts.
    ASSERT_TRUE(eventually([&] {
        mainQueue().advance(WayfinderRequestCache::kReplayDelay);
        return replayed();
    }));
    m_backend.clearHooks();
    // The replayed file stays on disk until its held answer arrives.
    ASSERT_EQ(files().size(), 1u);

    // A live request succeeds meanwhile; its completion is over when `onSuccess` runs.
    std::mutex mutex;
    std::condition_variable changed;
    bool delivered = false;
    auto live = std::make_shared<WayfinderRequestCacheData>(WayfinderTracker::createURLFor("event", kAppID),
        WayfinderScrambler::scramble("uid=1,event=meanwhile,", kDevKey), WayfinderRequestCache::kSDKVersion);
    // The completion runs once this success is over, and flags it under the mutex for the wait
    // below.
    WayfinderServerHandler::sendRequestEventToServer(live, false, false, -1, [&] {
        std::lock_guard lock(mutex);
        delivered = true;
        changed.notify_all();
    });
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return delivered; }));
    }
    // Gives any replay this success scheduled its chance while the cached request is still in
    // flight; it must not send it a second time.
    mainQueue().advance(WayfinderRequestCache::kReplayDelay);
    // The held answer now arrives, and the replayed file is removed.
    gate.open();
    settle(WayfinderRequestCache::kReplayDelay);

    std::multiset<std::string> events;
    for (const auto& request : received())
        events.insert(request.field("event").value_or("?") + (request.cached ? " (cached)" : ""));
    EXPECT_EQ(events, (std::multiset<std::string> { "online", "offline (cached)", "meanwhile" }));
    EXPECT_TRUE(files().empty());

    // The replay is over once its last answer came: the next success replays what failed since.
    sendOffline("later");
    tracker.callServerWithEventName("back");
    settle(WayfinderRequestCache::kReplayDelay);
    settle();
    auto requests = received();
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests.back().field("event"), "later");
    EXPECT_TRUE(requests.back().cached);
    EXPECT_TRUE(files().empty());
}

}
}
