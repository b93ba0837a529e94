/*
 * Tests how AppController::start picks the launch screen from three things: the saved "user" file,
 * the navigation stack it finds, and the time since the app went to the background. Each test
 * first shapes the device with leaveDevice. It then calls start on a controller bound to the
 * navigation controller that the window shows, and compares the resulting stack by class names.
 * The table test gives each case its own FreshDevice and resets the controller's started flag,
 * because start acts once until that flag is cleared.
 */
#include "Zorvik/Controllers/AppController.h"
#include "Zorvik/DeviceStorage/DeviceSettingsStore.h"
#include "Zorvik/DeviceStorage/FileStore.h"
#include "Zorvik/ViewControllers/NoHistoryNavigationController.h"
#include "Zorvik/ViewControllers/PinViewController/LoginWithPinViewController.h"
#include "Zorvik/Views/Nibs/Nibs.h"
#include "Zorvik/tests/DeviceStorageFixture.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/MainQueue.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "testing/StoreLock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zorvik::test {
namespace {

using platform::foundation::Date;
using platform::ui::ViewController;

/// A screen of some earlier moment, named so that the stack reads plainly.
class EarlierScreen : public ViewController {
public:
    // stackNames reads this name, so kept screens show up in expectations as "EarlierScreen".
    std::string className() const override { return "EarlierScreen"; }
};

/// A device of its own for one case of a table: a fresh home folder while it lives.
class FreshDevice {
public:
    // The stores are reset after the home folder moves, so that what they hold next comes from the
    // fresh folder and not from an earlier case.
    FreshDevice()
    {
        platform::foundation::Files::setHomeDirectory(m_home.path());
        UserStore::resetSharedStore();
        DeviceSettingsStore::resetSharedStore();
    }
    // Runs before m_home is destroyed, since members are destroyed after the destructor body, so
    // the stores are released while their folder still exists.
    ~FreshDevice()
    {
        UserStore::resetSharedStore();
        DeviceSettingsStore::resetSharedStore();
        platform::foundation::Files::setHomeDirectory({});
    }
    FreshDevice(const FreshDevice&) = delete;
    FreshDevice& operator=(const FreshDevice&) = delete;

private:
    ::testing::TemporaryDirectory m_home;
};

class AppControllerTest : public DeviceStorageTest {
protected:
    // Nibs are registered before any controller builds its views. The navigation controller
    // becomes the window's root, so pushes and presentations act on a visible window.
    void SetUp() override
    {
        DeviceStorageTest::SetUp();
        registerNibs();
        ViewController::setRootViewController(*window, navigation);
        window->makeKeyAndVisible();
    }

    void TearDown() override
    {
        // Detaches the navigation controller from the window before the base fixture tears down
        // the device storage.
        ViewController::setRootViewController(*window, nullptr);
        DeviceStorageTest::TearDown();
    }

    /// The device as the app left it after Ann signed up on it: the "user" file (when given), the time the
    /// app went to the background `secondsAway` before now (never when nullopt), and `screens` on the stack.
    void leaveDevice(std::optional<std::string> user, std::optional<double> secondsAway, int screens)
    {
        // Ann signs up first, so she is a user this device knows. The "user" file may then name
        // her or anyone else.
        signIn("ann@example.com");
        if (user)
            FileStore {}.saveToFile("user", *user);
        auto& store = DeviceSettingsStore::sharedStore();
        auto settings = store.createDeviceSettings();
        // A negative secondsAway puts the time in the future: -120 records a moment two minutes
        // after now, as if the clock had been set back.
        if (secondsAway)
            settings.setTimeAppWentToBackground(platform::foundation::now().addingSeconds(-*secondsAway));
        store.updateStore();
        std::vector<std::shared_ptr<ViewController>> stack;
        for (int i = 0; i < screens; ++i)
            stack.push_back(std::make_shared<EarlierScreen>());
        // Replaces the stack without animation, so the controller sees it at once.
        navigation->setViewControllers(stack, false);
    }

    std::vector<std::string> stackNames() const
    {
        std::vector<std::string> names;
        for (const auto& screen : navigation->viewControllers())
            names.push_back(screen->className());
        return names;
    }

    platform::ui::ScopedMainScreen screen { platform::ui::Screen::size320x568 };
    std::shared_ptr<platform::ui::Window> window = std::make_shared<platform::ui::Window>();
    std::shared_ptr<NoHistoryNavigationController> navigation
        = std::make_shared<NoHistoryNavigationController>();
    // Declared after navigation, because members initialise in declaration order and the
    // controller takes navigation when it is built.
    AppController controller { FileStore {}, navigation };
};

TEST_F(AppControllerTest, ChoosesTheScreenByTheUserFileTheStackAndTheTimeAway)
{
    const std::vector<std::string> start { "StartSignupViewController" };
    const std::vector<std::string> pin { "LoginWithPinViewController" };
    const std::vector<std::string> kept { "EarlierScreen", "EarlierScreen" };
    struct Case {
        const char* what;
        std::optional<std::string> user;
        std::optional<double> secondsAway;
        int screens;
        std::vector<std::string> stack;
    };
    // Without a known user (no, empty, blank, cut, other or unknown file, or a name in another
    // case), an empty stack gives the start screen and any stack stays. With Ann, an empty stack
    // asks for the PIN. A non-empty stack also asks when the time away is 660 seconds or more, or
    // when the recorded time lies after now. Otherwise the stack stays: 659 keeps it, 660 does
    // not.
    const std::vector<Case> cases {
        { "first launch on a fresh device", std::nullopt, std::nullopt, 0, start },
        { "sign-up under way, long away: the screens stay", std::nullopt, 3600, 2, kept },
        { "sign-up under way, clock set back: the screens stay", std::nullopt, -120, 2, kept },
        { "launch with a user: the stack is empty", "ann@example.com", 0, 0, pin },
        { "launch with a user who never left", "ann@example.com", std::nullopt, 0, pin },
        { "five minutes away", "ann@example.com", 300, 2, kept },
        { "10 minutes 59 seconds away", "ann@example.com", 659, 2, kept },
        { "exactly 11 minutes away", "ann@example.com", 660, 2, pin },
        { "a day away", "ann@example.com", 86400, 2, pin },
        { "never went to the background", "ann@example.com", std::nullopt, 2, kept },
        { "clock set back a second", "ann@example.com", -1, 2, pin },
        { "clock set back a day", "ann@example.com", -86400, 2, pin },
        { "an empty user file is no user", "", std::nullopt, 0, start },
        { "a blank user file is no user", " \n", 3600, 2, kept },
        { "a user file cut in half is no user", "ann@exa", 0, 0, start },
        { "a user file of other text is no user", "[1, 2, 3]", 3600, 0, start },
        { "a user this device does not know is no user", "bob@example.com", 3600, 2, kept },
        { "the name's case matters", "Ann@example.com", 0, 0, start },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FreshDevice device;
        // Clears the fixture's log so the count below covers only this case.
        m_logLines.clear();
        leaveDevice(c.user, c.secondsAway, c.screens);
        // The same controller serves every case, and start acts only once until this flag is
        // cleared.
        controller.setIsStarted(false);

        controller.start();

        EXPECT_TRUE(controller.isStarted());
        EXPECT_EQ(stackNames(), c.stack);
        EXPECT_FALSE(navigation->isInTransition()) << "screens change without animation";
        bool named = c.user && c.user->find_first_not_of(" \n") != std::string::npos;
        auto setAside = std::count_if(m_logLines.begin(), m_logLines.end(),
            [](const std::string& line) { return line.find("names no user of this device") != line.npos; });
        EXPECT_EQ(setAside, named && c.user != "ann@example.com" ? 1 : 0) << "a name set aside is logged";
        // A PIN screen must be for Ann and must offer no way back to the screens it replaced.
        if (c.stack == pin) {
            auto login
                = std::dynamic_pointer_cast<LoginWithPinViewController>(navigation->topViewController());
            ASSERT_NE(login, nullptr);
            EXPECT_EQ(login->username(), "ann@example.com");
            EXPECT_FALSE(login->showBackButton());
        }
    }
}

TEST_F(AppControllerTest, PinLogInDismissesWhatTheScreensPresent)
{
    // 660 seconds is the shortest time away that asks for the PIN, so start replaces the one
    // earlier screen.
    leaveDevice("ann@example.com", 660, 1);
    auto earlier = navigation->topViewController();
    auto presented = std::make_shared<ViewController>();
    earlier->presentViewController(presented, false);
    ASSERT_EQ(earlier->presentedViewController(), presented);

    controller.start();

    // Nothing is left presented over the new stack.
    EXPECT_EQ(navigation->presentedViewController(), nullptr);
    EXPECT_EQ(stackNames(), (std::vector<std::string> { "LoginWithPinViewController" }));
}

TEST_F(AppControllerTest, RunsOnlyOnceUntilTheAppGoesToTheBackground)
{
    leaveDevice("ann@example.com", 3600, 1);
    controller.start();
    auto login = navigation->topViewController();

    // Without a reset, a second start keeps the same screen object and adds none.
    controller.start();
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_EQ(navigation->topViewController(), login) << "a second activation leaves the screen";

    controller.setIsStarted(false);
    controller.start();
    // After the reset, 3600 seconds still exceeds the limit, so start builds a new
    // LoginWithPinViewController in place of the old one.
    EXPECT_NE(navigation->topViewController(), login) << "still long away: a new PIN log-in screen";
    EXPECT_EQ(stackNames(), (std::vector<std::string> { "LoginWithPinViewController" }));
}
TEST_F(AppControllerTest, DeviceSettingsThatCannotBeReadAskForThePin)
{
    leaveDevice("ann@example.com", 60, 2);
    // Dropping the shared store makes start read the settings again, from the file the lock below
    // holds.
    DeviceSettingsStore::resetSharedStore();
    ::testing::StoreLock otherProgram(*DeviceSettingsStore::itemArchivePath());
    ASSERT_TRUE(otherProgram.isHeld());

    controller.start();

    // Sixty seconds would keep the two screens, so the PIN screen here comes only from the
    // unreadable settings.
    EXPECT_EQ(stackNames(), (std::vector<std::string> { "LoginWithPinViewController" }))
        << "a minute away, but the time away cannot be read";
}

}
}
