/*
 * Tests how the tracker fetches, caches and delivers install conversion data, using the fixture's
 * fake backend and service and the standard defaults store. Each test drives the tracker and calls
 * settle() before reading what the backend saw and what the delegate heard. It also reads the
 * defaults keys the tracker keeps: the cached data, its expiry time and a refusal counter.
 * Refusals stop further fetches at five until a new app version. Answers that are oversized or not
 * a JSON object are refused and counted, while server errors and lost answers are reported without
 * counting.
 */
#include "attribution/tests/TrackerFixture.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Defaults.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Json.h"
#include "platform/http/UrlLoading.h"
#include "testing/server/Gate.h"

namespace attribution::test {
namespace {

using platform::foundation::Defaults;
using platform::foundation::Dictionary;
using platform::foundation::Value;

/// A delegate that answers both conversion data methods and keeps what it hears.
class ConversionDelegate : public WayfinderTrackerDelegate {
public:
    // Every callback except AppOpenAttribution is claimed, so the tracker treats both conversion
    // data methods as implemented.
    bool respondsTo(Callback callback) const override { return callback != Callback::AppOpenAttribution; }
    void onConversionDataReceived(const platform::foundation::DictionaryRef& data) override
    {
        std::lock_guard lock(mutex);
        received.push_back(platform::foundation::toJson(Value(data)));
    }
    void onConversionDataRequestFailure(const platform::foundation::Error& error) override
    {
        std::lock_guard lock(mutex);
        failures.push_back(error);
    }

    // Guards both vectors, since failures from fetches running at the same time can be delivered
    // together.
    std::mutex mutex;
    std::vector<std::string> received;
    std::vector<platform::foundation::Error> failures;
};

class WayfinderConversionDataTest : public TrackerFixture {
protected:
    std::size_t fetches() const
    {
        std::size_t count = 0;
        // Counts backend requests to the conversion data path; each bool adds 0 or 1.
        for (const auto& request : m_backend.requests())
            count += request.path.starts_with("/install_data/v3/id");
        return count;
    }

    std::shared_ptr<ConversionDelegate> delegate { std::make_shared<ConversionDelegate>() };
};

TEST_F(WayfinderConversionDataTest, TheFirstLaunchFetchesAndKeepsTheDataWhichLaterRequestsCarry)
{
    // With no delegate set, the tracker still fetches once after kLaunchDelay, keeps the service's
    // organic answer and stamps the expiry with the current time.
    tracker.trackAppLaunch();
    platform::foundation::mainQueue().advance(WayfinderTracker::kLaunchDelay);
    settle();
    EXPECT_EQ(fetches(), 1u) << "no delegate: the tracker fetches for itself";
    EXPECT_EQ(Defaults::standard()->value("WayfinderConversiondataKey"),
        Value(Dictionary::make({ { "install_status", "organic" } })));
    EXPECT_NEAR(Defaults::standard()->real("WayfinderConversionDataCacheExpiration"),
        platform::foundation::now().secondsSince1970, 0.01)
        << "a fresh answer starts the expiry";

    // The next event's request carries the kept data as compact JSON in installAttribution.
    tracker.callServerWithEventName("next");
    settle();
    ASSERT_EQ(received().size(), 2u);
    EXPECT_EQ(received().back().field("installAttribution"), R"({"install_status":"organic"})");
}

TEST_F(WayfinderConversionDataTest, DataHoldingFieldLikeTextTravelsWhole)
{
    // A key with a character beyond the Basic Multilingual Plane, and a link that looks like more fields.
    const std::string devKey = "Zq\xF0\x9F\x98\x80"
                               "7";
    tracker.setWayfinderDevKey(devKey);
    // The service is told the new key; without it the fetch would meet the 403 seen in
    // AWrongKeyIsRefused.
    service()->addApp(kAppID, devKey);
    service()->setConversionData(
        Value(Dictionary::make({ { "link", "https://zorvik.test/?a=1,x=y,event=z,wifi=NO" } })));
    tracker.callServerWithEventName(WayfinderTracker::kLaunchedEvent);
    settle();
    tracker.callServerWithEventName("next");
    settle();
    auto requests = received();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].field("installAttribution"),
        R"({"link":"https://zorvik.test/?a=1,x=y,event=z,wifi=NO"})");
    EXPECT_EQ(requests[1].field("event"), "next");
    // The link's "event=z,wifi=NO" text must not leak into the request's own fields: event stays
    // "next" and wifi matches the launch request.
    EXPECT_EQ(requests[1].field("wifi"), requests[0].field("wifi"));
}

TEST_F(WayfinderConversionDataTest, AnAnswerLosesItsNullsAndCacheFlag)
{
    // Nulls at the top level and inside "b" are dropped, and so is the iscache flag, leaving
    // {"b":{"d":1}}.
    m_backend.answerRoute("GET", "/install_data/v3/:app",
        ::testing::ServerResponse::text(
            200, R"({"a": null, "b": {"c": null, "d": 1}, "iscache": false})", "application/json"));
    // Setting a delegate alone starts a fetch; no launch is tracked here.
    tracker.setDelegate(delegate);
    settle();
    ASSERT_EQ(delegate->received.size(), 1u);
    EXPECT_EQ(delegate->received[0], R"({"b":{"d":1}})");
}

TEST_F(WayfinderConversionDataTest, KeptDataIsDeliveredWithoutAFetchUntilItIsSixtyDaysOld)
{
    // Data already kept in defaults is delivered to the asking delegate without any request to the
    // backend.
    Defaults::standard()->setValue("WayfinderConversiondataKey", Dictionary::make({ { "kept", true } }));
    tracker.loadConversionDataWithDelegate(delegate);
    settle();
    EXPECT_EQ(fetches(), 0u);
    EXPECT_EQ(delegate->received, (std::vector<std::string> { R"({"kept":true})" }))
        << "the one who asked hears, though it is not the tracker's delegate";

    // 61 * 86400 = 5,270,400 seconds, a day past the sixty-day limit, so the next load fetches
    // again and delivers only the fresh answer.
    Defaults::standard()->setValue(
        "WayfinderConversionDataCacheExpiration", platform::foundation::now().secondsSince1970 - 61 * 86400);
    tracker.loadConversionDataWithDelegate(delegate);
    settle();
    EXPECT_EQ(fetches(), 1u);
    EXPECT_EQ(delegate->received.size(), 2u) << "the kept copy is not delivered first";
    EXPECT_EQ(delegate->received.back(), R"({"install_status":"organic"})");
}

TEST_F(WayfinderConversionDataTest, FiveRefusalsStopTheFetchesUntilANewVersion)
{
    // Every fetch gets a 404: six loads make five fetches and five failures, and the sixth load is
    // skipped without a callback.
    m_backend.failRoute("GET", "/install_data/v3/:app", 404);
    for (int i = 0; i < 6; ++i) {
        tracker.loadConversionDataWithDelegate(delegate);
        settle();
    }
    EXPECT_EQ(fetches(), 5u);
    ASSERT_EQ(delegate->failures.size(), 5u);
    EXPECT_EQ(delegate->failures[0].code(), 404);
    EXPECT_EQ(delegate->failures[0].domain(), WayfinderTracker::kErrorDomain);
    EXPECT_EQ(delegate->failures[0].localizedDescription(),
        "Wayfinder error response from server. Check your Wayfinder key and Apple app ID.");

    m_backend.clearHooks();
    // Writing version 2.0 and recording its update date lift the stop, and with the hooks cleared
    // the sixth fetch succeeds.
    writeInfo("2.0");
    tracker.getVersionUpdateDate("2.0", "today");
    tracker.loadConversionDataWithDelegate(delegate);
    settle();
    EXPECT_EQ(fetches(), 6u);
    EXPECT_EQ(delegate->received.size(), 1u);
}

TEST_F(WayfinderConversionDataTest, RefusalsArrivingAtOnceAreEachCounted)
{
    // As many fetches as the URL session has threads, so that their answers are read at the same time.
    constexpr std::size_t kAtOnce { platform::foundation::DispatchQueue::kDefaultConcurrency };
    m_backend.failRoute("GET", "/install_data/v3/:app", 404);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        // The counter is reset so that each round counts from zero.
        Defaults::standard()->remove("WayfinderConversionDataRequestRetries");
        auto before = m_backend.requests().size();
        {
            ::testing::Gate gate;
            // The backend must see all kAtOnce held requests before the gate's scope ends, so
            // their answers are handled close together.
            m_backend.holdRoute("GET", "/install_data/v3/:app", gate);
            for (std::size_t i = 0; i < kAtOnce; ++i)
                tracker.loadConversionDataWithDelegate(delegate);
            ASSERT_TRUE(m_backend.waitForRequests(before + kAtOnce));
        }
        settle();
        m_backend.clearHooks();
        m_backend.failRoute("GET", "/install_data/v3/:app", 404);
        // Each simultaneous 404 must add one: the counter equals kAtOnce only if no increment is
        // lost.
        EXPECT_EQ(Defaults::standard()->integer("WayfinderConversionDataRequestRetries"),
            static_cast<std::int64_t>(kAtOnce));
    }
    EXPECT_EQ(delegate->failures.size(), 20 * kAtOnce);
}

TEST_F(WayfinderConversionDataTest, ServerErrorsAreNotCountedButUnusableAnswersAreRefusedAndCounted)
{
    // Each case gives the error code the delegate should see and the running refusal count, so the
    // order of the cases matters.
    struct Case {
        ::testing::ServerResponse response;
        std::int64_t code;
        std::int64_t refusals;
    };
    const std::vector<Case> cases {
        { ::testing::ServerResponse::text(500, "down", "text/plain"), 500, 0 },
        { ::testing::ServerResponse::text(200, "[1]", "application/json"), 0, 1 },
        { ::testing::ServerResponse::text(200, "{\"a\":", "application/json"), 0, 2 },
        { ::testing::ServerResponse::text(200, "", "application/json"), 1, 3 },
        { ::testing::ServerResponse::text(
              200, "{\"pad\":\"" + std::string(64 * 1024, 'x') + "\"}", "application/json"),
            0, 4 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.response.body.substr(0, 10));
        m_backend.answerRoute("GET", "/install_data/v3/:app", c.response, 1);
        tracker.loadConversionDataWithDelegate(delegate);
        settle();
        ASSERT_FALSE(delegate->failures.empty());
        EXPECT_EQ(delegate->failures.back().code(), c.code);
        EXPECT_EQ(Defaults::standard()->integer("WayfinderConversionDataRequestRetries"), c.refusals);
    }
    // A dropped answer reaches the delegate in the transport's error domain and leaves the count
    // at 4.
    m_backend.dropRoute("GET", "/install_data/v3/:app", 1);
    tracker.loadConversionDataWithDelegate(delegate);
    settle();
    ASSERT_EQ(delegate->failures.size(), cases.size() + 1);
    EXPECT_EQ(delegate->failures.back().domain(), platform::http::UrlLoading::kErrorDomain)
        << "a lost answer reaches the one who asked, as the transport's error";
    EXPECT_EQ(Defaults::standard()->integer("WayfinderConversionDataRequestRetries"), 4);
    EXPECT_TRUE(delegate->received.empty());
    EXPECT_TRUE(Defaults::standard()->value("WayfinderConversiondataKey").isNull());
    std::lock_guard lock(m_logMutex);
    // Five cases plus the dropped answer give six log lines, one for each failed fetch.
    EXPECT_EQ(m_log.size(), cases.size() + 1) << "each failed fetch is logged once, out of debug mode too";
}

TEST_F(WayfinderConversionDataTest, AHugeAnswerIsRefusedAndLaterRequestsStaySmall)
{
    // 20 << 20 = 20,971,520 'x' characters plus the 10 characters of {"pad":" and "} make the
    // 20971530 bytes named in the warning.
    m_backend.answerRoute("GET", "/install_data/v3/:app",
        ::testing::ServerResponse::text(
            200, "{\"pad\":\"" + std::string(20 << 20, 'x') + "\"}", "application/json"));
    tracker.callServerWithEventName(WayfinderTracker::kLaunchedEvent);
    settle();
    EXPECT_EQ(fetches(), 1u);
    EXPECT_TRUE(
        loggedStartingWith("Wayfinder WARNING: conversion data refused (Wayfinder conversion data too "
                           "large., 20971530 bytes)"));
    tracker.callServerWithEventName(WayfinderTracker::kLaunchedEvent);
    settle();
    auto requests = received();
    ASSERT_EQ(requests.size(), 2u);
    // The refused answer is not kept, so the next request has no installAttribution and stays
    // under 4096 bytes.
    EXPECT_FALSE(requests[1].field("installAttribution"));
    EXPECT_LT(requests[1].text.size(), 4096u);

    // What an earlier version kept is dropped rather than sent.
    m_backend.clearHooks();
    // A 100 KiB copy put straight into defaults is dropped and erased rather than attached to the
    // next event.
    Defaults::standard()->setValue(
        "WayfinderConversiondataKey", Dictionary::make({ { "pad", std::string(100 * 1024, 'x') } }));
    tracker.callServerWithEventName("next");
    settle();
    requests = received();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_FALSE(requests[2].field("installAttribution"));
    EXPECT_TRUE(Defaults::standard()->value("WayfinderConversiondataKey").isNull());
}

TEST_F(WayfinderConversionDataTest, AWrongKeyIsRefused)
{
    // An unknown key gets a 403 from the service, which reaches the delegate and counts as one
    // refusal.
    tracker.setWayfinderDevKey("nope");
    tracker.setDelegate(delegate);
    settle();
    ASSERT_EQ(delegate->failures.size(), 1u);
    EXPECT_EQ(delegate->failures[0].code(), 403);
    EXPECT_EQ(Defaults::standard()->integer("WayfinderConversionDataRequestRetries"), 1);
}

}
}
