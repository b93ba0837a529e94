// The background task of settings that arrive while the maintenance queue is busy: it holds the app only
// where the maintenance the settings start holds it too.

#include "kit/analytics/EMBAnalyticsController.h"

#include "kit/analytics/EMBEventLogEvent.h"
#include "kit/analytics/tests/EMBAnalyticsControllerFixture.h"
#include "kit/analytics/tests/EventLogLines.h"
#include "kit/core/CRNSettingsOnboardingManager.h"
#include "kit/core/Cairn.h"

#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

namespace kit {
namespace {

namespace fs = std::filesystem;
using test::EMBAnalyticsControllerTest;
using test::kStart;

// A launch logs a high-priority event before its settings come (or none), while the maintenance queue is
// stuck packaging a closed fragment's log file that never ends (a pipe no one writes to yet). The settings
// arrive and the app ends at once.
TEST_F(EMBAnalyticsControllerTest, SettingsHoldTheEndingAppOnlyWhereTheMaintenanceTheyStartHoldsIt)
{
    struct Case {
        const char* name;
        bool flushOnBackground;
        bool eventBeforeSettings;
        std::vector<std::string> heldBy;
    };
    const std::vector<Case> cases {
        { "no flush on background", false, true, {} },
        { "flush on background", true, true, { "com.ember.analytics.settings" } },
        { "flush on background, no maintenance waiting", true, false, {} },
    };
    auto& tasks = platform::ui::Application::shared().backgroundTasks();
    auto settingsPath = CRNSettingsOnboardingManager::settingsPath();
    auto settingsModel = Cairn::sharedSDK().settingsAndOnboardingManager()->settingsModel();
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        tasks.reset();
        fs::remove_all(root());
        fs::remove(settingsPath);
        settingsModel->clearSettingsDictionary();
        auto sentBefore = uploads().size();
        auto& controller = launch(std::string("session-") + each.name);
        if (each.eventBeforeSettings)
            controller.logEvent(std::make_shared<EMBEventLogEvent>(0, kStart, "terminated"));
        auto closed = openFragment();
        std::atomic<bool> opened { false };
        controller.openNewSessionFragment([&](const auto&) { opened = true; });
        ASSERT_TRUE(settle([&] { return opened.load(); }));
        auto pipe = closed / "1.log";
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        controller.packageClosedSessionFragments([](const auto&) {});
        // A writer opens without waiting only once the packaging has opened the pipe to read it; the
        // packaging then waits for the pipe's end.
        int writer = -1;
        ASSERT_TRUE(settle([&] {
            writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            return writer >= 0;
        }));

        fs::create_directories(settingsPath.parent_path());
        ASSERT_TRUE(platform::foundation::Files::writeText(settingsPath,
            platform::foundation::toJson(settings({ { "flush_on_background", each.flushOnBackground } }))));
        platform::foundation::NotificationCenter::defaultCenter().post(
            CRNSettingsOnboardingManager::kSettingsAvailableNotification);
        tasks.leaveForeground();
        // What the app waits for as it ends: where no maintenance will hold it, nothing, however long the
        // queue takes.
        EXPECT_EQ(tasks.names(), each.heldBy);

        // The pipe ends; the packaging and the maintenance the settings start go on.
        ::close(writer);
        tasks.runMainQueueUntilTasksEnd();
        if (!each.eventBeforeSettings) {
            controller.waitUntilIdle();
            EXPECT_EQ(uploads().size(), sentBefore) << "nothing waited for the settings";
            releaseController();
            continue;
        }
        // With flush on background the program ends here, everything sent and let go by the store; without,
        // the app that went on would still send it all.
        auto sent = each.flushOnBackground ? uploads() : uploadsOnceSent(sentBefore + 2);
        std::vector<std::string> lines;
        for (auto upload = sent.begin() + long(sentBefore); upload != sent.end(); ++upload) {
            for (const auto& file : upload->files) {
                auto logged = test::keys(test::parseEventLog(file.data));
                lines.insert(lines.end(), logged.begin(), logged.end());
            }
        }
        EXPECT_EQ(lines, (std::vector<std::string> { "metadata", "terminated" }));
        EXPECT_TRUE(test::filesBelow(root() / "v1" / "PACKAGED").empty());
        releaseController();
    }
}

}
}
