/*
 * Tests the prompt that asks the user about an earlier crash report. With the prompt_enabled
 * feature on and a window shown, a launch that finds an earlier report raises an alert and holds
 * it as the prompted report. A ScreenDriver presses one button, and the tests check that the alert
 * and prompted report are gone, what was stored, and that only the current launch's folder stays
 * in active. An app extension's Info.plist sends with no alert, and two earlier reports are asked
 * about in turn.
 */
#include "kit/crash/EMBCrashReportingController.h"

#include "kit/crash/EMBInternalReport.h"
#include "kit/crash/tests/CrashReportingControllerFixture.h"
#include "kit/crash/tests/ReportsFixture.h"

#include "platform/foundation/MainQueue.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/ScreenDriver.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace kit::testing {
namespace {

using platform::foundation::mainQueue;

TEST_F(EMBCrashReportingControllerTest, WithThePromptOnTheUserDecides)
{
    // The feature goes into both the backend's settings document and the settings the delegate
    // holds, so the launch sees it switched on.
    auto settings = withFeature(m_backend.kit().settingsDocument().dictionary(), "prompt_enabled", true);
    m_backend.kit().setSettings(platform::foundation::Value(settings));
    m_delegate->settings = m_backend.kit().settingsDocument().dictionary();
    showWindow();
    // "Always Send" first: the launches after it ask again.
    for (const std::string button : { "Always Send", "Don't Send", "Send" }) {
        SCOPED_TRACE(button);
        auto before = stored().size();
        addEarlierReport();
        ASSERT_TRUE(launch());
        // settle polls until the alert is up, as it appears only after launch() returns.
        ASSERT_TRUE(settle([&] { return alert() != nullptr; }));
        mainQueue().advance(1);
        EXPECT_EQ(alert()->title(), "Send Crash Report?");
        EXPECT_EQ(m_controller->promptedReport()->identifier(), kCrashedReportIdentifier);
        std::vector<std::string> titles;
        for (const auto& action : alert()->displayedActions())
            titles.push_back(action->title());
        // The buttons are listed in this order whichever one the loop goes on to press.
        EXPECT_EQ(titles, (std::vector<std::string> { "Don't Send", "Send", "Always Send" }));

        platform::ui::ScreenDriver driver;
        driver.execute("alert " + button);
        driver.wait(1);
        EXPECT_EQ(alert(), nullptr);
        EXPECT_EQ(m_controller->promptedReport(), nullptr);
        // Send and Always Send each store one report; Don't Send stores none.
        bool sent = button != "Don't Send";
        if (sent) {
            // For a sent report, wait until it is stored and its package has left prepared.
            ASSERT_TRUE(
                settle([&] { return stored().size() > before && entries(m_files->preparedPath()).empty(); }));
        }
        m_controller->waitUntilIdle();
        EXPECT_EQ(stored().size(), before + (sent ? 1 : 0));
        // Whatever the answer, the earlier report's folder leaves active, so only the current
        // launch's remains.
        EXPECT_EQ(entries(m_files->activePath()),
            std::vector<std::string> { m_controller->currentReport()->identifier() });
        endLaunch();
    }
}

TEST_F(EMBCrashReportingControllerTest, AnAppExtensionSendsWithoutThePrompt)
{
    // The bundle's Info.plist is rewritten to declare an extension point with its own bundle
    // identifier, which the stored report must carry as its app.
    std::ofstream(m_bundle.path() / "Info.plist", std::ios::trunc)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>CFBundleIdentifier</key><string>com.zorvik.Zorvik.share</string>"
           "<key>NSExtension</key><dict><key>NSExtensionPointIdentifier</key>"
           "<string>com.apple.share-services</string></dict></dict></plist>\n";
    m_delegate->settings = withFeature(m_delegate->settings, "prompt_enabled", true);
    showWindow();
    addEarlierReport();
    ASSERT_TRUE(launch());
    // The report is stored without the alert ever being shown, though the prompt is on.
    ASSERT_TRUE(settle([&] { return !stored().empty() && entries(m_files->preparedPath()).empty(); }));
    EXPECT_EQ(stored()[0].app, "com.zorvik.Zorvik.share");
    EXPECT_EQ(alert(), nullptr);
}

TEST_F(EMBCrashReportingControllerTest, TwoPromptsAreAskedOneAfterTheOther)
{
    m_delegate->settings = withFeature(m_delegate->settings, "prompt_enabled", true);
    showWindow();
    // Two earlier reports under identifiers that differ only in their last character.
    addEarlierReport("9a8b7c6d5e4f3a2b1c0d9e8f7a6b5c40");
    addEarlierReport("9a8b7c6d5e4f3a2b1c0d9e8f7a6b5c41");
    ASSERT_TRUE(launch());
    platform::ui::ScreenDriver driver;
    // Send for the first alert and Don't Send for the second leaves exactly one stored report;
    // each alert is waited for before its button is pressed.
    for (const char* button : { "Send", "Don't Send" }) {
        ASSERT_TRUE(settle([&] { return alert() != nullptr; }));
        mainQueue().advance(1);
        driver.execute(std::string("alert ") + button);
        driver.wait(1);
    }
    ASSERT_TRUE(settle([&] { return stored().size() == 1u && entries(m_files->preparedPath()).empty(); }));
    m_controller->waitUntilIdle();
    EXPECT_EQ(alert(), nullptr);
    EXPECT_EQ(entries(m_files->activePath()),
        std::vector<std::string> { m_controller->currentReport()->identifier() });
}

}
}
