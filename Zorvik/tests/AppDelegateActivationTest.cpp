/*
 * Tests of how AppDelegate handles activation, moves to and from the background, the idle limit
 * and the device settings record. Each test starts the app with the fixture's launch(), which puts
 * a new delegate on a reset Application. It then drives the shared Application object through its
 * transitions and moves time forward with mainQueue().advance() on the virtual clock. Analytics
 * notifications are tallied through count() tokens that must outlive the steps they measure. The
 * device settings store is reset before a read, so the values checked come from the store file and
 * not from memory.
 */
#include "Zorvik/Analytics/WayfinderConfiguration.h"
#include "Zorvik/AppDelegate.h"
#include "Zorvik/Controllers/AppController.h"
#include "Zorvik/DeviceStorage/DeviceSettingsStore.h"
#include "Zorvik/DeviceStorage/FileStore.h"
#include "Zorvik/Events/AnalyticsEvents.h"
#include "Zorvik/tests/AppDelegateFixture.h"
#include "attribution/WayfinderTracker.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/MainQueue.h"
#include "platform/outside/KDRSDKAppEvents.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "testing/StoreLock.h"
#include "testing/backend/AttributionService.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace zorvik::test {
namespace {

namespace fs = std::filesystem;
using platform::foundation::mainQueue;
using platform::ui::Application;

/// A screen of some earlier moment.
class ScreenBeforeActivation : public platform::ui::ViewController {
public:
    // The idle-limit test looks for this name through topScreen() to tell whether the stack it
    // planted survived the trip to the background.
    std::string className() const override { return "EarlierScreen"; }
};

TEST_F(AppDelegateTest, EachActivationTellsTheOutsideServicesButChoosesOnlyAfterTheBackground)
{
    // Sends the attribution tracker's traffic to the local back-end, where attributionService can
    // read back each request and statistics report.
    m_environment.set("ZORVIK_WAYFINDER_URL", m_backend.baseUrl());
    auto& tracker = attribution::WayfinderTracker::sharedTracker();
    auto attributionService = ::testing::AttributionService::of(m_backend);
    int opened = 0;
    // The counter only runs while openedToken lives, so the token is kept to the end of the test.
    auto openedToken = count(AnalyticsEvents::analyticsOpenedApp, opened);
    auto& application = Application::shared();
    ASSERT_TRUE(launch());
    // Gives the activation work queued during launch a tenth of a virtual second to run before the
    // counters are read.
    mainQueue().advance(0.1);
    // The tracker's launch request must have reached the service before requests() is read, so the
    // test waits for it here.
    tracker.waitUntilIdle();

    EXPECT_EQ(opened, 1);
    EXPECT_EQ(platform::outside::KDRSDKAppEvents::activations().size(), 1u);
    auto launches = attributionService->requests();
    ASSERT_EQ(launches.size(), 1u) << "the service read the launch with the app's key";
    EXPECT_EQ(launches.front().appId, WayfinderConfiguration::appleAppID());
    EXPECT_EQ(launches.front().field("event"), "Launched");

    // A known user is now on disk. The screen check below shows that a resign/become-active pair
    // still does not choose the screen again.
    FileStore {}.saveToFile(AppController::kUserFileName, "ann@example.com");
    mainQueue().advance(2);
    // Resigning and becoming active without entering the background is what a system alert does.
    // It counts as an activation for analytics, the Kindred events and attribution, but the screen
    // is not chosen again.
    application.resignActive();
    application.becomeActive();
    mainQueue().advance(0.1);
    EXPECT_EQ(topScreen(), "StartSignupViewController") << "a system alert is no return from the background";
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(platform::outside::KDRSDKAppEvents::activations().size(), 2u);
    tracker.waitUntilIdle();
    EXPECT_EQ(attributionService->requests().size(), 2u);

    application.enterBackground();
    tracker.waitUntilIdle();
    // Only the background move sends a statistics report. The two activations before it appear
    // only as requests.
    ASSERT_EQ(attributionService->statistics().size(), 1u) << "the move to the background is reported";
    // The return comes after no virtual time, so the screen stays and the activation count rises
    // to 3.
    application.enterForeground();
    EXPECT_EQ(topScreen(), "StartSignupViewController") << "a short absence keeps the screen";
    EXPECT_EQ(opened, 3);
}

TEST_F(AppDelegateTest, TheIdleLimitBringsBackThePinLogIn)
{
    signIn("ann@example.com");
    FileStore {}.saveToFile(AppController::kUserFileName, "ann@example.com");
    auto& application = Application::shared();
    ASSERT_TRUE(launch());
    ASSERT_EQ(topScreen(), "LoginWithPinViewController") << "a known user meets the PIN log-in first";
    // Replaces the PIN log-in stack with a single recognisable screen, so a kept stack and a
    // rebuilt one can be told apart.
    navigation()->setViewControllers({ std::make_shared<ScreenBeforeActivation>() }, false);

    application.enterBackground();
    // 659 s is one second short of the idle limit, so the planted screen must still be on top.
    mainQueue().advance(659);
    application.enterForeground();
    EXPECT_EQ(topScreen(), "EarlierScreen") << "659 s away";

    application.enterBackground();
    // An absence of exactly 660 s reaches the limit and brings the PIN log-in back.
    mainQueue().advance(660);
    application.enterForeground();
    EXPECT_EQ(topScreen(), "LoginWithPinViewController") << "660 s away";
    // The PIN log-in replaces the whole stack rather than being pushed above the planted screen.
    EXPECT_EQ(navigation()->viewControllers().size(), 1u);
}

TEST_F(AppDelegateTest, GoingToTheBackgroundRecordsTheTimeForTheNextStart)
{
    int closed = 0;
    auto closedToken = count(AnalyticsEvents::analyticsClosedApp, closed);
    auto& application = Application::shared();
    ASSERT_TRUE(launch());
    // The first launch creates the record with no background time and the notification question
    // not yet asked.
    auto settings = DeviceSettingsStore::sharedStore().fetchDeviceSettings().value;
    ASSERT_TRUE(settings.has_value()) << "the first launch makes the settings record";
    EXPECT_EQ(settings->timeAppWentToBackground(), std::nullopt);
    EXPECT_FALSE(settings->hasShownAPNSDialog());

    // Background at 30 s. The screen chooser stops on the way out and starts again on return.
    mainQueue().advance(30);
    application.enterBackground();
    EXPECT_FALSE(m_delegate->appController()->isStarted());
    EXPECT_EQ(closed, 1);
    application.enterForeground();
    EXPECT_TRUE(m_delegate->appController()->isStarted());
    mainQueue().advance(45);
    application.enterBackground();

    // Expected time of the second background: 30 s plus 45 s, so 75 s after the clock's virtual
    // start.
    auto later = platform::foundation::Clock::kVirtualStart.addingSeconds(75);
    // Drops the in-memory store, so the fetch below reads the record back from the store file.
    DeviceSettingsStore::resetSharedStore();
    settings = DeviceSettingsStore::sharedStore().fetchDeviceSettings().value;
    ASSERT_TRUE(settings.has_value());
    EXPECT_EQ(settings->timeAppWentToBackground(), later) << "the later time, saved to the store file";
    EXPECT_EQ(closed, 2);

    // A new launch must not overwrite the saved background time.
    ASSERT_TRUE(launch());
    EXPECT_EQ(
        DeviceSettingsStore::sharedStore().fetchDeviceSettings().value->timeAppWentToBackground(), later)
        << "a later launch keeps the record";
}

TEST_F(AppDelegateTest, ASettingsStoreAnotherProgramHoldsIsNeitherMovedAsideNorDoubled)
{
    auto& application = Application::shared();
    ASSERT_TRUE(launch());
    mainQueue().advance(30);
    application.enterBackground();
    // The time of this background move is the one expected to survive the locked phase.
    auto left = platform::foundation::Clock::kVirtualStart.addingSeconds(30);
    DeviceSettingsStore::resetSharedStore();
    // Cleared so that the emptiness check below sees only lines written while the store was
    // locked.
    m_logLines.clear();

    {
        ::testing::StoreLock otherProgram(documents() / DeviceSettingsStore::kFileName);
        ASSERT_TRUE(otherProgram.isHeld());
        // With the lock held, launch, background at 60 s and the notification answer all fail to
        // write.
        ASSERT_TRUE(launch()) << "a launch while another program holds the store";
        mainQueue().advance(30);
        application.enterBackground();
        Application::shared().registerUserNotificationSettings(
            { platform::ui::UserNotificationSettings::None });
        // Lets the notification-settings answer be handled while the lock is still held, so its
        // write also fails.
        mainQueue().runUntilIdle();
    }

    // Any file name containing ".corrupt-" would mean the unreadable store had been moved aside.
    for (const auto& entry : fs::directory_iterator(documents()))
        EXPECT_EQ(entry.path().filename().string().find(".corrupt-"), std::string::npos) << entry.path();
    EXPECT_FALSE(m_logLines.empty()) << "the failed reads are logged";
    auto records = DeviceSettingsStore::sharedStore().context()->count(
        platform::store::FetchRequest { DeviceSettings::kEntityName });
    EXPECT_EQ(records.value, 1u) << "no second record was made while the store could not be read";
    auto settings = DeviceSettingsStore::sharedStore().fetchDeviceSettings().value;
    ASSERT_TRUE(settings.has_value());
    // Still 30 s, because the write from the 60 s background was lost while the store was locked.
    EXPECT_EQ(settings->timeAppWentToBackground(), left);
    EXPECT_FALSE(settings->hasShownAPNSDialog());

    // The clock has not moved since the locked background, so the write now succeeds with the same
    // 60 s.
    application.enterForeground();
    application.enterBackground();
    EXPECT_EQ(DeviceSettingsStore::sharedStore().fetchDeviceSettings().value->timeAppWentToBackground(),
        platform::foundation::Clock::kVirtualStart.addingSeconds(60))
        << "once the store is free the handlers write to it again";
}

TEST_F(AppDelegateTest, AnsweringTheNotificationQuestionIsRecordedWhateverTheAnswer)
{
    ASSERT_TRUE(launch());
    // The answer None still marks the question as asked; the store is reset below so the flag is
    // read from the file.
    Application::shared().registerUserNotificationSettings({ platform::ui::UserNotificationSettings::None });
    mainQueue().runUntilIdle();

    DeviceSettingsStore::resetSharedStore();
    EXPECT_TRUE(DeviceSettingsStore::sharedStore().fetchDeviceSettings().value->hasShownAPNSDialog());
}

}
}
