/*
 * Drives the shared Application singleton through its life cycle, local notifications, permission
 * answers, URLs, applicationMain and background tasks. A delegate records each callback as a
 * string, so each test compares the exact order of calls. Time and queued work move only when a
 * test calls advance or runUntilIdle on the main queue, which fixes when notifications fire and
 * task limits run out. The singleton is reset in SetUp and TearDown because its state would
 * otherwise carry from one test to the next.
 */
#include "platform/ui/Application.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/NotificationCenter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace platform::ui {
namespace {

using ::testing::ElementsAre;

/// Writes every call into a list.
class RecordingAppDelegate : public ApplicationDelegate {
public:
    // Terminating through the main queue, not directly, lets launch finish first, which is why
    // didBecomeActive comes before willTerminate in the applicationMain test.
    bool didFinishLaunching(Application&, const foundation::DictionaryRef&) override
    {
        calls.push_back("didFinishLaunching");
        if (terminateOnLaunch)
            foundation::mainQueue().async([] { Application::shared().terminate(); });
        return true;
    }
    void didBecomeActive(Application&) override { calls.push_back("didBecomeActive"); }
    void willResignActive(Application&) override { calls.push_back("willResignActive"); }
    void didEnterBackground(Application&) override { calls.push_back("didEnterBackground"); }
    void willEnterForeground(Application&) override { calls.push_back("willEnterForeground"); }
    void willTerminate(Application&) override { calls.push_back("willTerminate"); }
    bool openURL(Application&, const std::string& url, const std::optional<std::string>& source,
        const foundation::Value&) override
    {
        calls.push_back("openURL " + url + " from " + source.value_or("nobody"));
        return url.rfind("zorvik:", 0) == 0;
    }
    void didRegisterUserNotificationSettings(Application&, const UserNotificationSettings& settings) override
    {
        // The types mask is written as a number, so asking for All records "settings 7".
        calls.push_back("settings " + std::to_string(settings.types));
    }
    void didReceiveLocalNotification(Application&, const LocalNotification& notification) override
    {
        calls.push_back("received " + notification.alertBody);
    }

    std::vector<std::string> calls;
    bool terminateOnLaunch { false };
};

/// The delegate the registered "TestAppDelegate" class made last.
std::shared_ptr<RecordingAppDelegate>& lastMadeDelegate()
{
    // A static lets the capture-free factory lambda hand the delegate it made back to the test.
    static std::shared_ptr<RecordingAppDelegate> made;
    return made;
}

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reset before installing the delegate so nothing from an earlier test reaches it.
        application.reset();
        application.setDelegate(delegate);
    }
    void TearDown() override { application.reset(); }

    // The invoice ID in userInfo is what the cancelling test matches on; the fire date is
    // inSeconds from the current clock.
    static LocalNotification reminder(std::int64_t invoiceID, double inSeconds, std::string body)
    {
        auto info = foundation::Dictionary::make();
        info->set("invoiceID", foundation::Value(invoiceID));
        return { foundation::now().addingSeconds(inSeconds), "Europe/London", std::move(body), info };
    }

    Application& application { Application::shared() };
    std::shared_ptr<RecordingAppDelegate> delegate { std::make_shared<RecordingAppDelegate>() };
};

TEST_F(ApplicationTest, LifeCycleReachesTheDelegateAndTheNotificationCentreInOrder)
{
    std::vector<std::string> posted;
    std::vector<foundation::ObserverToken> tokens;
    // Only these two notifications are observed, with the application as sender; the tokens are
    // kept for the length of the test.
    for (auto* name :
        { Application::didEnterBackgroundNotification, Application::willEnterForegroundNotification }) {
        tokens.push_back(foundation::NotificationCenter::defaultCenter().addObserver(
            name, &application, [&](const foundation::Notification& note) { posted.push_back(note.name); }));
    }

    EXPECT_TRUE(application.launch());
    EXPECT_EQ(application.applicationState(), ApplicationState::Active);
    // Each move records its own callback. Entering the background from Active records
    // willResignActive before didEnterBackground, and returning records willEnterForeground before
    // didBecomeActive.
    application.resignActive();
    application.becomeActive();
    application.enterBackground();
    EXPECT_EQ(application.applicationState(), ApplicationState::Background);
    // Entering the background while already there adds nothing to either list.
    application.enterBackground();
    application.enterForeground();
    EXPECT_THAT(delegate->calls,
        ElementsAre("didFinishLaunching", "didBecomeActive", "willResignActive", "didBecomeActive",
            "willResignActive", "didEnterBackground", "willEnterForeground", "didBecomeActive"));
    EXPECT_THAT(posted,
        ElementsAre(
            Application::didEnterBackgroundNotification, Application::willEnterForegroundNotification));
    // A second launch of the same application is refused.
    EXPECT_THROW(application.launch(), std::logic_error);
}

TEST_F(ApplicationTest, LocalNotificationsAreScheduledListedAndCancelledByTheirUserInformation)
{
    application.scheduleLocalNotification(reminder(7, 3600, "first for 7"));
    application.scheduleLocalNotification(reminder(8, 3600, "for 8"));
    application.scheduleLocalNotification(reminder(7, 7200, "second for 7"));
    auto scheduled = application.scheduledLocalNotifications();
    ASSERT_EQ(scheduled.size(), 3U);

    // scheduled is the vector returned earlier, so cancelling does not change the list being
    // walked. The integer ID 7 is compared through its string form "7".
    for (auto& notification : scheduled) {
        if (notification.userInfo->get("invoiceID").stringValue() == "7")
            application.cancelLocalNotification(notification);
    }
    scheduled = application.scheduledLocalNotifications();
    ASSERT_EQ(scheduled.size(), 1U);
    EXPECT_EQ(scheduled[0].alertBody, "for 8");

    // The badge number is independent of the notifications, and cancelAllLocalNotifications clears
    // what remains.
    application.setApplicationIconBadgeNumber(3);
    EXPECT_EQ(application.applicationIconBadgeNumber(), 3);
    application.cancelAllLocalNotifications();
    EXPECT_TRUE(application.scheduledLocalNotifications().empty());
}

TEST_F(ApplicationTest, NotificationThatFiresWhileActiveReachesTheDelegate)
{
    application.launch();
    application.scheduleLocalNotification(reminder(1, 60, "while active"));
    application.scheduleLocalNotification(reminder(2, 120, "while away"));
    // At 59 seconds nothing has fired; one more second reaches the first notification's fire date
    // while the app is active.
    foundation::mainQueue().advance(59);
    EXPECT_THAT(delegate->calls, ElementsAre("didFinishLaunching", "didBecomeActive"));
    foundation::mainQueue().advance(1);
    application.enterBackground();
    // The second notification falls due while the app is in the background: it is not passed to
    // the delegate, yet the final check shows it is no longer scheduled.
    foundation::mainQueue().advance(60);
    application.enterForeground();
    EXPECT_THAT(delegate->calls,
        ElementsAre("didFinishLaunching", "didBecomeActive", "received while active", "willResignActive",
            "didEnterBackground", "willEnterForeground", "didBecomeActive"));
    EXPECT_TRUE(application.scheduledLocalNotifications().empty());
}

TEST_F(ApplicationTest, PermissionAnswerAndURLsReachTheDelegate)
{
    application.launch();
    application.registerUserNotificationSettings({ UserNotificationSettings::All });
    // The settings answer arrives through the queue, so it must be run before the delegate sees
    // it.
    foundation::mainQueue().runUntilIdle();
    EXPECT_EQ(delegate->calls.back(), "settings 7");
    EXPECT_EQ(application.currentUserNotificationSettings().types, unsigned(UserNotificationSettings::All));

    // Outgoing URLs that parse are accepted and recorded; "not a url" is refused and left out of
    // openedURLs.
    EXPECT_TRUE(application.openURL("http://127.0.0.1/terms"));
    EXPECT_FALSE(application.openURL("not a url"));
    EXPECT_THAT(application.openedURLs(), ElementsAre("http://127.0.0.1/terms"));

    // Incoming URLs go to the delegate; without a source the record reads "from nobody".
    EXPECT_TRUE(application.handleOpenURL("zorvik://invoice/1", std::string("com.example.mail")));
    EXPECT_FALSE(application.handleOpenURL("other://x"));
    EXPECT_EQ(delegate->calls.back(), "openURL other://x from nobody");
}

TEST_F(ApplicationTest, ApplicationMainBuildsTheNamedDelegateAndRunsUntilTerminated)
{
    application.reset();
    // The delegate class registry persists between tests, so the class is registered only once per
    // run, and a second registration under the same name throws.
    if (!Application::hasDelegateClass("TestAppDelegate")) {
        Application::registerDelegateClass("TestAppDelegate", [] {
            lastMadeDelegate() = std::make_shared<RecordingAppDelegate>();
            lastMadeDelegate()->terminateOnLaunch = true;
            return lastMadeDelegate();
        });
    }
    EXPECT_THROW(
        Application::registerDelegateClass("TestAppDelegate", [] { return nullptr; }), std::invalid_argument);

    char name[] = "zorvik";
    char* argv[] = { name, nullptr };
    // applicationMain returns 0 after the delegate terminates the app, and 1 when no class has the
    // given name.
    EXPECT_EQ(applicationMain(1, argv, "TestAppDelegate"), 0);
    auto made = lastMadeDelegate();
    ASSERT_TRUE(made);
    EXPECT_THAT(made->calls, ElementsAre("didFinishLaunching", "didBecomeActive", "willTerminate"));
    EXPECT_EQ(applicationMain(1, argv, "NoSuchDelegate"), 1);
}

TEST_F(ApplicationTest, BackgroundTasksGetTheirTimeOnceTheAppLeavesTheForegroundAndExpireAtTheLimit)
{
    auto& queue = foundation::mainQueue();
    application.launch();
    std::vector<std::string> expired;
    auto upload = application.beginBackgroundTask("upload", [&] { expired.push_back("upload"); });
    auto quick = application.beginBackgroundTask("quick", [&] { expired.push_back("quick"); });
    ASSERT_NE(upload, Application::kInvalidBackgroundTask);
    ASSERT_NE(quick, upload);
    // In the foreground time is unlimited, so even 600 seconds expire nothing.
    EXPECT_EQ(application.backgroundTimeRemaining(), BackgroundTasks::kUnlimited);
    queue.advance(600);
    EXPECT_TRUE(expired.empty()) << "no limit while in the foreground";

    application.enterBackground();
    // Ending the same task twice is harmless.
    application.endBackgroundTask(quick);
    application.endBackgroundTask(quick);
    // The limit counts from entering the background: 179 seconds leave 1, and the next second
    // expires the upload task.
    queue.advance(179);
    EXPECT_DOUBLE_EQ(application.backgroundTimeRemaining(), 1);
    EXPECT_TRUE(expired.empty());
    queue.advance(1);
    EXPECT_THAT(expired, ElementsAre("upload"));
    EXPECT_EQ(application.backgroundTasks().count(), 0u) << "an expired task is taken from the app";
    EXPECT_EQ(application.backgroundTimeRemaining(), 0);
    // Once the time has run out, a new task is refused until the app returns to the foreground.
    EXPECT_EQ(application.beginBackgroundTask("late", {}), Application::kInvalidBackgroundTask);

    // Back in the foreground the time is the app's again; a return counts the limit afresh.
    application.enterForeground();
    auto again = application.beginBackgroundTask("again", [&] { expired.push_back("again"); });
    ASSERT_NE(again, Application::kInvalidBackgroundTask);
    application.enterBackground();
    // Returning to the foreground and leaving again restarts the count, so 100 + 179 seconds
    // expire nothing, and ending the task before the limit means its handler is never called.
    queue.advance(100);
    application.enterForeground();
    application.enterBackground();
    queue.advance(179);
    EXPECT_THAT(expired, ElementsAre("upload"));
    application.endBackgroundTask(again);
    queue.advance(60);
    EXPECT_THAT(expired, ElementsAre("upload"));
}

TEST_F(ApplicationTest, ApplicationMainReturnsOnlyOnceTheBackgroundTasksHaveEnded)
{
    // The delegate ends the app at launch with one task running, which ends a few turns of the queue later.
    class EndingDelegate : public RecordingAppDelegate {
    public:
        void willTerminate(Application& application) override
        {
            RecordingAppDelegate::willTerminate(application);
            auto task = application.beginBackgroundTask("finishing", {});
            // The nested async puts the end two turns of the queue away, so applicationMain must
            // keep running the queue past a single turn before it returns.
            foundation::mainQueue().async([&application, task] {
                foundation::mainQueue().async([&application, task] { application.endBackgroundTask(task); });
            });
        }
    };
    application.reset();
    auto ending = std::make_shared<EndingDelegate>();
    ending->terminateOnLaunch = true;
    char name[] = "zorvik";
    char* argv[] = { name, nullptr };
    EXPECT_EQ(applicationMain(1, argv, [ending] { return ending; }), 0);
    EXPECT_EQ(application.backgroundTasks().count(), 0u);
    EXPECT_EQ(foundation::mainQueue().pendingCount(), 0u);
}
}
}
