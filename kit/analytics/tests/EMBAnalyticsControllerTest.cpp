/*
 * Drives the analytics controller through the shared fixture and checks the event logs it leaves
 * under the store root. The tests cover: each priority's events going to their own file behind one
 * session metadata line; concurrent logging producing whole lines; settings that stop collection
 * deleting the store and dropping events until collection is turned back on; a previous session's
 * crash being filed under that session; and screen events following the settings. Each test
 * launches, logs, waits until idle and only then reads the files.
 */
#include "kit/analytics/EMBAnalyticsController.h"

#include "kit/analytics/EMBAnalyticsViewControllerTrackingController.h"
#include "kit/analytics/EMBEventLogEvent.h"
#include "kit/analytics/EMBTallyCustomEvent.h"
#include "kit/analytics/tests/EMBAnalyticsControllerFixture.h"
#include "kit/analytics/tests/EventLogLines.h"
#include "kit/core/Cairn.h"

#include "platform/foundation/Clock.h"

#include <gtest/gtest.h>

#include <thread>

namespace kit {
namespace {

namespace fs = std::filesystem;
using platform::foundation::Dictionary;
using platform::foundation::mainQueue;
using test::EMBAnalyticsControllerTest;
using test::keys;
using test::kStart;

TEST_F(EMBAnalyticsControllerTest, EventsReachTheFileOfTheirPriorityBehindTheSessionMetadata)
{
    auto& controller = launch();
    // A new controller takes the fixture's start time as its session timestamp.
    EXPECT_EQ(controller.sessionTimestamp(), kStart);
    // Priorities 0, 1 and 2 go to 0.log, 1.log and 2.log; the event at priority 3 is given to
    // check that it is dropped.
    controller.logAppInstalled();
    controller.logAppLaunched();
    auto attributes = Dictionary::make({ { "total", 12000 } });
    controller.logCustomEvent(std::make_shared<EMBTallyCustomEvent>("invoice sent", attributes));
    controller.logEvent(std::make_shared<EMBEventLogEvent>(3, kStart, "beyond low"));
    controller.waitUntilIdle();

    auto fragment = openFragment();
    // The fragment folder sits under v1/ACTIVE and is named by the session timestamp and the
    // session name of the default launch.
    EXPECT_EQ(fragment.parent_path(), root() / "v1" / "ACTIVE" / ("1421236800000_session-1"));
    EXPECT_EQ(test::filesBelow(fragment), (std::vector<std::string> { "0.log", "1.log", "2.log" }))
        << "a priority beyond low is dropped";
    const std::pair<const char*, const char*> cases[] = {
        { "0.log", "app_installed" },
        { "1.log", "app_launched" },
        { "2.log", "custom" },
    };
    // Holds the first file's metadata payload so that every later file can be checked against it.
    std::optional<std::string> firstMetadata;
    for (const auto& [file, key] : cases) {
        SCOPED_TRACE(file);
        auto lines = test::eventLogLines(fragment / file);
        ASSERT_EQ(keys(lines), (std::vector<std::string> { "metadata", key }));
        // The metadata line carries the fragment's timestamp, which here is the session start.
        EXPECT_EQ(lines[0].timestamp, kStart) << "the fragment's timestamp";
        auto session = lines[0].json().dictionary();
        ASSERT_NE(session, nullptr);
        EXPECT_EQ(session->get("generator").stringValue(), "Tally iOS SDK/1.2.0");
        EXPECT_EQ(session->get("api_key").stringValue(), testing::KitService::acceptedAPIKey());
        if (firstMetadata) {
            EXPECT_EQ(lines[0].payload, firstMetadata) << "one metadata for the session";
        }
        firstMetadata = lines[0].payload;
        EXPECT_EQ(lines[1].timestamp, kStart);
        // Each event gets a non-empty eventId of its own.
        EXPECT_FALSE(lines[1].json().dictionary()->get("eventId").stringValue().empty());
    }
    auto custom = test::eventLogLines(fragment / "2.log")[1].json().dictionary();
    EXPECT_EQ(custom->get("custom_type").stringValue(), "invoice sent");
    EXPECT_EQ(custom->get("custom_attributes").dictionary()->get("total").integerValue(), 12000);
    // No settings were announced, so nothing is uploaded.
    EXPECT_TRUE(m_backend.analyticsUploads().uploads().empty()) << "nothing goes out without settings";
}

TEST_F(EMBAnalyticsControllerTest, EventsFromManyThreadsAtOnceEachMakeOneWholeLine)
{
    auto& controller = launch();
    // 4 threads each log 50 custom events and 50 app_launched events, with no ordering between
    // threads.
    constexpr int kThreads { 4 };
    constexpr int kEvents { 50 };
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread)
        threads.emplace_back([&controller, thread] {
            for (int event = 0; event < kEvents; ++event) {
                controller.logCustomEvent(std::make_shared<EMBTallyCustomEvent>(
                    "t" + std::to_string(thread) + "-" + std::to_string(event)));
                controller.logAppLaunched();
            }
        });
    for (auto& thread : threads)
        thread.join();
    controller.waitUntilIdle();

    for (const char* file : { "1.log", "2.log" }) {
        auto lines = test::eventLogLines(openFragment() / file);
        // 1 + 4 × 50 = 201 lines per file: one metadata line, then each event once, none split or
        // merged.
        ASSERT_EQ(lines.size(), 1u + kThreads * kEvents) << file;
        EXPECT_EQ(lines[0].key, "metadata");
    }
}

TEST_F(EMBAnalyticsControllerTest, SettingsThatStopCollectingDeleteTheStoreUntilTheyCollectAgain)
{
    auto& controller = launch();
    controller.logAppLaunched();
    controller.waitUntilIdle();
    // Establishes that a store existed before collection is turned off.
    ASSERT_TRUE(fs::exists(openFragment() / "1.log"));

    // Settings with collecting off remove the root itself, not only its fragments.
    announce(settings({}, false));
    EXPECT_FALSE(fs::exists(root())) << "the whole store goes";
    // One event each of the launched, custom and crash kinds, all of which must be dropped.
    controller.logAppLaunched();
    controller.logCustomEvent(std::make_shared<EMBTallyCustomEvent>("ignored"));
    controller.logPreviousSessionCrashedOnDate(platform::foundation::Date { 1421230000 });
    controller.waitUntilIdle();
    EXPECT_FALSE(fs::exists(root())) << "no event is written while analytics is off";
    // Only the custom event's refusal is checked in the log.
    EXPECT_TRUE(logged("[Ember:Tally] Tally Event tracking is disabled for this application. Ignoring "
                       "EMBTallyCustomEvent"));

    // Collecting again resumes within the same launch; the next event opens a new fragment, with
    // metadata first.
    announce(settings());
    controller.logCustomEvent(std::make_shared<EMBTallyCustomEvent>("back on"));
    controller.waitUntilIdle();
    auto lines = test::activeEventLogLines(root(), "2.log");
    ASSERT_EQ(keys(lines), (std::vector<std::string> { "metadata", "custom" }))
        << "analytics on again: events land in a fragment of their own";
    EXPECT_EQ(lines[1].json().dictionary()->get("custom_type").stringValue(), "back on");
}

TEST_F(EMBAnalyticsControllerTest, TheNextLaunchFilesThePreviousSessionsCrashBehindItsMetadata)
{
    launch("first");
    m_controller->logAppLaunched();
    m_controller->waitUntilIdle();
    auto firstLines = test::eventLogLines(openFragment() / "1.log");
    ASSERT_FALSE(firstLines.empty());
    // Drops the first controller so the second launch finds the first session closed.
    m_controller.reset();

    // Advances the main queue's clock so the second launch starts later than the first.
    mainQueue().advance(3600);
    auto& controller = launch("second");
    const platform::foundation::Date crashed { 1421238000.75 };
    controller.logPreviousSessionCrashedOnDate(crashed);
    controller.waitUntilIdle();

    auto firstSession = root() / "v1" / "ACTIVE" / "1421236800000_first";
    std::vector<std::string> crashFiles;
    // filesBelow gives paths relative to the session; the crash fragment's name starts with the
    // crash time in whole milliseconds, so 1421238000.75 s becomes 1421238000000.
    for (const auto& file : test::filesBelow(firstSession)) {
        if (file.starts_with("1421238000000_"))
            crashFiles.push_back(file);
    }
    ASSERT_EQ(crashFiles.size(), 1u) << "a fragment of its own, named by the crash";
    // The crash event goes to the medium file, 1.log.
    EXPECT_TRUE(crashFiles[0].ends_with("/1.log"));
    auto lines = test::eventLogLines(firstSession / crashFiles[0]);
    ASSERT_EQ(keys(lines), (std::vector<std::string> { "metadata", "app_crashed" }));
    EXPECT_EQ(lines[0].timestamp, 1421238000000u);
    EXPECT_EQ(lines[1].timestamp, 1421238000000u) << "whole seconds";
    // The crash fragment repeats the first session's metadata, so the crash is filed under the
    // session that crashed.
    EXPECT_EQ(lines[0].payload, firstLines[0].payload) << "the first launch's metadata";
}

TEST_F(EMBAnalyticsControllerTest, ScreensAreLoggedWhileTheSettingsTrackThemAndTrackedFromTheNextLaunch)
{
    auto tracker = EMBAnalyticsViewControllerTrackingController::sharedInstance();
    auto& controller = launch();
    // A launch makes the controller the shared tracker's delegate.
    EXPECT_EQ(tracker->delegate().get(), &controller);
    // Without settings, the tracker does not replace the screens' methods.
    EXPECT_FALSE(tracker->isTracking());
    auto screen = std::make_shared<platform::ui::ViewController>();
    screen->setTitle("Invoices");

    // This appearance comes before the settings and is not logged.
    controller.didDetectAppearanceOfViewController(*tracker, screen);
    // Once tracking is announced, appearances and disappearances are logged within the same
    // launch.
    announce(settings({ { "track_view_controllers", true } }));
    controller.didDetectAppearanceOfViewController(*tracker, screen);
    controller.didDetectDisappearanceOfViewController(*tracker, screen);
    controller.waitUntilIdle();
    auto lines = test::eventLogLines(openFragment() / "2.log");
    ASSERT_EQ(keys(lines),
        (std::vector<std::string> { "metadata", "view_controller_appeared", "view_controller_disappeared" }))
        << "only once the settings ask for screens";
    auto appeared = lines[1].json().dictionary();
    EXPECT_EQ(appeared->get("view_controller_title").stringValue(), "Invoices");
    // Tracking itself does not start in the launch that received the settings.
    EXPECT_FALSE(tracker->isTracking()) << "the screens' methods are replaced from the next launch";

    // The next launch finds tracking on and starts the tracker.
    launch("session-2");
    EXPECT_TRUE(tracker->isTracking());
}

}
}
