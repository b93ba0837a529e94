/*
 * Tests the crash reporting controller's start through the shared fixture. Each test arranges
 * folders, settings or the bundle's Info.plist, calls launch(), and then reads the file manager's
 * folders, the internal keys, the delegate's records, the stored uploads and the log. Covered are
 * a fresh launch's report and launch marker, keys that follow app state, and the check of
 * installed handlers two seconds after start. Also covered are reports left by earlier launches in
 * active and processing, damaged metadata, the legacy layout, and the cases where crash reporting
 * does not start.
 */
#include "kit/crash/EMBCrashReportingController.h"

#include "kit/core/CRNSettingsOnboardingManager.h"
#include "kit/core/Cairn.h"
#include "kit/crash/EMBInternalReport.h"
#include "kit/crash/capture/EMBContext.h"
#include "kit/crash/capture/tests/CaptureChild.h"
#include "kit/crash/tests/CrashReportingControllerFixture.h"
#include "kit/crash/tests/ReportsFixture.h"

#include "platform/foundation/Files.h"
#include "platform/foundation/MainQueue.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>

namespace kit::testing {
namespace {

namespace fs = std::filesystem;
using platform::foundation::mainQueue;

TEST_F(EMBCrashReportingControllerTest,
    AFreshLaunchSetsUpItsReportAndDropsTheLaunchMarkerAtTheMainQueuesFirstTurn)
{
    ASSERT_TRUE(launch());
    auto report = m_controller->currentReport();
    ASSERT_NE(report, nullptr);
    // The report is named by the shared SDK's execution identifier, and its folder is the only one
    // in active.
    auto identifier = Cairn::sharedSDK().executionIdentifier();
    EXPECT_EQ(report->identifier(), identifier);
    EXPECT_EQ(entries(m_files->activePath()), std::vector<std::string> { identifier });
    // Before the main queue has turned, capture is set up, metadata and marker are on disk, and
    // only the start time key exists.
    EXPECT_TRUE(waitForCaptureSetUp());
    EXPECT_TRUE(fs::exists(report->metadataPath()));
    EXPECT_TRUE(fs::exists(m_controller->launchMarkerPath()));
    EXPECT_FALSE(m_controller->lastLaunchFailed());
    auto keys = internalKeys();
    EXPECT_TRUE(keys.contains("com.ember.kit-start-time"));
    EXPECT_FALSE(keys.contains("com.ember.first-run-loop-time"));

    // Running the main queue to idle gives it its first turn, which removes the marker and writes
    // the first-run-loop time.
    mainQueue().runUntilIdle();
    EXPECT_FALSE(fs::exists(m_controller->launchMarkerPath()));
    keys = internalKeys();
    EXPECT_TRUE(keys.contains("com.ember.first-run-loop-time"));
    // Both times are stored as strings and compared as numbers.
    EXPECT_GE(std::stod(keys["com.ember.first-run-loop-time"]), std::stod(keys["com.ember.kit-start-time"]));
}

TEST_F(EMBCrashReportingControllerTest, TheReportFollowsTheBackgroundAndBothOrientations)
{
    ASSERT_TRUE(launch());
    auto keys = internalKeys();
    EXPECT_EQ(keys["com.ember.in-background"], "0");
    // Right after launch the device and interface orientation keys both hold "1"; after
    // LandscapeLeft on the device and LandscapeRight on the status bar both hold "3".
    EXPECT_EQ(keys["com.ember.device-orientation"], "1");
    EXPECT_EQ(keys["com.ember.ui-orientation"], "1");

    auto& application = platform::ui::Application::shared();
    // Each change shows in the keys straight after the call, with no queue draining in between.
    application.enterBackground();
    platform::ui::Device::current().setOrientation(platform::ui::DeviceOrientation::LandscapeLeft);
    application.setStatusBarOrientation(platform::ui::InterfaceOrientation::LandscapeRight);
    keys = internalKeys();
    EXPECT_EQ(keys["com.ember.in-background"], "1");
    EXPECT_EQ(keys["com.ember.device-orientation"], "3");
    EXPECT_EQ(keys["com.ember.ui-orientation"], "3");

    application.enterForeground();
    EXPECT_EQ(internalKeys()["com.ember.in-background"], "0");
}

TEST_F(EMBCrashReportingControllerTest, HandlersAreCheckedTwoSecondsAfterStart)
{
    ASSERT_TRUE(launch());
    // Replacing the terminate handler that capture installed, and keeping it to put back, gives
    // the check a handler that is not capture's own.
    auto captureHandler = std::set_terminate([] { std::abort(); });
    // The check is due two seconds after start: 1.9 seconds logs no warning and the next 0.1 does.
    mainQueue().advance(1.9);
    EXPECT_FALSE(logged("Warning: std::get_terminate is"));
    mainQueue().advance(0.1);
    EXPECT_TRUE(logged("Warning: std::get_terminate is"));
    // Restoring the kept handler leaves later tests with the handler capture installed.
    std::set_terminate(captureHandler);
}

TEST_F(EMBCrashReportingControllerTest, AnEarlierReportIsOfferedToTheDelegateAndSentOrDeleted)
{
    // The same earlier report is added before each launch, answered once with Send and once with
    // Delete.
    for (auto answer : { ControllerDelegate::Answer::Send, ControllerDelegate::Answer::Delete }) {
        bool send = answer == ControllerDelegate::Answer::Send;
        SCOPED_TRACE(send ? "send" : "delete");
        auto before = stored().size();
        m_delegate->answer = answer;
        m_delegate->offered.clear();
        addEarlierReport();
        ASSERT_TRUE(launch());
        EXPECT_EQ(m_delegate->offered, std::vector<std::string> { kCrashedReportIdentifier });
        if (send) {
            ASSERT_TRUE(
                settle([&] { return stored().size() > before && entries(m_files->preparedPath()).empty(); }));
            // The stored report keeps the earlier report's identifier, the app's bundle identifier
            // and its signal record.
            EXPECT_EQ(stored().back().reportId, kCrashedReportIdentifier);
            EXPECT_EQ(stored().back().app, "com.zorvik.Zorvik");
            EXPECT_NE(stored().back().file("signal.embrecord"), nullptr);
        }
        m_controller->waitUntilIdle();
        EXPECT_EQ(stored().size(), before + (send ? 1 : 0));
        // Sent or deleted, the earlier report leaves both active and processing, so only this
        // launch's folder remains.
        EXPECT_EQ(entries(m_files->activePath()),
            std::vector<std::string> { Cairn::sharedSDK().executionIdentifier() });
        EXPECT_EQ(entries(m_files->processingPath()), kNoEntries);
        endLaunch();
    }
}

TEST_F(EMBCrashReportingControllerTest, AnEarlierReportWithNothingToSendIsDeletedUnseen)
{
    // A report folder holding only a copy of the metadata and no other record.
    auto path = fs::path(m_files->activePath()) / "3b9d0c6e1f2a4b5c8d7e6f5a4b3c2d1e";
    fs::create_directories(path);
    fs::copy(crashedReport() / "metadata.embrecord", path);
    ASSERT_TRUE(launch());
    m_controller->waitUntilIdle();
    // It is removed without being passed to the delegate as detected or offered.
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(m_delegate->detected.empty());
    EXPECT_TRUE(m_delegate->offered.empty());
}

TEST_F(EMBCrashReportingControllerTest, DamagedMetadataIsTakenUpUnderTheDirectorysName)
{
    const std::string withRecords = "5f0c9a8b7e6d4c3b2a1f0e9d8c7b6a50";
    const std::string without = "5f0c9a8b7e6d4c3b2a1f0e9d8c7b6a51";
    // withRecords keeps the records addEarlierReport copied but gets truncated metadata; without
    // gets unparsable metadata and nothing else.
    auto damaged = addEarlierReport(withRecords);
    std::ofstream(damaged / "metadata.embrecord", std::ios::trunc) << "{\"identity\": {\"session_\n";
    fs::create_directories(fs::path(m_files->activePath()) / without);
    std::ofstream(fs::path(m_files->activePath()) / without / "metadata.embrecord") << "not a record\n";

    ASSERT_TRUE(launch());
    // Only the folder with records is offered; the one holding only unreadable metadata is not.
    EXPECT_EQ(m_delegate->offered, std::vector<std::string> { withRecords });
    ASSERT_TRUE(settle([&] { return !stored().empty() && entries(m_files->preparedPath()).empty(); }));
    EXPECT_EQ(stored()[0].reportId, withRecords);
    // With its metadata unreadable the report goes out under its folder's name and without an API
    // key.
    EXPECT_EQ(stored()[0].apiKey, std::nullopt);
    EXPECT_NE(stored()[0].file("signal.embrecord"), nullptr);
    m_controller->waitUntilIdle();
    EXPECT_EQ(entries(m_files->activePath()),
        std::vector<std::string> { m_controller->currentReport()->identifier() });
    EXPECT_TRUE(logged("Unable to read the metadata of report " + withRecords));
}

TEST_F(EMBCrashReportingControllerTest, ReportingSwitchedOffBySettingsEmptiesEveryDirectoryAndInstallsNothing)
{
    // One record or package is left in each of the four folders before collect_reports is turned
    // off.
    for (const auto& directory : { m_files->activePath() + "/4e5f", m_files->processingPath() + "/6a7b",
             m_files->pendingPath() + "/8c9d" }) {
        fs::create_directories(directory);
        std::ofstream(directory + "/signal.embrecord") << "{}\n";
    }
    std::ofstream(m_files->preparedPath() + "/0a1b2c.multipartmime") << "--0a1b2c--\r\n";
    m_delegate->settings = withFeature(m_delegate->settings, "collect_reports", false);

    // launch() answers false, every folder is emptied, the capture context is never initialized
    // and there is no current report.
    EXPECT_FALSE(launch());
    EXPECT_TRUE(logged("[Ember:Crash] Reporting is disabled"));
    for (const auto& directory :
        { m_files->activePath(), m_files->processingPath(), m_files->pendingPath(), m_files->preparedPath() })
        EXPECT_EQ(entries(directory), kNoEntries) << directory;
    EXPECT_FALSE(EMBContextIsInitialized());
    EXPECT_EQ(m_controller->currentReport(), nullptr);
}

TEST_F(EMBCrashReportingControllerTest, TheSettingsTheKitPlatformSavedRuleAndADamagedFileGivesTheDefaults)
{
    // With platformSettings set, the delegate uses the settings file the kit platform saved at
    // settingsPath.
    m_delegate->platformSettings = true;
    auto file = CRNSettingsOnboardingManager::settingsPath();
    fs::create_directories(file.parent_path());
    struct Case {
        const char* saved;
        bool started;
    };
    // A saved file that turns collect_reports off stops the start; a truncated one cannot be read,
    // so the defaults apply, reporting starts and the load error is logged.
    for (auto [saved, started] : { Case { R"({"features": {"collect_reports": false}})", false },
             Case { R"({"features": {"collect_rep)", true } }) {
        SCOPED_TRACE(saved);
        std::ofstream(file, std::ios::trunc) << saved;
        EXPECT_EQ(launch(), started);
        // Capture is set up exactly when the launch started.
        EXPECT_EQ(waitForCaptureSetUp(), started);
        endLaunch();
    }
    EXPECT_TRUE(logged("[Cairn] Could not load settings with error"));
}

TEST_F(EMBCrashReportingControllerTest, AnAppWithoutABundleIdentifierStartsNothing)
{
    // An Info.plist with a bundle name but no bundle identifier: the launch fails and capture is
    // never initialized.
    std::ofstream(m_bundle.path() / "Info.plist", std::ios::trunc)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>CFBundleName</key><string>Zorvik</string></dict></plist>\n";
    EXPECT_FALSE(launch());
    EXPECT_TRUE(logged("[Ember] An application must have a valid bundle idenifier in its Info.plist"));
    EXPECT_FALSE(EMBContextIsInitialized());
}

TEST_F(EMBCrashReportingControllerTest, TheReportFoldersAreTheHomesOwnOrNone)
{
    // A file where the active folder belongs is kept aside and the folder made.
    fs::create_directories(fs::path(m_files->activePath()).parent_path());
    // A regular file stands where the active folder should be.
    std::ofstream(m_files->activePath()) << "not a folder";
    ASSERT_TRUE(launch());
    EXPECT_TRUE(fs::is_directory(m_files->activePath()));
    EXPECT_TRUE(logged(m_files->activePath() + " is not a folder: moved it to active.corrupt-"));
    endLaunch();

    // A home without a usable Caches folder has no crash reporting, rather than a folder shared with others.
    ::testing::TemporaryDirectory temporary;
    // TMPDIR points at an empty temporary folder, so the test can see that nothing falls back to
    // it.
    m_environment.set("TMPDIR", temporary.path().string());
    // A regular file named blocked makes every path under it unusable as a home.
    std::ofstream(m_home.path() / "blocked") << "";
    platform::foundation::Files::setHomeDirectory(m_home.path() / "blocked" / "home");
    // A new file manager is made after the home changes, so the launch uses one made for the
    // blocked home.
    m_files = std::make_shared<EMBFileManager>();
    EXPECT_FALSE(launch());
    EXPECT_TRUE(logged("[Ember:Crash] No usable Caches folder: crash reporting is off for this launch"));
    EXPECT_TRUE(fs::is_empty(temporary.path())) << "nothing in the system's temporary folder";
}

TEST_F(EMBCrashReportingControllerTest, TheLegacyLayoutGoesFirstAndThisLaunchsDirectoryStays)
{
    auto root = fs::path(m_files->rootPath());
    addEarlierReport();
    fs::create_directories(root / "analytics");
    std::ofstream(root / "analytics" / "events.log") << "event\n";
    // A legacy analytics folder and sendable file sit at the root beside the earlier report.
    std::ofstream(root / "sendable") << "";

    ASSERT_TRUE(launch());
    EXPECT_TRUE(logged("[Ember:FileManager] Removed legacy structure at " + root.string()));
    EXPECT_FALSE(fs::exists(root / "sendable"));
    EXPECT_FALSE(fs::exists(root / "analytics"));
    // The earlier report goes with the legacy structure and is never offered, while the folder and
    // marker made for this launch remain.
    EXPECT_TRUE(m_delegate->offered.empty());
    m_controller->waitUntilIdle();
    auto report = m_controller->currentReport();
    EXPECT_EQ(entries(m_files->activePath()), std::vector<std::string> { report->identifier() });
    EXPECT_TRUE(fs::exists(report->metadataPath()));
    EXPECT_TRUE(fs::exists(m_controller->launchMarkerPath()));
}

TEST_F(EMBCrashReportingControllerTest, AReportLeftInProcessingIsPackagedAndSentWithoutBeingOffered)
{
    // A full copy of a crashed report placed in processing instead of active.
    auto path = fs::path(m_files->processingPath()) / kCrashedReportIdentifier;
    fs::create_directories(path.parent_path());
    fs::copy(crashedReport(), path, fs::copy_options::recursive);
    ASSERT_TRUE(launch());
    ASSERT_TRUE(settle([&] { return !stored().empty() && entries(m_files->preparedPath()).empty(); }));
    EXPECT_EQ(stored()[0].reportId, kCrashedReportIdentifier);
    // It is sent without being offered, and processing is empty afterwards.
    EXPECT_TRUE(m_delegate->offered.empty());
    m_controller->waitUntilIdle();
    EXPECT_EQ(entries(m_files->processingPath()), kNoEntries);
}

}
}
