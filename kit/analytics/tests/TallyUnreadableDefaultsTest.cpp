// Launches whose kit defaults file is there but cannot be read or looked up: the installation identifier is
// unknown then, not absent, so such a launch must not look like a new install to the kit's services.

#include "kit/analytics/EMBAnalyticsController.h"

#include "kit/analytics/tests/EMBAnalyticsControllerFixture.h"
#include "kit/analytics/tests/EventLogLines.h"
#include "kit/core/Cairn.h"
#include "kit/core/EMBUserDefaults.h"

#include "platform/foundation/Files.h"
#include "testing/UnreadableFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>
#include <memory>
#include <optional>

namespace kit {
namespace {

namespace fs = std::filesystem;

// What the kit's services received from one launch.
struct UnreadableDefaultsLaunchSeen {
    /// The installation identifier of each settings request ("(none)" for a request without one).
    std::vector<std::string> settingsInstallIDs;
    /// The events uploaded, by key.
    std::map<std::string, int> events;
    /// The "install_id" of each uploaded metadata line ("(none)" where it is left out).
    std::vector<std::string> metadataInstallIDs;
};

class TallyUnreadableDefaultsTest : public test::EMBAnalyticsControllerTest {
protected:
    /// A launch as the app makes one: the platform reads its identities anew and downloads its settings,
    /// analytics starts with the install and launch events, and the store is maintained until sent.
    UnreadableDefaultsLaunchSeen launchAndSend(const std::string& session)
    {
        // A new process reads the kits' defaults file again.
        platform::foundation::Files::setHomeDirectory(m_elsewhere.path());
        EMBUserDefaults::standardUserDefaults();
        platform::foundation::Files::setHomeDirectory(m_home.path());
        releaseController();
        Cairn::sharedSDK().reset();
        Cairn::sharedSDK().setAPIKey(testing::KitService::acceptedAPIKey());

        auto requestsBefore = m_backend.requests().size();
        auto uploadsBefore = uploads().size();
        auto announcedBefore = announced().size();
        Cairn::with({});
        EXPECT_TRUE(settle([&] { return announced().size() > announcedBefore; }));
        auto& controller = launch(session);
        controller.logAppInstalled();
        controller.logAppLaunched();
        announce(settings());
        maintain();
        transmitOnceNoneRuns();
        controller.waitUntilIdle();
        EXPECT_TRUE(test::filesBelow(root() / "v1" / "PACKAGED").empty()) << "everything packaged was sent";

        UnreadableDefaultsLaunchSeen seen;
        auto requests = m_backend.requests();
        for (auto request = requests.begin() + long(requestsBefore); request != requests.end(); ++request) {
            if (request->method != "GET" || !request->path.starts_with("/spi/"))
                continue;
            std::string installID = "(none)";
            for (const auto& [name, value] : request->headers) {
                if (lowered(name) == "x-ember-installation-id")
                    installID = value;
            }
            seen.settingsInstallIDs.push_back(installID);
        }
        auto sent = uploads();
        for (auto upload = sent.begin() + long(uploadsBefore); upload != sent.end(); ++upload) {
            for (const auto& file : upload->files) {
                for (const auto& line : test::parseEventLog(file.data)) {
                    if (line.key != "metadata") {
                        ++seen.events[line.key];
                        continue;
                    }
                    auto metadata = line.json().dictionary();
                    auto installID = metadata ? metadata->get("install_id") : platform::foundation::Value();
                    seen.metadataInstallIDs.push_back(installID.string() ? *installID.string() : "(none)");
                }
            }
        }
        return seen;
    }

    /// Runs a transmission of its own to its end. The maintenance a first launch's install event starts may
    /// still be uploading what it listed when the launch's own maintenance has packaged the rest: that
    /// one's transmission is refused as in progress, and its package waits for a later pass. This one is
    /// tried again until no other runs, and then sends all there is.
    void transmitOnceNoneRuns()
    {
        struct Pass {
            std::atomic<bool> running { false };
            std::atomic<bool> ran { false };
        };
        auto pass = std::make_shared<Pass>();
        EXPECT_TRUE(settle([&] {
            if (pass->ran)
                return true;
            if (!pass->running.exchange(true))
                m_controller->transmitPackagedSessionFragments(
                    [pass](const std::optional<platform::foundation::Error>& error) {
                        pass->ran
                            = !error || error->code() != EMBAnalyticsController::kTransmissionInProgressCode;
                        pass->running = false;
                    });
            return false;
        }));
    }

    static std::string lowered(std::string text)
    {
        std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
        return text;
    }

    ::testing::TemporaryDirectory m_elsewhere;
};

TEST_F(TallyUnreadableDefaultsTest, ALaunchThatCannotReadTheInstallationIdentifierReportsNoInstall)
{
    auto first = launchAndSend("first");
    auto installID = Cairn::sharedSDK().installID();
    ASSERT_TRUE(Cairn::sharedSDK().isFirstInstall());
    EXPECT_EQ(first.settingsInstallIDs, std::vector<std::string>(first.settingsInstallIDs.size(), installID));
    ASSERT_FALSE(first.settingsInstallIDs.empty());
    EXPECT_EQ(first.events["app_installed"], 1);
    EXPECT_EQ(first.events["app_launched"], 1);
    ASSERT_FALSE(first.metadataInstallIDs.empty());
    EXPECT_EQ(first.metadataInstallIDs, std::vector<std::string>(first.metadataInstallIDs.size(), installID));

    fs::path file = EMBUserDefaults::standardUserDefaults()->fileURL();
    for (const auto& kind : ::testing::FileOutOfReach::kinds()) {
        SCOPED_TRACE(kind.name);
        {
            ::testing::FileOutOfReach unreadable(kind, file);
            ASSERT_TRUE(unreadable.made());
            clearLog();
            auto seen = launchAndSend("unreadable-" + kind.name);
            EXPECT_FALSE(Cairn::sharedSDK().isFirstInstall());
            EXPECT_EQ(Cairn::sharedSDK().installID(), "");
            EXPECT_TRUE(logged("[Cairn] The stored installation identifier cannot be read (" + kind.reason
                + "): this launch reports no new install and sends no installation identifier"));
            ASSERT_FALSE(seen.settingsInstallIDs.empty());
            EXPECT_EQ(seen.settingsInstallIDs,
                std::vector<std::string>(seen.settingsInstallIDs.size(), std::string("(none)")));
            EXPECT_EQ(seen.events["app_installed"], 0);
            EXPECT_EQ(seen.events["app_launched"], 1) << "the launch's own events still go out";
            ASSERT_FALSE(seen.metadataInstallIDs.empty());
            EXPECT_EQ(seen.metadataInstallIDs,
                std::vector<std::string>(seen.metadataInstallIDs.size(), std::string("(none)")));
        }
    }

    // The file reads again: the same installation, and no new install.
    auto again = launchAndSend("readable-again");
    EXPECT_FALSE(Cairn::sharedSDK().isFirstInstall());
    EXPECT_EQ(Cairn::sharedSDK().installID(), installID);
    EXPECT_EQ(again.events["app_installed"], 0);
    EXPECT_EQ(again.settingsInstallIDs, std::vector<std::string>(again.settingsInstallIDs.size(), installID));
    EXPECT_EQ(again.metadataInstallIDs, std::vector<std::string>(again.metadataInstallIDs.size(), installID));
}

}
}
