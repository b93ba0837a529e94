/*
 * Tests of the analytics controller's maintenance: when closed session fragments go to the local
 * back-end, what starts that (a high-priority event, a file beyond its size limit, the flush
 * timer, the app leaving the foreground), how pruning picks files to delete, and what stays on
 * disk when an upload fails or the background time runs out. Each test starts a launch with the
 * fixture's launch(), applies settings with announce(), and reads what the back-end received
 * through uploadsOnceSent(), which also waits until the packaged fragments have left the store.
 * Time is the main queue's virtual clock, moved only by mainQueue().advance().
 */
#include "kit/analytics/EMBAnalyticsController.h"

#include "kit/analytics/EMBAnalyticsEvent.h"
#include "kit/analytics/EMBAnalyticsIdentifierGenerator.h"
#include "kit/analytics/EMBAnalyticsMetadataController.h"
#include "kit/analytics/EMBAnalyticsMetadataEvent.h"
#include "kit/analytics/EMBAnalyticsNetworkingClient.h"
#include "kit/analytics/EMBAnalyticsTimestampGenerator.h"
#include "kit/analytics/EMBEventLogEvent.h"
#include "kit/analytics/EMBTallyCustomEvent.h"
#include "kit/analytics/tests/EMBAnalyticsControllerFixture.h"
#include "kit/analytics/tests/EventLogLines.h"
#include "kit/core/Cairn.h"
#include "kit/core/EMBUserDefaults.h"

#include "platform/foundation/Clock.h"
#include "platform/ui/Application.h"
#include "testing/server/Gate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <thread>

namespace kit {
namespace {

namespace fs = std::filesystem;
using platform::foundation::Error;
using platform::foundation::mainQueue;
using platform::foundation::NotificationCenter;
using platform::foundation::Value;
using test::EMBAnalyticsControllerTest;
using test::keys;
using test::kStart;

TEST_F(EMBAnalyticsControllerTest, AHighPriorityEventSendsTheClosedFragmentAndTheUploadReadsAsLogged)
{
    auto& controller = launch();
    controller.logAppLaunched();
    controller.logCustomEvent(std::make_shared<EMBTallyCustomEvent>("before settings"));
    // Priority 0 is the high-priority file: this event asks for maintenance, but with no settings
    // yet there is no upload URL, so nothing leaves.
    controller.logEvent(std::make_shared<EMBEventLogEvent>(0, kStart, "early high"));
    controller.waitUntilIdle();
    EXPECT_TRUE(uploads().empty()) << "without settings a high-priority event waits for them";
    auto firstFragment = openFragment();
    // The three files are read before the settings arrive so that the upload can be compared byte
    // for byte with what was on disk.
    auto logged0 = test::readFile(firstFragment / "0.log");
    auto logged1 = test::readFile(firstFragment / "1.log");
    auto logged2 = test::readFile(firstFragment / "2.log");

    // Announcing settings runs the maintenance the early high-priority event asked for, which
    // closes this fragment and sends it.
    announce(settings());
    auto sent = uploadsOnceSent(1);
    ASSERT_EQ(sent.size(), 1u) << "the settings ran the maintenance the event asked for";
    ASSERT_EQ(sent[0].files.size(), 3u);
    EXPECT_EQ(sent[0].apiKey, testing::KitService::acceptedAPIKey());
    // Each file goes under a ".zip" name, while its data still equals the bytes read from the
    // fragment.
    EXPECT_EQ(sent[0].files[0].fileName, "0.log.zip");
    EXPECT_EQ(sent[0].files[0].data, logged0);
    EXPECT_EQ(sent[0].files[1].data, logged1);
    EXPECT_EQ(sent[0].files[2].data, logged2);
    // Every file begins with a metadata line; the custom event logged before the settings sits
    // behind it.
    EXPECT_EQ(keys(test::parseEventLog(sent[0].files[2].data)),
        (std::vector<std::string> { "metadata", "custom" }));
    EXPECT_NE(openFragment(), firstFragment);
    EXPECT_FALSE(fs::exists(firstFragment)) << "sent fragments leave the store";
    // The fragment opened in place of the sent one creates its files only when its first event is
    // written.
    EXPECT_TRUE(test::filesBelow(root()).empty()) << "the new fragment has no file until an event comes";

    // With settings, the next high-priority event sends at once; the lines logged meanwhile go with it.
    controller.logCustomEvent(std::make_shared<EMBTallyCustomEvent>("invoice paid"));
    // Becoming active logs app_became_active into the high-priority file, which now sends at once,
    // taking the file that holds the custom event with it.
    NotificationCenter::defaultCenter().post(platform::ui::Application::didBecomeActiveNotification);
    sent = uploadsOnceSent(2);
    ASSERT_EQ(sent.size(), 2u);
    ASSERT_EQ(sent[1].files.size(), 2u);
    auto high = test::parseEventLog(sent[1].files[0].data);
    EXPECT_EQ(keys(high), (std::vector<std::string> { "metadata", "app_became_active" }));
    auto low = test::parseEventLog(sent[1].files[1].data);
    ASSERT_EQ(keys(low), (std::vector<std::string> { "metadata", "custom" }));
    EXPECT_EQ(low[1].json().dictionary()->get("custom_type").stringValue(), "invoice paid");
}

TEST_F(EMBAnalyticsControllerTest, AFileGrowingPastTheSizeLimitStartsMaintenanceOnlyBeyondIt)
{
    // The session's metadata is known, so the size of a file with one event is too.
    const auto metadata = std::make_shared<const EMBAnalyticsMetadataController>(kStart, std::nullopt);
    // A priority-2 event with a one-byte payload, so that its line and the metadata line have a
    // size known before logging.
    const EMBEventLogEvent event(2, kStart, "custom", platform::foundation::Bytes { 'x' });
    // A new file holds the metadata event followed by this event, so their two encodings add up to
    // the file's size.
    const auto fileSize
        = EMBAnalyticsMetadataEvent(2, kStart, metadata->metadataJSONData()).eventData().size()
        + event.eventData().size();
    struct Case {
        const char* name;
        std::int64_t limit;
        bool maintains;
    };
    // A limit of 0 means no limit, a file exactly at the limit does not trigger maintenance, and
    // only a limit one byte below the size does: with a 300-byte file, 300 keeps the fragment open
    // and 299 sends it.
    const Case cases[] = {
        { "no limit", 0, false },
        { "a file exactly at the limit", static_cast<std::int64_t>(fileSize), false },
        { "one byte beyond", static_cast<std::int64_t>(fileSize) - 1, true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto before = uploads().size();
        // Each case begins with an empty store and the same metadata controller, so the computed
        // size holds for every case.
        releaseController();
        fs::remove_all(root());
        m_controller = EMBAnalyticsController::create("session-1", root(), std::nullopt,
            std::make_shared<EMBAnalyticsIdentifierGenerator>(),
            std::make_shared<EMBAnalyticsTimestampGenerator>(), metadata,
            std::make_shared<EMBAnalyticsNetworkingClient>());
        ASSERT_NE(m_controller, nullptr);
        // The limit comes from the settings, so it is announced before the event is logged.
        announce(settings({ { "max_byte_size_per_file", testCase.limit } }));
        auto fragment = openFragment();
        m_controller->logEvent(std::make_shared<EMBEventLogEvent>(event));
        m_controller->waitUntilIdle();
        if (!testCase.maintains) {
            EXPECT_EQ(openFragment(), fragment);
            EXPECT_EQ(fs::file_size(fragment / "2.log"), fileSize);
            continue;
        }
        // The back-end keeps earlier cases' uploads, so the count expected is one more than before
        // this case.
        auto sent = uploadsOnceSent(before + 1);
        ASSERT_EQ(sent.size(), before + 1);
        ASSERT_EQ(sent.back().files.size(), 1u);
        EXPECT_EQ(test::parseEventLog(sent.back().files[0].data).back().key, "custom");
        EXPECT_NE(openFragment(), fragment);
    }
}

TEST_F(EMBAnalyticsControllerTest, TheFlushTimerMaintainsOnTheIntervalCountedFromTheLastMaintenance)
{
    struct Case {
        const char* name;
        std::optional<double> lastMaintenanceAgo;
        double firstFire;
    };
    // The first fire is the interval minus the time since the last maintenance: 60 − 45 = 15 s;
    // with 120 s elapsed the result is negative and the timer fires at once; with no stored date a
    // full interval is waited.
    const Case cases[] = {
        { "no maintenance yet: one interval from now", std::nullopt, 60 },
        { "45 seconds ago", 45, 15 },
        { "two minutes ago: at once", 120, 0 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto store = EMBUserDefaults::standardUserDefaults();
        // The last maintenance date lives in the user defaults, so each case clears it and, if the
        // case asks for one, stores its own.
        store->removeObjectForKey(EMBAnalyticsController::kLastMaintenanceDateKey);
        if (testCase.lastMaintenanceAgo)
            store->setObject(EMBAnalyticsController::kLastMaintenanceDateKey,
                platform::foundation::now().addingSeconds(-*testCase.lastMaintenanceAgo));
        auto before = uploads().size();
        releaseController();
        fs::remove_all(root());
        auto& controller = launch();
        controller.logAppLaunched();
        announce(settings({ { "flush_interval_secs", 60 } }));
        auto fragment = openFragment();

        if (testCase.firstFire > 0) {
            // One second short of the fire time the fragment must still be open; the last second
            // then fires the timer.
            mainQueue().advance(testCase.firstFire - 1);
            controller.waitUntilIdle();
            EXPECT_EQ(openFragment(), fragment) << "not yet";
            mainQueue().advance(1);
        } else {
            // An overdue timer fires without the clock moving, so only the queued work is run.
            mainQueue().runUntilIdle();
        }
        auto sent = uploadsOnceSent(before + 1);
        ASSERT_EQ(sent.size(), before + 1);
        EXPECT_EQ(keys(test::parseEventLog(sent.back().files.at(0).data)),
            (std::vector<std::string> { "metadata", "app_launched" }));
        EXPECT_NE(openFragment(), fragment);

        // Then every interval: the empty fragment it closed goes out as an upload without files.
        fragment = openFragment();
        // Later fires come one interval after the previous one, and they close and send the
        // fragment even when no event came.
        mainQueue().advance(60);
        sent = uploadsOnceSent(before + 2);
        ASSERT_EQ(sent.size(), before + 2);
        EXPECT_TRUE(sent.back().files.empty());
        EXPECT_NE(openFragment(), fragment);
        releaseController();
        // Resetting the main queue drops the timer before the next case launches again.
        mainQueue().reset();
    }
}

TEST_F(EMBAnalyticsControllerTest, PruningDeletesTheOldestLowestPriorityFilesBeyondTheLimit)
{
    // Two closed fragments waiting to be sent, the older with a high and a low file, the newer with a
    // medium and a low one; no upload URL, so nothing leaves.
    struct Case {
        const char* name;
        std::vector<std::string> olderFiles;
        std::vector<std::string> newerFiles;
        std::int64_t limit;
        std::vector<std::string> kept;
    };
    // Both fragments belong to one closed session under PACKAGED; the millisecond prefix of each
    // fragment's name makes a older than b.
    const std::string older = "v1/PACKAGED/1421230000000_old/1421230000000_a/";
    const std::string newer = "v1/PACKAGED/1421230000000_old/1421230001000_b/";
    // With four closed files: limit 3 deletes the older low file; limit 1 deletes both low files
    // and then the medium one, keeping the high file; with no low files the medium goes before the
    // high; and 0 deletes every closed file, high ones included.
    const Case cases[] = {
        { "within the limit", { "0.log.zip", "2.log.zip" }, { "1.log.zip", "2.log.zip" }, 4,
            { older + "0.log.zip", older + "2.log.zip", newer + "1.log.zip", newer + "2.log.zip" } },
        { "low ones first, oldest first", { "0.log.zip", "2.log.zip" }, { "1.log.zip", "2.log.zip" }, 3,
            { older + "0.log.zip", newer + "1.log.zip", newer + "2.log.zip" } },
        { "then medium", { "0.log.zip", "2.log.zip" }, { "1.log.zip", "2.log.zip" }, 1,
            { older + "0.log.zip" } },
        { "without low files medium goes first", { "0.log.zip" }, { "1.log.zip" }, 1,
            { older + "0.log.zip" } },
        { "a limit of 0 leaves nothing closed", { "0.log.zip", "2.log.zip" }, { "1.log.zip" }, 0, {} },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        fs::remove_all(root());
        for (const auto& [directory, names] : std::vector<std::pair<std::string, std::vector<std::string>>> {
                 { older, testCase.olderFiles }, { newer, testCase.newerFiles } }) {
            fs::create_directories(root() / directory);
            for (const auto& name : names)
                std::ofstream(root() / directory / name) << "gzip";
        }
        auto& controller = launch();
        announce(settings({ { "max_pending_send_file_count", testCase.limit } }));
        // The launch event puts a file in the open fragment, which pruning must leave alone.
        controller.logAppLaunched();
        controller.waitUntilIdle();

        // The outer optional tells whether the completion ran at all, the inner one whether it
        // reported an error.
        std::optional<std::optional<Error>> outcome;
        controller.pruneSessionFragmentLogFiles([&](const std::optional<Error>& error) { outcome = error; });
        controller.waitUntilIdle();
        ASSERT_TRUE(outcome);
        EXPECT_FALSE(outcome->has_value());
        auto kept = test::filesBelow(root() / "v1" / "PACKAGED");
        std::vector<std::string> expected;
        // filesBelow lists paths relative to the directory it is given, so the expected paths are
        // made relative to PACKAGED the same way.
        for (const auto& file : testCase.kept)
            expected.push_back(fs::path(file).lexically_relative("v1/PACKAGED").string());
        EXPECT_EQ(kept, expected);
        EXPECT_TRUE(fs::exists(openFragment() / "1.log")) << "the open fragment's files are no candidates";
    }
}

TEST_F(EMBAnalyticsControllerTest, WithoutAnUploadURLMaintenanceStillPrunesCleansAndSavesItsDate)
{
    Cairn::sharedSDK().setDebug(true);
    auto& controller = launch();
    controller.logAppLaunched();
    controller.waitUntilIdle();
    auto stray = root() / "v1" / "stray.txt";
    // A file the store did not write, which the cleaning step is expected to remove.
    std::ofstream(stray) << "not ours";
    auto document = settings({ { "max_pending_send_file_count", 0 } });
    // With the URL removed nothing can be uploaded, but the rest of the chain still runs.
    document->get("analytics").dictionary()->remove("url");
    announce(document);

    maintain();
    EXPECT_TRUE(logged("[Ember:Tally] Unable to transmit packaged session fragments"));
    EXPECT_TRUE(uploads().empty());
    EXPECT_TRUE(test::filesBelow(root()).empty())
        << "the closed launch fragment is pruned, the stray file cleaned";
    EXPECT_TRUE(fs::exists(openFragment()));
    // The clock has not moved, so the date saved by this maintenance equals now.
    EXPECT_EQ(EMBUserDefaults::standardUserDefaults()->objectForKey(
                  EMBAnalyticsController::kLastMaintenanceDateKey),
        Value(platform::foundation::now()));
}

TEST_F(EMBAnalyticsControllerTest, AMaintenanceThatOutlivesTheBackgroundTimeExpiresAndLeavesTheStoreWhole)
{
    auto& tasks = platform::ui::Application::shared().backgroundTasks();
    auto& controller = launch();
    announce(settings({ { "flush_on_background", true } }));
    for (int number = 0; number < 3; ++number)
        controller.logEvent(std::make_shared<EMBAnalyticsEvent>(1, kStart, "numbered",
            "event-" + std::to_string(number), platform::foundation::Dictionary::make({ { "n", number } })));

    // The app has left the foreground, and the service's answer to the upload does not come in its time.
    testing::Gate unanswered;
    auto route = testing::AnalyticsUploadStore::path("ios", "com.zorvik.Zorvik");
    // The route both fails and is held behind a gate that stays closed, so the request never gets
    // an answer within the background time.
    m_backend.failRoute("POST", route, 503);
    m_backend.holdRoute("POST", route, unanswered);
    tasks.leaveForeground();
    bool finished = false;
    controller.maintainSessionFragments([&](const std::optional<Error>&) { finished = true; });
    ASSERT_TRUE(settle([&] { return m_backend.lastRequest() && m_backend.lastRequest()->path == route; }));
    // While the app is out of the foreground, maintenance runs under a named background task.
    EXPECT_EQ(tasks.names(), std::vector<std::string> { "com.ember.analytics.maintenance" });

    // Running out the background time fires the task's expiration: a message is logged, the task
    // ends, and the maintenance's completion never runs.
    mainQueue().advance(platform::ui::BackgroundTasks::kTimeLimit);
    EXPECT_TRUE(logged("[Ember:Tally] Application terminated before finishing maintenance"));
    EXPECT_EQ(tasks.count(), 0u);
    EXPECT_FALSE(finished);
    // The process ends there, the upload unanswered.
    releaseController();
    // The gate is opened only after the controller is gone, so the late 503 cannot reach the ended
    // launch.
    unanswered.open();
    m_backend.clearHooks();
    tasks.reset();
    EXPECT_TRUE(uploads().empty());

    // The next launch finds the store whole and sends every event once.
    launch("session-2");
    announce(settings());
    maintain();
    std::vector<int> sent;
    for (const auto& upload : uploads()) {
        for (const auto& file : upload.files) {
            for (const auto& line : test::parseEventLog(file.data)) {
                if (line.key == "numbered")
                    sent.push_back(int(line.json().dictionary()->get("n").integerValue()));
            }
        }
    }
    // The events can arrive in several uploads and in any order, so they are sorted before
    // checking that each was sent exactly once.
    std::ranges::sort(sent);
    EXPECT_EQ(sent, (std::vector<int> { 0, 1, 2 }));
}

TEST_F(EMBAnalyticsControllerTest, SettingsThatArriveAsTheAppEndsHoldItUntilTheMaintenanceTheyStartHasSent)
{
    // The first launch ends before its settings come: the event it logged as it ended waits for them.
    auto& tasks = platform::ui::Application::shared().backgroundTasks();
    auto& controller = launch();
    // A high-priority event logged before any settings exist, so it waits for them.
    controller.logEvent(std::make_shared<EMBEventLogEvent>(0, kStart, "terminated"));
    controller.waitUntilIdle();
    auto document = settings({ { "flush_on_background", true } });
    auto path = CRNSettingsOnboardingManager::settingsPath();
    fs::create_directories(path.parent_path());
    // The settings file is written directly, without announce(), because the notification must
    // come from another thread while the app is ending.
    ASSERT_TRUE(platform::foundation::Files::writeText(path, platform::foundation::toJson(document)));

    // The settings run holds the app until it has announced the settings, as the platform's does.
    auto settingsRun = tasks.begin("io.cairn.settings", {});
    tasks.leaveForeground();
    std::thread network([&] {
        NotificationCenter::defaultCenter().post(
            CRNSettingsOnboardingManager::kSettingsAvailableNotification);
        tasks.end(settingsRun);
    });
    // Turns the main queue until every background task has ended, including the maintenance task
    // started by the settings, so the upload has been answered before this returns.
    tasks.runMainQueueUntilTasksEnd();
    network.join();

    // The program ends here: the upload the settings started has been answered and the store let it go, so
    // that no later launch sends it again.
    auto sent = uploads();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(keys(test::parseEventLog(sent[0].files.at(0).data)),
        (std::vector<std::string> { "metadata", "terminated" }));
    // Nothing is left in PACKAGED, so a later launch would not send this fragment again.
    EXPECT_TRUE(test::filesBelow(root() / "v1" / "PACKAGED").empty());
}
}
}
