/*
 * Runs CRNSettingsOnboardingManager end to end against the fixture's back-end. The manager
 * downloads the app's settings, creates or updates the app's record as those settings call for,
 * saves the settings to a file and announces them once per run. run() makes a fresh manager for
 * each launch and waits until its network client's session is invalidated, which these tests treat
 * as the end of a run. The back-end's state, the saved settings file and the shared SDK carry over
 * between runs within a test. The tests cover the three launch paths, where endpoints come from,
 * request headers, failed downloads and creates, debug logging, the app ending mid-run and the
 * manager being released mid-download.
 */
#include "kit/core/CRNSettingsOnboardingManager.h"

#include "kit/core/CRNApplicationIdentiferModel.h"
#include "kit/core/CRNNetworkClient.h"
#include "kit/core/Cairn.h"
#include "kit/core/tests/KitAppFixture.h"

#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "platform/ui/Application.h"

#include "testing/server/LoopbackServer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kit::test {
namespace {

using platform::foundation::Dictionary;
using platform::foundation::Files;
using platform::foundation::Value;

constexpr const char* kSettingsPath { "/spi/v2/platforms/ios/apps/com.zorvik.Zorvik/settings" };
constexpr const char* kAppsPath { "/spi/v1/platforms/ios/apps" };

class CRNSettingsOnboardingManagerTest : public KitAppFixture {
protected:
    void SetUp() override
    {
        KitAppFixture::SetUp();
        // The model is built from an install ID alone, with no Mach-O file. clearLog runs after
        // the base SetUp, so only the test's own log lines are checked.
        m_model = CRNApplicationIdentiferModel::initWithInstallID("INSTALL-1");
        ASSERT_TRUE(m_model);
        clearLog();
    }

    void TearDown() override
    {
        // The manager is released before the shared SDK is reset, so an advertising token or debug
        // flag set by one test does not carry into the next.
        m_manager.reset();
        Cairn::sharedSDK().reset();
        KitAppFixture::TearDown();
    }

    /// Starts a run with `key` and waits until its network session has been finished.
    void run(const std::string& key = ::testing::KitService::acceptedAPIKey())
    {
        // Replacing m_manager releases the previous run's manager. The kit version list pairs
        // com.cairn.ember.ios 3.7.0 with this SDK's own bundle ID and version.
        m_manager = std::make_shared<CRNSettingsOnboardingManager>(m_model);
        m_manager->beginSettingsAndOnboardingOperationsWithAPIKey(
            key, { { "com.cairn.ember.ios", "3.7.0" }, { Cairn::kBundleID, Cairn::kVersion } });
        ASSERT_TRUE(settle([&] { return m_manager->networkClient()->session()->isInvalidated(); }));
    }

    /// A record of this app as the service would keep it after an upload of this build.
    Value currentRecord(const std::string& build) const
    {
        // A matching build and instance identifier make a record up to date; an older build such
        // as "6" makes the next run send a PUT.
        return Dictionary::make(
            { { "build_version", build }, { "instance_identifier", m_model->instanceIdentifier() } });
    }

    void writeSettings(const std::string& text) const
    {
        // The directory is created first, so the write cannot fail because its parent is missing.
        std::filesystem::create_directories(CRNSettingsOnboardingManager::settingsDirectoryPath());
        ASSERT_TRUE(Files::writeText(CRNSettingsOnboardingManager::settingsPath(), text));
    }

    std::shared_ptr<const CRNApplicationIdentiferModel> m_model;
    std::shared_ptr<CRNSettingsOnboardingManager> m_manager;
};

// One device over three launches: the service first meets the app, then knows it, then holds an older build.
TEST_F(CRNSettingsOnboardingManagerTest, EachLaunchFollowsTheAppsStatusWithOneAnnouncement)
{
    struct Case {
        const char* name;
        std::optional<std::string> recordedBuild;
        std::vector<std::string> requests;
        // requestsAtAnnouncement is the number of requests the back-end had received when the
        // settings were announced, so a PUT sent after the announcement does not change it.
        std::size_t requestsAtAnnouncement;
    };
    const std::string get = std::string("GET ") + kSettingsPath;
    // The cases run in order against one back-end. The first case's POST leaves behind the record
    // that makes the second case up to date, which is why its recordedBuild is empty. The third
    // case overwrites that record with build 6. In case one the settings are fetched again after
    // the POST, and only that second download is announced, at request 3.
    const std::vector<Case> cases {
        { "a new app is created, then its settings fetched again", std::nullopt,
            { get, std::string("POST ") + kAppsPath, get }, 3 },
        { "an up-to-date record is only announced", std::nullopt, { get }, 1 },
        { "an out-of-date record is announced, then updated", "6",
            { get, std::string("PUT ") + kAppsPath + "/com.zorvik.Zorvik" }, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.recordedBuild)
            m_backend.kit().setApp("ios", "com.zorvik.Zorvik", currentRecord(*c.recordedBuild));
        m_backend.clearRequests();
        clearAnnouncements();

        run();

        EXPECT_EQ(requestLines(), c.requests);
        EXPECT_EQ(announced(), std::vector<std::size_t> { c.requestsAtAnnouncement });
        // An app configure (POST or PUT) counts as attempted exactly when more than the one
        // settings GET was sent.
        EXPECT_EQ(m_manager->hasAttemptedAppConfigure(), c.requests.size() > 1);
        EXPECT_TRUE(m_manager->hasDownloadedSettings());
        // Every case ends activated; the new app gets there through the second download after its
        // creation.
        EXPECT_EQ(m_manager->settingsModel()->appStatus(), "activated");
        auto saved = Files::readText(CRNSettingsOnboardingManager::settingsPath());
        ASSERT_TRUE(saved);
        EXPECT_TRUE(platform::foundation::parseJson(*saved).value.dictionary()->contains("features"));
    }
    // The last case's PUT brings the record back to the bundle's build 7.
    EXPECT_EQ(m_backend.kit().app("ios", "com.zorvik.Zorvik")->get("build_version"), Value("7"));
}

TEST_F(CRNSettingsOnboardingManagerTest, EndpointsComeFromTheEnvironmentThenInfoPlistThenTheBuild)
{
    struct Case {
        std::optional<std::string> environment;
        std::optional<std::string> infoPlist;
        std::optional<std::string> buildSetting;
        std::string expected;
    };
    const std::vector<Case> cases {
        { "http://127.0.0.1:1001", "http://127.0.0.1:1002", "http://127.0.0.1:1003",
            "http://127.0.0.1:1001" },
        { std::nullopt, "http://127.0.0.1:1002", "http://127.0.0.1:1003", "http://127.0.0.1:1002" },
        { std::nullopt, std::nullopt, "http://127.0.0.1:1003", "http://127.0.0.1:1003" },
        { std::nullopt, std::nullopt, std::nullopt, "http://127.0.0.1:8080" },
    };
    // Each configuration key is paired with the name of the build setting that backs it.
    const std::vector<std::pair<std::string, std::string>> keys {
        { CRNSettingsOnboardingManager::kSettingsEndpointKey, "ZORVIK_KIT_SETTINGS_URL" },
        { CRNSettingsOnboardingManager::kAppConfigureEndpointKey, "ZORVIK_KIT_CONFIGURE_URL" },
    };
    for (const auto& [key, buildSetting] : keys) {
        for (const auto& c : cases) {
            SCOPED_TRACE(key + " expecting " + c.expected);
            m_environment.set(key, c.environment);
            m_environment.set(buildSetting, c.buildSetting);
            auto ember = Dictionary::make();
            if (c.infoPlist)
                ember->set(key, *c.infoPlist);
            writeInfo(Dictionary::make({ { "Ember", ember } }));
            EXPECT_EQ(CRNSettingsOnboardingManager::valueForConfigurationKey(key), c.expected);
        }
    }
    // A key other than the two known ones gets no value at all, not the default address.
    EXPECT_EQ(CRNSettingsOnboardingManager::valueForConfigurationKey("ReportsEndpoint"), std::nullopt);
}

TEST_F(CRNSettingsOnboardingManagerTest, TheAdvertisingTokenIsSentOnlyWhenIdentifiersMayBeReported)
{
    Cairn::sharedSDK().setAdvertisingToken("ad-token");
    // An up-to-date record limits each run to the settings GET, so lastRequest is that download.
    m_backend.kit().setApp("ios", "com.zorvik.Zorvik", currentRecord("7"));
    for (bool report : { true, false }) {
        SCOPED_TRACE(report);
        // ReportIdentifiers in Info.plist's "Cairn" dictionary decides whether the token header is
        // sent; the other headers and query values are expected either way.
        writeInfo(Dictionary::make({ { "Cairn", Dictionary::make({ { "ReportIdentifiers", report } }) } }));
        m_backend.clearRequests();
        run();
        auto request = m_backend.lastRequest();
        ASSERT_TRUE(request);
        EXPECT_EQ(request->header("X-Ember-Advertising-Token"),
            report ? std::optional<std::string>("ad-token") : std::nullopt);
        EXPECT_EQ(request->header("X-Ember-Installation-ID"), "INSTALL-1");
        EXPECT_EQ(request->header("X-Ember-API-Client-Version"), "1.6.5");
        EXPECT_EQ(request->header("Accept"), "application/json");
        EXPECT_EQ(request->queryValue("instance"), m_model->instanceIdentifier());
        EXPECT_EQ(request->queryValue("icon_hash"), std::nullopt) << "the bundle has no icon";
    }
}

TEST_F(CRNSettingsOnboardingManagerTest, AFailedDownloadKeepsTheSavedSettingsAndAnnouncesNothing)
{
    ::testing::LoopbackServer other;
    // A second server returns one body that is cut short and one that parses to an array. The JSON
    // cases reach it by pointing the settings endpoint there through the environment.
    other.route("GET", "/broken/*", [](const auto&) {
        return ::testing::ServerResponse::text(200, "{\"features\": ", "application/json");
    });
    other.route("GET", "/array/*",
        [](const auto&) { return ::testing::ServerResponse::text(200, "[1, 2]", "application/json"); });
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string key;
        std::size_t requests;
        const char* logged;
    };
    const std::string key = ::testing::KitService::acceptedAPIKey();
    // The 500 route fails twice and the run sends two requests, while each other failure stops
    // after one. Both JSON cases log the same message, whether the body is cut short or is an
    // array.
    const std::vector<Case> cases {
        { "a 500 twice", [&] { m_backend.failRoute("GET", "/spi/*", 500, 2); }, key, 2,
            "\"status_code\":500" },
        { "a body that is no JSON",
            [&] {
                m_environment.set(CRNSettingsOnboardingManager::kSettingsEndpointKey, other.url("/broken"));
            },
            key, 1, "Unable to complete settings download The settings are not a JSON object." },
        { "a JSON array",
            [&] {
                m_environment.set(CRNSettingsOnboardingManager::kSettingsEndpointKey, other.url("/array"));
            },
            key, 1, "Unable to complete settings download The settings are not a JSON object." },
        { "a refused API key", [&] { m_backend.kit().setRequiredAPIKey(key); }, "not-the-key", 1,
            "\"status_code\":401" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with saved settings, empty request logs and an empty log, so the checks
        // see only this run's effect.
        writeSettings(R"({"old":true})");
        m_backend.clearRequests();
        other.clearRequests();
        clearLog();
        c.arrange();
        run(c.key);

        // Requests are summed over both servers because the JSON cases go to the second one.
        EXPECT_EQ(m_backend.requests().size() + other.requestCount(), c.requests);
        EXPECT_EQ(Files::readText(CRNSettingsOnboardingManager::settingsPath()), R"({"old":true})");
        EXPECT_TRUE(announced().empty());
        EXPECT_FALSE(m_manager->hasDownloadedSettings()) << "the saved settings are an earlier run's";
        EXPECT_TRUE(logged(c.logged));
        EXPECT_TRUE(logged("[Cairn] failed to download settings"));
        EXPECT_TRUE(settle([] { return platform::ui::Application::shared().backgroundTasks().count() == 0; }))
            << "the run lets the app end";
        // Restores the default endpoint and drops the key requirement, so the next case starts
        // from the fixture's defaults. This runs only after the current case's checks.
        m_environment.set(CRNSettingsOnboardingManager::kSettingsEndpointKey, m_backend.baseUrl());
        m_backend.kit().setRequiredAPIKey(std::nullopt);
    }
}

TEST_F(CRNSettingsOnboardingManagerTest, AFailedCreateStillAnnouncesTheSettingsDownloadedOnce)
{
    // Creation answers 422. The run neither retries the POST nor fetches the settings again, so
    // the first download is announced after request 2 and the status stays "new".
    m_backend.failRoute("POST", kAppsPath, 422);
    run();
    EXPECT_EQ(requestLines(),
        (std::vector<std::string> { std::string("GET ") + kSettingsPath, std::string("POST ") + kAppsPath }));
    EXPECT_EQ(announced(), std::vector<std::size_t> { 2 });
    EXPECT_TRUE(
        logged("[Cairn] unable to complete application configure: Error Domain=CRNNetworkError Code=-5"));
    EXPECT_EQ(m_manager->settingsModel()->appStatus(), "new");
}

TEST_F(CRNSettingsOnboardingManagerTest, ProgressIsLoggedInDebugModeOnly)
{
    // Without debug mode the whole run, including the app's creation, logs nothing.
    run();
    EXPECT_TRUE(log().empty());

    Cairn::sharedSDK().setDebug(true);
    m_backend.kit().setApp("ios", "com.zorvik.Zorvik", currentRecord("6"));
    run();
    // The test waits for the completion line on its own before it compares the full log.
    ASSERT_TRUE(settle([&] { return logged("completed application update"); }));
    EXPECT_EQ(log(),
        (std::vector<std::string> { "[Cairn] settings downloaded successfully",
            "[Cairn] Settings are available for consumption", "[Cairn] Starting onboarding with app update",
            "[Cairn] completed application update" }));
}

// An app that ends right after its launch, while the settings are on their way, waits for them (and for the
// new app's record) and keeps them: its next launch has the kits' addresses at once.
TEST_F(CRNSettingsOnboardingManagerTest, AnAppEndingWhileTheSettingsAreOnTheirWayKeepsThem)
{
    // The settings GET is held back half a second, so the app's end begins while the first
    // download is still in flight.
    m_backend.delayRoute("GET", "/spi/*", 0.5);
    m_manager = std::make_shared<CRNSettingsOnboardingManager>(m_model);
    // Started directly rather than through run(), so the test drives the main queue itself; at
    // this point the manager holds one background task.
    m_manager->beginSettingsAndOnboardingOperationsWithAPIKey(::testing::KitService::acceptedAPIKey(), {});
    auto& tasks = platform::ui::Application::shared().backgroundTasks();
    EXPECT_EQ(tasks.count(), 1u);

    // As the app's end does: the main queue runs on while background tasks are held.
    tasks.leaveForeground();
    tasks.runMainQueueUntilTasksEnd();

    // All tasks end only after the download, the creation and the second download, with the
    // announcement at request 3 and the settings saved.
    EXPECT_EQ(tasks.count(), 0u);
    EXPECT_EQ(requestLines(),
        (std::vector<std::string> { std::string("GET ") + kSettingsPath, std::string("POST ") + kAppsPath,
            std::string("GET ") + kSettingsPath }));
    EXPECT_EQ(announced(), std::vector<std::size_t> { 3 });
    auto saved = Files::readText(CRNSettingsOnboardingManager::settingsPath());
    ASSERT_TRUE(saved);
    EXPECT_TRUE(platform::foundation::parseJson(*saved).value.dictionary()->contains("features"));
}

TEST_F(CRNSettingsOnboardingManagerTest, AManagerThatGoesAwayMidDownloadLetsGoOfEverything)
{
    writeSettings(R"({"old":true})");
    // A two-second delay keeps the download open while the manager is released.
    m_backend.delayRoute("GET", "/spi/*", 2);
    auto manager = std::make_shared<CRNSettingsOnboardingManager>(m_model);
    manager->beginSettingsAndOnboardingOperationsWithAPIKey(::testing::KitService::acceptedAPIKey(), {});
    // Waits until the GET has reached the back-end, then keeps only a weak reference to the
    // client, so its expiry shows the cancelled run held nothing back.
    ASSERT_TRUE(platform::foundation::mainQueue().runUntil([&] { return m_backend.requests().size() == 1; }));
    std::weak_ptr<CRNNetworkClient> client = manager->networkClient();
    manager.reset();

    ASSERT_TRUE(platform::foundation::mainQueue().runUntil([&] { return client.expired(); }))
        << "the cancelled download lets go of the client and its session";
    EXPECT_TRUE(announced().empty());
    EXPECT_EQ(Files::readText(CRNSettingsOnboardingManager::settingsPath()), R"({"old":true})");
}

}
}
