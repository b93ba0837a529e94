/*
 * These tests drive the fixture's tracker the way an app would. Each one moves the main queue's
 * clock forward with advance() so that delayed sends fire, calls settle(), and then reads the
 * requests the service received through received() and field(). State kept in Defaults, such as
 * counters, dates and the install's identifier, carries from one launch to the next within a test.
 * Launches closer than the tracker's minimum gap send nothing, so tests that launch more than once
 * advance the clock between launches.
 */
#include "attribution/tests/TrackerFixture.h"

#include "attribution/WayfinderDebugQueue.h"
#include "attribution/WayfinderUtils.h"

#include "platform/foundation/AdvertisingIdentifierManager.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Defaults.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"

#include <set>
#include <thread>

namespace attribution::test {
namespace {

using platform::foundation::AdvertisingIdentifierManager;
using platform::foundation::Array;
using platform::foundation::Defaults;
using platform::foundation::Dictionary;
using platform::foundation::mainQueue;

// The fixture's tracker and service, with two helpers that cover the launch-then-inspect steps
// most tests repeat.
class WayfinderTrackerTest : public TrackerFixture {
protected:
    /// Tracks a launch and lets its request arrive.
    void launch()
    {
        // The launch request is only queued here; it goes out once the main queue's clock has
        // passed kLaunchDelay.
        tracker.trackAppLaunch();
        mainQueue().advance(WayfinderTracker::kLaunchDelay);
        // settle() runs after the clock moves, so the delayed send has fired before the request is
        // awaited.
        settle();
    }

    /// The last request's field `name`.
    std::string lastField(const char* name) const
    {
        auto requests = received();
        // The two markers tell "no request at all" apart from "request without this field", which
        // the deep-link test relies on.
        return requests.empty() ? "(none)" : requests.back().field(name).value_or("(missing)");
    }
};

// It answers only for the app-open callback and keeps every parameter dictionary it is handed, in
// order, so tests can count and inspect them.
class RecordingDelegate : public WayfinderTrackerDelegate {
public:
    bool respondsTo(Callback callback) const override { return callback == Callback::AppOpenAttribution; }
    void onAppOpenAttribution(const platform::foundation::DictionaryRef& parameters) override
    {
        opened.push_back(parameters);
    }

    std::vector<platform::foundation::DictionaryRef> opened;
};

TEST_F(WayfinderTrackerTest, AFreshInstallsFirstLaunchDescribesTheInstallAndDevice)
{
    launch();
    auto requests = received();
    ASSERT_EQ(requests.size(), 1u);
    const auto& first = requests.front();
    EXPECT_EQ(first.appId, kAppID);
    EXPECT_EQ(first.buildNumber, "3.0");
    EXPECT_FALSE(first.cached);
    // The body text opens with the uid field, matched against the identifier the tracker reports
    // after the launch.
    EXPECT_TRUE(first.text.starts_with("uid=" + tracker.getWayfinderUID().value_or("?") + ",")) << first.text;
    EXPECT_EQ(first.field("event"), "Launched");
    EXPECT_EQ(first.field("eventvalue"), "");
    EXPECT_EQ(first.field("counter"), "1");
    EXPECT_EQ(first.field("sessioncounter"), "1");
    EXPECT_EQ(first.field("iaecounter"), "0");
    // No earlier launch exists, so the time since the last one is the -1 placeholder, printed with
    // six decimals.
    EXPECT_EQ(first.field("timepassedsincelastlaunch"), "-1.000000");
    EXPECT_EQ(first.field("bundleIdentifier"), "com.zorvik.Zorvik");
    EXPECT_EQ(first.field("bundleversion"), "1.0");
    EXPECT_EQ(first.field("platformextension"), "iOS_Native");
    EXPECT_EQ(first.field("advertiserId"),
        AdvertisingIdentifierManager::sharedManager()->advertisingIdentifier().string());
    EXPECT_EQ(first.field("advertiserIdEnabled"), "true");
    EXPECT_EQ(first.field("wifi"), "NO");
    EXPECT_EQ(first.field("installReceiptData"), std::nullopt) << "the bundle holds no store receipt";
    platform::foundation::DateFormatter dates("yyyy-MM-dd_HHmmZ", "en_US", "Europe/London");
    EXPECT_EQ(first.field("firstLaunchDate"), dates.format(platform::foundation::now()));
    // On the first launch, date3 and date2 hold the same value.
    EXPECT_EQ(first.field("date3"), first.field("date2")) << "the first version seen";
    EXPECT_FALSE(first.field("installAttribution")) << "no conversion data yet";
    EXPECT_FALSE(first.field("wf_events_api"));

    auto uid = tracker.getWayfinderUID();
    ASSERT_TRUE(uid);
    // The identifier holds at least one '-'.
    EXPECT_NE(uid->find('-'), std::string::npos);
    EXPECT_EQ(tracker.getWayfinderUID(), uid) << "kept once made";
}

TEST_F(WayfinderTrackerTest, LaunchesWithinOneAndAHalfSecondsOfTheLastRequestSendNothing)
{
    tracker.setIsDebug(true);
    struct Step {
        double wait;
        std::size_t requests;
    };
    // Requests fall 0.1 s after each launch, and the gap counts between requests: 0.1 s, (1.5 s: 1.4 after
    // the last), 1.61 s, (3.09 s: 1.48 after the last), 3.19 s.
    for (auto [wait, requests] :
        { Step { 0, 1 }, Step { 1.3, 1 }, Step { 0.01, 2 }, Step { 1.38, 2 }, Step { 0, 3 } }) {
        SCOPED_TRACE(wait);
        // The wait comes before launch(), which adds its own kLaunchDelay, so the gaps in the
        // comment above are measured between sends.
        mainQueue().advance(wait);
        launch();
        EXPECT_EQ(received().size(), requests);
    }
    // The suppressed fourth launch logs its 1.48 s gap, which begins with "1.4".
    EXPECT_TRUE(loggedStartingWith("Time from launch 1.4"));
}

TEST_F(WayfinderTrackerTest, EventsCountApartFromLaunches)
{
    tracker.setIsDebug(true);
    launch();
    // Ten seconds after the launch's send, and the next launch is far away, so this event is not
    // held back by the launch gap.
    mainQueue().advance(10);
    tracker.trackEvent("-12.5", "-12.5");
    settle();
    EXPECT_EQ(lastField("event"), "-12.5");
    EXPECT_EQ(lastField("eventvalue"), "-12.5");
    // Events do not advance the launch counter: it stays 1 while iaecounter counts this first
    // event.
    EXPECT_EQ(lastField("counter"), "1");
    EXPECT_EQ(lastField("iaecounter"), "1");
    EXPECT_EQ(lastField("timepassedsincelastlaunch"), "10.002000");
    EXPECT_TRUE(
        logged("Wayfinder: numeric value '-12.5' for event '-12.5' will be categorized as a revenue event."));

    tracker.trackEvent("share", Dictionary::make({ { "a", 1 }, { "b", 2 } }));
    settle();
    EXPECT_EQ(lastField("event"), "share");
    // The dictionary goes out as JSON {"a":1,"b":2}, percent-encoded: braces, quotes and the comma
    // are escaped, while ':' is left as is.
    EXPECT_EQ(lastField("eventvalue"), "%7B%22a%22:1%2C%22b%22:2%7D");
    // Only the dictionary form of trackEvent marks the request with wf_events_api.
    EXPECT_EQ(lastField("wf_events_api"), "1");
    EXPECT_EQ(lastField("iaecounter"), "2");

    tracker.callServerWithEventName(std::nullopt);
    settle();
    EXPECT_EQ(lastField("counter"), "2") << "a request without an event name counts as a launch";
    // The nameless request leaves the in-app event count where the share event left it.
    EXPECT_EQ(lastField("iaecounter"), "2");

    // Neither "12a" nor the empty string reads as a number, so neither is treated as revenue.
    for (const char* value : { "12a", "" }) {
        tracker.trackEvent("level", value);
        EXPECT_FALSE(logged(std::string("Wayfinder: numeric value '") + value
            + "' for event 'level' will be "
              "categorized as a revenue event."));
    }
}

TEST_F(WayfinderTrackerTest, EventsBuiltOnSeveralThreadsAtOnceEachTakeACountOfTheirOwn)
{
    constexpr int kThreads { 8 };
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([this] { tracker.callServerWithEventName("tap"); });
    for (auto& thread : threads)
        thread.join();
    settle();
    std::set<std::string> counts;
    std::set<std::string> identifiers;
    for (const auto& request : received()) {
        counts.insert(request.field("iaecounter").value_or(""));
        identifiers.insert(request.field("uid").value_or(""));
    }
    // Eight distinct iaecounter values mean no two threads read the same count before incrementing
    // it.
    EXPECT_EQ(counts.size(), static_cast<std::size_t>(kThreads));
    // The counts run up to eight, one per thread, so none was skipped or reused at the top.
    EXPECT_EQ(counts.count(std::to_string(kThreads)), 1u);
    EXPECT_EQ(identifiers.size(), 1u) << "one install, one identifier";
}

TEST_F(WayfinderTrackerTest, TheAdvertisingIdentifierComesFromThePhonesServiceUnlessTurnedOff)
{
    const auto identifier = AdvertisingIdentifierManager::sharedManager()->advertisingIdentifier().string();
    struct Case {
        const char* name;
        bool available;
        bool trackingAllowed;
        bool readingDisabled;
        std::string advertiserId;
        const char* enabled;
    };
    const std::vector<Case> cases {
        { "tracking allowed", true, true, false, identifier, "true" },
        { "tracking not allowed", true, false, false, "00000000-0000-0000-0000-000000000000", "false" },
        { "no service", false, true, false, "", "false" },
        { "reading turned off", true, true, true, "", "false" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The tracking flag is set while the service is available, then availability is switched
        // for the case, since an earlier case may have turned it off.
        AdvertisingIdentifierManager::setAvailable(true);
        AdvertisingIdentifierManager::sharedManager()->setAdvertisingTrackingEnabled(c.trackingAllowed);
        AdvertisingIdentifierManager::setAvailable(c.available);
        // This setting persists, so case order matters: only the last case turns reading off.
        tracker.setDisableAppleAdSupportTracking(c.readingDisabled);
        tracker.callServerWithEventName("tap");
        settle();
        EXPECT_EQ(lastField("advertiserId"), c.advertiserId);
        EXPECT_EQ(lastField("advertiserIdEnabled"), c.enabled);
    }
}

TEST_F(WayfinderTrackerTest, TheSettingsShowInTheRequest)
{
    struct Case {
        const char* name;
        std::function<void()> set;
        const char* field;
        std::optional<std::string> value;
    };
    // Settings are never undone between cases, so they pile up; each case checks only its own
    // field.
    const std::vector<Case> cases {
        { "device name", [&] { tracker.setShouldCollectDeviceName(false); }, "name", std::nullopt },
        { "tracking", [&] { tracker.setDeviceTrackingDisabled(true); }, "deviceTrackingDisabled", "true" },
        { "currency", [&] { tracker.setCurrencyCode("GB"); }, "currency", "GB" },
        { "customer", [&] { tracker.setCustomerUserID("ann-1"); }, "appUID", "ann-1" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.set();
        tracker.callServerWithEventName("tap");
        settle();
        // Each case sends a "tap" event, so at least one request must be present before the field
        // is read.
        ASSERT_FALSE(received().empty());
        EXPECT_EQ(received().back().field(c.field), c.value);
    }
    // "GB" has two characters, so the warning is logged, yet the value still goes out as set.
    EXPECT_TRUE(
        logged("Wayfinder WARNING: currency code should be 3 characters!!! 'GB' is not a legal value."));
}

TEST_F(WayfinderTrackerTest, InDiagnosticModeEachRequestAndItsOutcomeIsLogged)
{
    auto& actions = WayfinderDebugQueue::sharedManager();
    // Clears whatever an earlier test left in the shared action list, so the counts below cover
    // this test only.
    actions.setActions(nullptr);
    tracker.setIsAFNightVisionMode(true);
    launch();
    // The next POST to the event route is dropped, so the tap fails and is logged with status
    // "error".
    m_backend.dropRoute("POST", "/api/v3/iosevent", 1);
    tracker.callServerWithEventName("tap");
    settle();
    auto logged = actions.actions();
    ASSERT_EQ(logged->size(), 2u) << "the launch and the event; the conversion data the tracker fetched for "
                                     "itself is not logged";
    auto launched = logged->at(0).dictionary();
    EXPECT_EQ(launched->get("name").stringValue(), "Launch");
    EXPECT_EQ(launched->get("status").stringValue(), "success");
    // The logged data of the launch is exactly the body the service received.
    EXPECT_EQ(launched->get("data").stringValue(), received().front().text);
    auto tapped = logged->at(1).dictionary();
    EXPECT_EQ(tapped->get("name").stringValue(), "Event: tap");
    EXPECT_EQ(tapped->get("status").stringValue(), "error");
    // The shared list is cleared again, so later tests start empty.
    actions.setActions(nullptr);
}

TEST_F(WayfinderTrackerTest, WithoutADevKeyNothingIsSentAndNothingCounted)
{
    tracker.setWayfinderDevKey("");
    launch();
    EXPECT_TRUE(received().empty());
    EXPECT_TRUE(logged("Wayfinder dev key is missing"));
    // Besides sending nothing, the launch never wrote its counter to the defaults.
    EXPECT_TRUE(Defaults::standard()->value("WayfinderCounter").isNull());
}

TEST_F(WayfinderTrackerTest, AnAppIdWithALetterIsReportedButTheRequestGoesOut)
{
    // The service is given an app under "12a" with the same dev key, so the request that goes out
    // can be accepted.
    service()->addApp("12a", kDevKey);
    tracker.setAppleAppID("12a");
    launch();
    EXPECT_TRUE(logged("Wayfinder Error: appleAppID should be a number!"));
    EXPECT_TRUE(logged("appleAppID: '12a'"));
    ASSERT_EQ(received().size(), 1u);
    EXPECT_EQ(received().front().appId, "12a");
}

TEST_F(WayfinderTrackerTest, ADeepLinkRidesOnTheNextLaunchOnlyAndReachesTheDelegate)
{
    auto delegate = std::make_shared<RecordingDelegate>();
    tracker.setDelegate(delegate);
    // The link is held until the next launch, together with the app it came from.
    tracker.handleOpenURL("zorvik://open?wf_deeplink=promo&c=spring", "com.mail");
    launch();
    EXPECT_EQ(lastField("wf_deeplink"), "zorvik://open?wf_deeplink=promo&c=spring");
    EXPECT_EQ(lastField("deeplink_sourceapplication"), "com.mail");
    ASSERT_EQ(delegate->opened.size(), 1u);
    // The delegate receives the link's query parameters split into keys, not the whole URL.
    EXPECT_EQ(delegate->opened[0]->get("wf_deeplink").stringValue(), "promo");
    EXPECT_EQ(delegate->opened[0]->get("c").stringValue(), "spring");

    // A web-browsing activity has no source application, and the delegate sees the URL under
    // "link".
    tracker.continueUserActivity("NSUserActivityTypeBrowsingWeb", "https://zorvik.test/invite");
    // Two seconds clear the 1.5 s gap since the last request, so this launch is not suppressed.
    mainQueue().advance(2);
    launch();
    EXPECT_EQ(lastField("wf_deeplink"), "https://zorvik.test/invite");
    EXPECT_EQ(lastField("deeplink_sourceapplication"), "(missing)");
    ASSERT_EQ(delegate->opened.size(), 2u);
    EXPECT_EQ(delegate->opened[1]->get("link").stringValue(), "https://zorvik.test/invite");

    mainQueue().advance(2);
    launch();
    // The link was consumed by the launch that carried it, so this third launch has no link and
    // the delegate is not called again.
    EXPECT_EQ(lastField("wf_deeplink"), "(missing)");
    EXPECT_EQ(delegate->opened.size(), 2u);
}

TEST_F(WayfinderTrackerTest, EmailsGoLastAsTheCryptTypeAsks)
{
    struct Case {
        std::int32_t cryptType;
        std::string field;
    };
    // Type 0 sends the addresses in plain text, type 2 as MD5 hashes and type 1 as SHA-1, always
    // joined by commas and placed last in the body.
    const std::vector<Case> cases {
        { 0, "plain_el_arr=ann@example.com,bob@example.com" },
        { 2,
            "md5_el_arr=" + WayfinderUtils::md5("ann@example.com") + ","
                + WayfinderUtils::md5("bob@example.com") },
        { 1,
            "sha1_el_arr=" + WayfinderUtils::sha1("ann@example.com") + ","
                + WayfinderUtils::sha1("bob@example.com") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cryptType);
        tracker.setUserEmails(Array::make({ "ann@example.com", "bob@example.com" }), c.cryptType);
        tracker.callServerWithEventName("signed_up");
        settle();
        ASSERT_FALSE(received().empty());
        EXPECT_TRUE(received().back().text.ends_with("," + c.field)) << received().back().text;
    }
}

TEST_F(WayfinderTrackerTest, EachMoveToTheBackgroundIsCountedAndReported)
{
    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    for (int i = 0; i < 2; ++i) {
        // Each background move makes one statistic request to the service.
        center.post(platform::ui::Application::didEnterBackgroundNotification, nullptr);
        settle();
        EXPECT_EQ(platform::ui::Application::shared().backgroundTasks().count(), 0u)
            << "the background task ends once the statistic is on its way";
    }
    auto statistics = service()->statistics();
    ASSERT_EQ(statistics.size(), 2u);
    auto value = [&](const std::string& key) {
        for (const auto& [name, text] : statistics.front())
            if (name == key)
                return text;
        return std::string("(missing)");
    };
    EXPECT_EQ(value("app_id"), kAppID);
    EXPECT_EQ(value("devkey"), kDevKey);
    EXPECT_EQ(value("uid"), tracker.getWayfinderUID());
    EXPECT_EQ(value("statType"), "user_closed_app");
    // No launch has happened yet, so both the launch counter and the time base are unset.
    EXPECT_EQ(value("launch_counter"), "0");
    EXPECT_EQ(value("time_in_app"), "1421237") << "no launch yet: seconds since 1970 over 1000";

    launch();
    // The two background moves have each advanced the session count, so the first launch reports
    // 3.
    EXPECT_EQ(lastField("sessioncounter"), "3");
}

TEST_F(WayfinderTrackerTest, ANewAppVersionRecordsItsDateAndClearsTheConversionRetries)
{
    launch();
    auto date3 = lastField("date3");
    // An old date3 and five conversion retries are written straight into the defaults, and the
    // next launches show what keeps or clears them.
    Defaults::standard()->setValue("WayfinderDate3", "2014-01-01_0000+0000");
    Defaults::standard()->setValue("WayfinderConversionDataRequestRetries", 5);
    mainQueue().advance(2);
    launch();
    EXPECT_EQ(lastField("date3"), "2014-01-01_0000+0000") << "the same version keeps its date";

    // A new bundle version is written, and the next launch treats it as a version not seen before.
    writeInfo("1.1");
    mainQueue().advance(2);
    launch();
    EXPECT_EQ(lastField("date3"), lastField("date2"));
    // A version change drops the retry count from the defaults altogether.
    EXPECT_TRUE(Defaults::standard()->value("WayfinderConversionDataRequestRetries").isNull());
}

}
}
