/*
 * Tests drive ACTPinger against the fixture's fake backend and check what each outcome leaves
 * behind: the entry written to the pinger store before the request goes out, the shared
 * application's retry queue, the delegate's callbacks and the log. Each test makes pingers through
 * pinger(), which attaches the current RecordingDelegate, then calls ping() and turns the main
 * queue with ended() until the connection closes. Queued retries go out only when the main queue
 * is advanced by kTimeBetweenBatches. The retry tests clear the backend hooks, reset the main
 * queue and call restart() after each case, so the next case starts without leftover routes,
 * timers or stored entries.
 */
#include "conversion/ACTPinger.h"
#include "conversion/ACTApplication.h"
#include "conversion/ACTPingRetryScheduler.h"
#include "conversion/ACTPingerStore.h"
#include "conversion/tests/ConversionFixture.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Defaults.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/MainQueue.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace conversion::test {
namespace {

using platform::foundation::Date;
using platform::foundation::Dictionary;
using platform::foundation::Error;
using platform::foundation::mainQueue;
using platform::http::UrlRequest;
using testing::ServerResponse;

// Counts successes and keeps each failure's optional error in arrival order, so tests can check
// how many callbacks came and which error each carried.
struct RecordingDelegate : ACTPingerDelegate {
    int successes { 0 };
    std::vector<std::optional<Error>> failures;

    void pingDidSucceed(ACTPinger&) override { ++successes; }
    void pingDidFail(ACTPinger&, const std::optional<Error>& error) override { failures.push_back(error); }
};

class ACTPingerTest : public ConversionFixture {
protected:
    // The request ignores local cache data. The pinger gets whichever delegate the fixture holds
    // at the time of the call, so looped tests replace `delegate` before calling this.
    std::shared_ptr<ACTPinger> pinger(const std::string& url)
    {
        UrlRequest request;
        request.url = url;
        request.cachePolicy = UrlRequest::CachePolicy::ReloadIgnoringLocalCacheData;
        auto made = ACTPinger::make(request);
        made->setDelegate(delegate);
        return made;
    }

    // Reached through the shared application's retry scheduler; tests read its count right after
    // an attempt ends to see whether a retry was queued.
    static ACTPingRetryQueue& retryQueue()
    {
        return ACTApplication::sharedApplication()->retryScheduler()->retryQueue();
    }

    // Returns what runUntil returns, so a pinger that stays connected makes the caller's ASSERT
    // fail instead of hanging the test.
    static bool ended(const std::shared_ptr<ACTPinger>& pinger)
    {
        return mainQueue().runUntil([&] { return !pinger->isConnected(); });
    }

    // Tests compare the pinger's delegate against this pointer to see whether the pinger still
    // holds it or has released it.
    std::shared_ptr<RecordingDelegate> delegate { std::make_shared<RecordingDelegate>() };
};

TEST_F(ACTPingerTest, ASuccessfulPingLeavesTheStoreAndTellsTheDelegate)
{
    auto url = backend.url("/pagead/conversion/123/?label=sale");
    auto ping = pinger(url);
    ping->ping();
    // The entry is already stored when ping() returns, before any answer arrives. The URL already
    // has a query ("?label=sale"), so the marker is joined with '&'.
    EXPECT_EQ(storedRequests(), std::vector<std::string> { url + "&retry=1" });
    auto form = storedForm(url + "&retry=1");
    ASSERT_TRUE(form);
    // A fresh entry starts with the full budget of 200 retries, because no attempt has failed yet.
    EXPECT_EQ(form->get(ACTPinger::kRetryCountKey).integer(), 200);
    // Written out, the stale date reads back as seconds since 1970.
    EXPECT_EQ(form->get(ACTPinger::kStaleDateKey).doubleValue(),
        platform::foundation::now().addingSeconds(1209600).secondsSince1970);

    ASSERT_TRUE(ended(ping));
    ASSERT_EQ(attempts().size(), 1u);
    EXPECT_EQ(attempts()[0].conversionID, "123");
    // The first attempt goes out with the URL exactly as given; only the stored and retried copies
    // carry the marker.
    EXPECT_FALSE(attempts()[0].parameter("retry"));
    EXPECT_TRUE(storedRequests().empty());
    EXPECT_EQ(delegate->successes, 1);
    // After success the stored entry is removed, the delegate hears once, and the pinger lets go
    // of it.
    EXPECT_FALSE(ping->delegate());
    EXPECT_TRUE(logged("ping successful."));
}

TEST_F(ACTPingerTest, EveryAttemptAfterTheFirstCarriesTheRetryMarker)
{
    struct Case {
        std::string path;
        std::string marker;
    };
    // The marker joins with '&' when the URL already has a '?', and with '?' otherwise; for
    // example "/adactivity/activity;dc_iu=unit;dc_lat=0" becomes "...;dc_lat=0?retry=1".
    for (const auto& [path, marker] : { Case { "/pagead/conversion/123/?label=sale", "&retry=1" },
             Case { "/adactivity/activity;dc_iu=unit;dc_lat=0", "?retry=1" } }) {
        SCOPED_TRACE(path);
        backend.clearRequests();
        // Both kinds of route fail once with 500, so the first attempt fails and the queued retry
        // is then answered normally.
        backend.failRoute("GET", "/pagead/conversion/*", 500, 1);
        backend.failRoute("GET", "/adactivity/*", 500, 1);
        auto ping = pinger(backend.url(path));
        ping->ping();
        ASSERT_TRUE(ended(ping));
        EXPECT_EQ(ping->request().url, backend.url(path) + marker);
        EXPECT_EQ(retryQueue().count(), 1u);
        // One failure queues one retry and spends one from the budget: 200 becomes 199.
        EXPECT_EQ(ping->remainingRetryCount(), 199u);

        // Advancing by the batch interval releases the queued retry.
        mainQueue().advance(ACTPingRetryScheduler::kTimeBetweenBatches);
        ASSERT_TRUE(ended(ping));
        auto sent = attempts();
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0].target, path);
        EXPECT_EQ(sent[1].target, path + marker);
        EXPECT_TRUE(storedRequests().empty());
        backend.clearHooks();
        mainQueue().reset();
        restart();
    }
}

TEST_F(ACTPingerTest, AFailedAttemptKeepsTheDelegateToHearHowTheRetryEnds)
{
    struct Case {
        const char* name;
        bool dropped;
        bool retryFails;
        int successes;
        std::size_t failures;
    };
    // Each case pairs the kind of first failure (a 500 answer or a dropped connection) with
    // whether the retry also fails; the delegate must hear exactly one outcome, and only after the
    // retry ends.
    for (auto [name, dropped, retryFails, successes, failures] : {
             Case { "server error, then success", false, false, 1, 0 },
             Case { "server error, then the last retry fails", false, true, 0, 1 },
             Case { "transport error, then success", true, false, 1, 0 },
             Case { "transport error, then the last retry fails", true, true, 0, 1 },
         }) {
        SCOPED_TRACE(name);
        delegate = std::make_shared<RecordingDelegate>();
        if (dropped)
            backend.dropRoute("GET", "/pagead/conversion/*", 1);
        else
            backend.failRoute("GET", "/pagead/conversion/*", 500, 1);
        auto ping = pinger(backend.url("/pagead/conversion/9/?value=1"));
        ping->ping();
        ASSERT_TRUE(ended(ping));
        // After the first failure the pinger still holds the delegate, since the queued retry will
        // report through it.
        EXPECT_EQ(ping->delegate(), delegate);
        EXPECT_EQ(retryQueue().count(), 1u);

        if (retryFails) {
            // With no retries left and a second 500, the retry is the last attempt, so the pinger
            // gives up and reports the 500 instead of queueing again.
            ping->setRemainingRetryCount(0);
            backend.failRoute("GET", "/pagead/conversion/*", 500, 1);
        }
        mainQueue().advance(ACTPingRetryScheduler::kTimeBetweenBatches);
        ASSERT_TRUE(ended(ping));
        EXPECT_EQ(delegate->successes, successes);
        ASSERT_EQ(delegate->failures.size(), failures);
        if (failures) {
            ASSERT_TRUE(delegate->failures[0]);
            EXPECT_EQ(delegate->failures[0]->code(), 500);
        }
        EXPECT_FALSE(ping->delegate()) << "the ping has ended";
        EXPECT_TRUE(storedRequests().empty());
        backend.clearHooks();
        mainQueue().reset();
        restart();
    }
}

TEST_F(ACTPingerTest, AnyTwoHundredStatusIsASuccess)
{
    // Each status gets its own URL and success flag key, so a flag or count left by an earlier
    // case cannot satisfy a later check.
    for (int status : { 200, 201, 202, 204 }) {
        SCOPED_TRACE(status);
        delegate = std::make_shared<RecordingDelegate>();
        backend.answerRoute("GET", "/pagead/conversion/*", ServerResponse::empty(status), 1);
        auto ping = pinger(backend.url("/pagead/conversion/77/?value=" + std::to_string(status)));
        ping->setSuccessFlagKey("flag-" + std::to_string(status));
        ping->ping();
        ASSERT_TRUE(ended(ping));
        EXPECT_TRUE(storedRequests().empty());
        EXPECT_EQ(retryQueue().count(), 0u);
        EXPECT_EQ(delegate->successes, 1);
        // On success the pinger sets its success flag key to true in standard defaults.
        EXPECT_TRUE(platform::foundation::Defaults::standard()->boolean("flag-" + std::to_string(status)));
    }
}

TEST_F(ACTPingerTest, AStatusNeitherSuccessNorErrorKeepsThePingForTheNextRunOnly)
{
    // A 304 is neither success nor error: the entry stays in the store, nothing is queued and the
    // delegate hears nothing.
    backend.answerRoute("GET", "/pagead/conversion/*", ServerResponse::empty(304), 1);
    auto url = backend.url("/pagead/conversion/77/?value=2");
    auto ping = pinger(url);
    ping->ping();
    ASSERT_TRUE(ended(ping));
    EXPECT_EQ(storedRequests(), std::vector<std::string> { url + "&retry=1" });
    EXPECT_EQ(retryQueue().count(), 0u);
    EXPECT_EQ(delegate->successes, 0);
    EXPECT_TRUE(delegate->failures.empty());
    EXPECT_FALSE(ping->delegate()) << "let go untold";

    // The next run sends it again in its first batch, with the one retry marker it was stored with.
    restart();
    // Getting the shared application after restart() starts the next run, which reads the stored
    // entry and sends it.
    ACTApplication::sharedApplication();
    ASSERT_TRUE(waitForPings(1));
    EXPECT_EQ(backend.conversionPings().pings()[0].target, "/pagead/conversion/77/?value=2&retry=1");
    // That send succeeds, so the store empties.
    ASSERT_TRUE(mainQueue().runUntil([] { return storedRequests().empty(); }));
}

TEST_F(ACTPingerTest, APingOutOfRetriesOrStaleIsGivenUp)
{
    struct Case {
        const char* name;
        std::uint64_t retries;
        double staleIn;
    };
    // Two ways to give up after a 503: no retries left, or a stale date one second in the past
    // while retries remain.
    for (auto [name, retries, staleIn] : { Case { "no retries left", 0, 60 }, Case { "stale", 5, -1 } }) {
        SCOPED_TRACE(name);
        delegate = std::make_shared<RecordingDelegate>();
        backend.answerRoute("GET", "/pagead/conversion/*", ServerResponse::text(503, "busy"), 1);
        auto ping = pinger(backend.url("/pagead/conversion/5/?value=3"));
        // Both are set before ping(), so these values, not the defaults of 200 retries and a fresh
        // stale date, decide what happens when the attempt fails.
        ping->setRemainingRetryCount(retries);
        ping->setStaleDate(platform::foundation::now().addingSeconds(staleIn));
        ping->ping();
        ASSERT_TRUE(ended(ping));
        // A given-up ping is neither queued nor kept, and the delegate gets the service's status
        // as the error code.
        EXPECT_EQ(retryQueue().count(), 0u);
        EXPECT_TRUE(storedRequests().empty());
        ASSERT_EQ(delegate->failures.size(), 1u);
        ASSERT_TRUE(delegate->failures[0]);
        EXPECT_EQ(delegate->failures[0]->domain(), "com.marquee.ibasdk");
        EXPECT_EQ(delegate->failures[0]->code(), 503);
        EXPECT_TRUE(logged("ping unsuccessful. Error: service unavailable \"busy\"."));
    }
}

TEST_F(ACTPingerTest, APingWithoutAConnectionFailsAtOnce)
{
    // A string that cannot start a connection fails at once, without waiting for an answer, and
    // still goes through the retry path.
    auto ping = pinger("not a url");
    ping->ping();
    EXPECT_TRUE(logged("could not initiate connection."));
    EXPECT_EQ(retryQueue().count(), 1u);
    EXPECT_EQ(ping->remainingRetryCount(), 199u);
    // "not a url" has no '?', so the stored key gets "?retry=1".
    EXPECT_EQ(storedRequests(), std::vector<std::string> { "not a url?retry=1" });
}

TEST_F(ACTPingerTest, AFullStoreStillSendsANewPingButDoesNotKeepIt)
{
    // Left over from earlier runs, each answered 304 so that they stay where they are.
    backend.answerRoute("GET", "/leftover/*", ServerResponse::empty(304));
    // Each entry is keyed by its URL with the marker and holds a retry count and a stale date, the
    // same shape the pinger writes.
    auto store = Dictionary::make();
    for (std::size_t i = 0; i < ACTPingerStore::kMaxEntries; ++i)
        store->set(backend.url("/leftover/" + std::to_string(i) + "?retry=1"),
            Dictionary::make({ { ACTPinger::kRetryCountKey, 3 },
                { ACTPinger::kStaleDateKey, platform::foundation::now().addingSeconds(600) } }));
    // Writing under kDefaultsKey seeds the store before the pinger reads it, filling all
    // kMaxEntries slots.
    platform::foundation::Defaults::standard()->setValue(ACTPingerStore::kDefaultsKey, store);

    auto url = backend.url("/pagead/conversion/1/?value=4");
    auto ping = pinger(url);
    ping->ping();
    ASSERT_TRUE(waitForPings(1));
    ASSERT_TRUE(ended(ping));
    // The full store does not stop the new ping from being sent, and the ping succeeds.
    EXPECT_EQ(delegate->successes, 1);
    auto stored = storedRequests();
    // The store still holds exactly kMaxEntries entries, and none of them is the new URL.
    EXPECT_EQ(stored.size(), ACTPingerStore::kMaxEntries);
    EXPECT_EQ(std::count(stored.begin(), stored.end(), url + "&retry=1"), 0);
}

TEST_F(ACTPingerTest, AStoredEntryWithoutItsStaleDateIsSentOnceAndNotKept)
{
    backend.failRoute("GET", "/pagead/conversion/*", 500, 1);
    auto url = backend.url("/pagead/conversion/8/?value=5&retry=1");
    platform::foundation::Defaults::standard()->setValue(ACTPingerStore::kDefaultsKey,
        Dictionary::make({ { url, Dictionary::make({ { ACTPinger::kRetryCountKey, 10 } }) } }));
    // The first run reads the seeded entry and sends it; the failing route answers it with 500.
    ACTApplication::sharedApplication();
    ASSERT_TRUE(mainQueue().runUntil([this] {
        auto lines = logLines();
        return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
            // Only the start of the line is matched, so whatever the log adds after the error name
            // does not matter.
            return line.starts_with("<Marquee> ping unsuccessful. Error: internal server error");
        });
    }));
    // Sent once, then dropped: not kept in the store and not queued for another try.
    EXPECT_EQ(attempts().size(), 1u);
    EXPECT_TRUE(storedRequests().empty());
    EXPECT_EQ(retryQueue().count(), 0u);
}

}
}
