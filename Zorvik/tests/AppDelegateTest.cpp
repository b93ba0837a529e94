/*
 * Tests of the launch sequence of AppDelegate. They check the order of its steps, its start of the
 * kit platform and registration with the local back-end, the window's background picture for each
 * screen size, the copying of template resources into Documents, and the passing of URL opening to
 * KDRSDKApplicationDelegate. The order test records a LaunchState snapshot at each call the SDK
 * delegate records and again when a registered probe kit is started. It then compares these
 * snapshots to the expected progress. Each launch() is a fresh delegate on a reset application, so
 * tests can launch several times and compare what each launch logged.
 */
#include "Zorvik/AppDelegate.h"
#include "Zorvik/Analytics/WayfinderConfiguration.h"
#include "Zorvik/Controllers/AnalyticsListener.h"
#include "Zorvik/DeviceStorage/DeviceSettingsStore.h"
#include "Zorvik/ViewControllers/NoHistoryNavigationController.h"
#include "Zorvik/ViewControllers/Transitions/NavigationControllerAnimationDelegate.h"
#include "Zorvik/tests/AppDelegateFixture.h"
#include "ZorvikAPI/repositories/RESTRepositories/RESTRepository.h"
#include "ZorvikAPI/repositories/Repositories.h"
#include "attribution/WayfinderTracker.h"
#include "kit/core/CRNKitRegistry.h"
#include "kit/core/CRNSettingsOnboardingManager.h"
#include "kit/core/Cairn.h"
#include "kit/crash/Ember.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/outside/KDRSDKApplicationDelegate.h"
#include "platform/outside/Pulse.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace zorvik::test {
namespace {

namespace fs = std::filesystem;
using platform::foundation::Files;
using platform::foundation::mainQueue;
using platform::outside::KDRSDKApplicationDelegate;
using platform::ui::Application;

/// A kit that tells `started` when the platform starts it.
class ProbeKit : public kit::Kit {
public:
    explicit ProbeKit(std::function<void()> started)
        : m_started(std::move(started))
    {
    }
    // The fixture unregisters the class named "Signet" in resetOutsideServices, so the probe's
    // registration does not carry into the next test.
    std::string kitName() const override { return "Signet"; }
    std::string bundleIdentifier() const override { return "test.probe"; }
    std::string kitDisplayVersion() const override { return "1.0"; }
    // The kit platform calls initializeIfNeeded when it starts the kit, so the callback marks the
    // moment kits are started.
    void initializeIfNeeded() override { m_started(); }

private:
    std::function<void()> m_started;
};

/// What had happened at one moment of the launch.
struct LaunchState {
    // True only when the authentication mechanism, the freelancers repository and Companies House
    // are all set.
    bool apiWired { false };
    // Needs a key window with a root view controller, not just a window object.
    bool windowShown { false };
    bool screenChooserMade { false };
    bool socialSDKTold { false };
    bool attributionConfigured { false };
    bool settingsExist { false };
    bool kitPlatformAsked { false };
    // Tracked through the presence of template.html in Documents.
    bool templatesCopied { false };

    // The defaulted comparison checks every flag, so one EXPECT_EQ covers a whole snapshot.
    bool operator==(const LaunchState&) const = default;
};

// GoogleTest finds this overload by argument-dependent lookup, so a failed snapshot comparison
// prints named flags instead of raw bytes.
void PrintTo(const LaunchState& s, std::ostream* out)
{
    *out << "api " << s.apiWired << ", window " << s.windowShown << ", chooser " << s.screenChooserMade
         << ", social " << s.socialSDKTold << ", attribution " << s.attributionConfigured << ", settings "
         << s.settingsExist << ", kits " << s.kitPlatformAsked << ", templates " << s.templatesCopied;
}

TEST_F(AppDelegateTest, LaunchRunsItsStepsInOrderAndAlwaysSucceeds)
{
    auto& sdk = KDRSDKApplicationDelegate::sharedInstance();
    // The SDK answers no to the launch, and launch() must still report success.
    sdk.setLaunchAnswer(false);
    // Reads every fact at the moment of the call. m_delegate is already set when the callbacks
    // fire, because launch() assigns it before application.launch().
    auto now = [&]() {
        LaunchState state;
        auto& repositories = api::Repositories::sharedInstance();
        state.apiWired = repositories.authenticationMechanism() && repositories.freelancersRepository()
            && repositories.companiesHouse();
        auto window = m_delegate->window();
        state.windowShown = window && window->isKeyWindow()
            && platform::ui::ViewController::rootViewController(*window) != nullptr;
        state.screenChooserMade = m_delegate->appController() != nullptr;
        state.socialSDKTold = !sdk.calls().empty();
        state.attributionConfigured = attribution::WayfinderTracker::sharedTracker().wayfinderDevKey()
            == WayfinderConfiguration::devKey();
        state.settingsExist = DeviceSettingsStore::sharedStore().fetchDeviceSettings().value.has_value();
        state.kitPlatformAsked = kit::Ember::sharedInstance()->isEmberStarted();
        state.templatesCopied = fs::exists(documents() / "template.html");
        return state;
    };
    std::vector<LaunchState> seen;
    // Every call the SDK records adds a snapshot. During launch only DidFinishLaunching is made,
    // so that snapshot comes first.
    sdk.setCallObserver([&](const platform::outside::KDRSDKCall&) { seen.push_back(now()); });
    // The platform adds a registered "Signet" after the app's kits and starts it last.
    kit::CRNKitRegistry::shared().registerClass(
        kit::CRNKitClass::kitClass(std::make_shared<ProbeKit>([&] { seen.push_back(now()); })));

    EXPECT_TRUE(launch()) << "launch succeeds although the Kindred SDK answers no";

    ASSERT_EQ(seen.size(), 2u) << "the Kindred SDK and the kit platform each hear of the launch once";
    // At the SDK call, the API, window and screen chooser are ready and the call is already
    // recorded. Attribution, settings, kits and templates are not yet done.
    EXPECT_EQ(seen[0], (LaunchState { true, true, true, true, false, false, false, false }));
    // By the time the kit starts, attribution and the settings record are done too. Templates are
    // copied only after this, as the check on now() after launch shows.
    EXPECT_EQ(seen[1], (LaunchState { true, true, true, true, true, true, true, false }));
    EXPECT_EQ(now(), (LaunchState { true, true, true, true, true, true, true, true }));
    auto analytics = AnalyticsListener::sharedAnalyticsManager()->pulse()->records();
    ASSERT_FALSE(analytics.empty());
    EXPECT_EQ(analytics.back().event, "Opened App") << "the analytics listener heard the first activation";
    EXPECT_EQ(sdk.calls().front().kind, platform::outside::KDRSDKCall::Kind::DidFinishLaunching);
    EXPECT_EQ(sdk.calls().front().launchOptions, nullptr);
    std::vector<std::string> kits;
    for (const auto& kitClass : kit::Cairn::sharedSDK().kitClasses())
        kits.push_back(kitClass->name());
    EXPECT_EQ(kits, (std::vector<std::string> { "Ember", "Signet", "Tally" }));

    auto freelancers = std::dynamic_pointer_cast<api::RESTRepository>(
        api::Repositories::sharedInstance().freelancersRepository());
    ASSERT_NE(freelancers, nullptr);
    // The freelancers repository must be a RESTRepository whose address ends in the freelancers
    // path.
    EXPECT_TRUE(freelancers->repositoryUrl().ends_with("/api/freelancers"));

    auto stack = std::dynamic_pointer_cast<NoHistoryNavigationController>(navigation());
    ASSERT_NE(stack, nullptr);
    EXPECT_TRUE(stack->isNavigationBarHidden());
    // The stack's delegate is the one the app delegate keeps, and it must be an animation
    // delegate.
    EXPECT_EQ(stack->delegate(), m_delegate->navigationControllerDelegate());
    EXPECT_NE(std::dynamic_pointer_cast<NavigationControllerAnimationDelegate>(stack->delegate()), nullptr);
    EXPECT_EQ(topScreen(), "StartSignupViewController") << "the first activation chose the start screen";
}

TEST_F(AppDelegateTest, TheKitPlatformStartsWithEmberAndRegistersTheAppWithTheBackEnd)
{
    // Counts settings-available notifications, so the check can show that there is exactly one and
    // wait for it.
    std::atomic<int> announced { 0 };
    auto token = platform::foundation::NotificationCenter::defaultCenter().addObserver(
        kit::CRNSettingsOnboardingManager::kSettingsAvailableNotification, nullptr,
        [&](const platform::foundation::Notification&) { ++announced; });

    ASSERT_TRUE(launch());
    EXPECT_TRUE(kit::Ember::sharedInstance()->isEmberStarted());
    // Runs the main queue until the settings are announced. The assertion fails if the condition
    // never holds.
    ASSERT_TRUE(mainQueue().runUntil([&] { return announced > 0; }));

    std::vector<std::string> requests;
    for (const auto& request : m_backend.requests())
        requests.push_back(request.method + " " + request.path);
    const std::string settings = "GET /spi/v2/platforms/ios/apps/com.zorvik.Zorvik/settings";
    // The back-end does not know the app at first, so the platform reads the settings, creates the
    // app and reads the settings again.
    EXPECT_EQ(requests, (std::vector<std::string> { settings, "POST /spi/v1/platforms/ios/apps", settings }))
        << "a new app: settings, create, settings again";
    auto record = m_backend.kit().app("ios", "com.zorvik.Zorvik");
    ASSERT_NE(record, nullptr);
    // The back-end's app record lists each kit library identifier with its version.
    EXPECT_EQ(record->get("libraries"),
        platform::foundation::Value(
            platform::foundation::Dictionary::make({ { "com.cairn.ember.ios", "3.7.0" },
                { "com.cairn.tally.ios", "1.2.0" }, { "io.cairn.sdk.ios", "1.6.5" } })));
    auto& platform = kit::Cairn::sharedSDK();
    EXPECT_TRUE(platform.isFirstInstall());
    EXPECT_EQ(platform.settings()->get("app").dictionary()->get("status"),
        platform::foundation::Value("activated"));
    EXPECT_EQ(announced, 1);
}

TEST_F(AppDelegateTest, TheBackgroundPictureFillsTheWindowBeneathTheScreens)
{
    struct Case {
        platform::ui::Size screen;
        const char* picture;
    };
    // Only the 375×667 screen gets the -667 picture. The smaller and larger screens share the base
    // picture.
    const std::vector<Case> cases {
        { platform::ui::Screen::size320x480, "BackgroundOffCentreBubbleBlur" },
        { platform::ui::Screen::size320x568, "BackgroundOffCentreBubbleBlur" },
        { platform::ui::Screen::size375x667, "BackgroundOffCentreBubbleBlur-667" },
        { platform::ui::Screen::size414x736, "BackgroundOffCentreBubbleBlur" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::ui::toString(c.screen));
        // Sets the main screen size for this iteration only. The launch below lays out the window
        // for it.
        platform::ui::ScopedMainScreen screen(c.screen);
        ASSERT_TRUE(launch());
        auto window = m_delegate->window();
        // Layout is forced so the frames compared below are final.
        window->layoutIfNeeded();

        EXPECT_EQ(window->frame(), platform::ui::Screen::main().bounds());
        ASSERT_GE(window->subviews().size(), 2u);
        // The first subview is the lowest, so the picture must come first.
        auto background = std::dynamic_pointer_cast<platform::ui::ImageView>(window->subviews().front());
        ASSERT_NE(background, nullptr) << "the picture lies beneath everything";
        ASSERT_NE(background->image(), nullptr);
        EXPECT_EQ(background->image()->name(), c.picture);
        EXPECT_EQ(background->frame(), window->bounds());
        EXPECT_EQ(navigation()->view()->window(), window.get()) << "the screens lie above the picture";
    }
}

TEST_F(AppDelegateTest, TemplateFilesFollowTheAppsResourcesAndAreLoggedInDebugModeOnly)
{
    ASSERT_TRUE(launch());
    // Outside debug mode, copies are saved silently. m_logged keeps only the fixture's "File
    // Saved" and copy-failure lines.
    EXPECT_EQ(m_logged, "") << "a launch tells its routine steps only in debug mode";
    EXPECT_EQ(Files::readText(documents() / "template.html"), "<html>{invoice}</html>");

    // Debug mode stays on for the rest of the test. TearDown switches it off again.
    AppDelegate::setDebugMode(true);
    // A damaged copy differs from the bundle's file, so only it gets saved again.
    ASSERT_TRUE(Files::writeText(documents() / "style.css", "damaged"));
    ASSERT_TRUE(launch());
    EXPECT_EQ(m_logged, savedLines({ "style.css" }));

    ASSERT_TRUE(launch());
    // A third launch finds every copy equal to its resource and saves nothing.
    EXPECT_EQ(m_logged, "") << "identical copies are left alone";

    // Changes the bundle's template and damages moment.js. Both are saved again and logged in this
    // order.
    writeResource("template.html", "<html><h1>Invoice</h1>{invoice}</html>");
    ASSERT_TRUE(Files::writeText(documents() / "moment.js", "damaged"));
    ASSERT_TRUE(launch());
    EXPECT_EQ(m_logged, savedLines({ "template.html", "moment.js" })) << "an updated app brings its template";
    // The log lines do not reach standard output.
    EXPECT_EQ(m_printed, "") << "nothing of it on standard output";
    EXPECT_EQ(Files::readText(documents() / "template.html"), "<html><h1>Invoice</h1>{invoice}</html>");
    EXPECT_EQ(Files::readText(documents() / "moment.js"), "var moment = 1;");
    EXPECT_EQ(Files::readText(documents() / "style.css"), "body { margin: 0 }");
}

TEST_F(AppDelegateTest, AMissingResourceIsLoggedAndLaunchGoesOn)
{
    // Removing one resource shows that a failed copy is logged without stopping the copies or the
    // launch.
    fs::remove(m_bundle.path() / "ZorvikResources" / "style.css");

    ASSERT_TRUE(launch());

    // The failure is logged even though debug mode is off.
    EXPECT_EQ(m_logged,
        "Could not create copy item to Path: the app's resources hold no ZorvikResources/style.css\n")
        << "failures are logged outside debug mode too";
    EXPECT_FALSE(fs::exists(documents() / "style.css"));
    EXPECT_TRUE(fs::exists(documents() / "moment.js"));
    EXPECT_EQ(topScreen(), "StartSignupViewController");
}

TEST_F(AppDelegateTest, OpeningAURLAnswersWhatTheKindredSDKAnswers)
{
    auto& sdk = KDRSDKApplicationDelegate::sharedInstance();
    ASSERT_TRUE(launch());
    // Each call to handleOpenURL returns the SDK's answer unchanged.
    for (bool answer : { false, true }) {
        sdk.setOpenURLAnswer(answer);
        EXPECT_EQ(
            Application::shared().handleOpenURL("kdr1047395822://authorize", "com.kindred.app", "a"), answer);
    }
    auto calls = sdk.calls();
    // One launch call plus the two open-URL calls. The last one carries the arguments passed
    // through.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls.back().kind, platform::outside::KDRSDKCall::Kind::OpenURL);
    EXPECT_EQ(calls.back().url, "kdr1047395822://authorize");
    EXPECT_EQ(calls.back().sourceApplication, "com.kindred.app");
    EXPECT_EQ(calls.back().annotation, "a");
}

}
}
