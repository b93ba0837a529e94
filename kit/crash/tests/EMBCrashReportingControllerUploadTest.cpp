/*
 * Tests how a package waiting in prepared is uploaded. Each test adds an earlier report, arranges
 * the fixture's backend or environment, and launches. It then advances the main queue or settles
 * until the uploads received, the stored reports and the prepared folder change. A refused upload
 * comes back after 600 seconds, a 500 answer keeps the package until the service takes it, a
 * time-out or an unpinned server leaves it in place, and submission switched off leaves it for the
 * next launch.
 */
#include "kit/crash/EMBCrashReportingController.h"

#include "kit/crash/tests/CrashReportingControllerFixture.h"
#include "kit/crash/tests/ReportsFixture.h"

#include "platform/foundation/MainQueue.h"
#include "testing/server/TestCertificateAuthority.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace kit::testing {
namespace {

namespace fs = std::filesystem;
using platform::foundation::mainQueue;

TEST_F(EMBCrashReportingControllerTest, ARefusedUploadIsSentAgainSixHundredSecondsLaterAndNotBefore)
{
    // The service refuses one POST with 422, so the first upload fails and its package stays in
    // prepared.
    m_backend.failRoute("POST", "/sdk-api/*", 422, 1);
    addEarlierReport();
    ASSERT_TRUE(launch());
    ASSERT_TRUE(settle([&] { return logged("[Ember:Crash] report submission failed with error"); }));
    EXPECT_EQ(uploadsReceived(), 1u);
    EXPECT_EQ(entries(m_files->preparedPath()).size(), 1u);

    // 599 seconds of main-queue time, with both queues drained, is one second short of the retry;
    // the next second brings it.
    mainQueue().advance(599);
    mainQueue().runUntilIdle();
    m_controller->waitUntilIdle();
    EXPECT_EQ(uploadsReceived(), 1u);
    mainQueue().advance(1);
    ASSERT_TRUE(settle([&] { return !stored().empty() && entries(m_files->preparedPath()).empty(); }));
    EXPECT_EQ(uploadsReceived(), 2u);
    EXPECT_EQ(stored()[0].reportId, kCrashedReportIdentifier);
}

TEST_F(EMBCrashReportingControllerTest, APackageTheServiceCannotTakeWaitsInPreparedUntilItCan)
{
    m_backend.failRoute("POST", "/sdk-api/*", 500);
    addEarlierReport();
    ASSERT_TRUE(launch());
    // settleOverRetries waits across retry delays until at least two attempts have reached the
    // backend.
    ASSERT_TRUE(settleOverRetries([&] { return uploadsReceived() >= 2; }));
    EXPECT_TRUE(stored().empty());
    EXPECT_EQ(entries(m_files->preparedPath()).size(), 1u);
    EXPECT_TRUE(logged("500"));

    // With the failure hook removed, a later retry stores the report and empties prepared.
    m_backend.clearHooks();
    ASSERT_TRUE(
        settleOverRetries([&] { return !stored().empty() && entries(m_files->preparedPath()).empty(); }));
    EXPECT_EQ(stored().size(), 1u);
}

TEST_F(EMBCrashReportingControllerTest, APackageStaysInPreparedWhenItsUploadTimesOutOrTheServerIsNotPinned)
{
    ::testing::TestCertificateAuthority unknown(m_home.path(), "Unknown CA");
    ::testing::Backend unpinned(unknown.issueServerIdentity("server"));
    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    const Case cases[] {
        { "time-out", [&] { m_backend.delayRoute("POST", "/sdk-api/*", 2); } },
        { "unpinned server", [&] { m_environment.set("EmberReportsEndpoint", unpinned.baseUrl()); } },
    };
    for (const auto& [what, arrange] : cases) {
        SCOPED_TRACE(what);
        arrange();
        addEarlierReport();
        // The 0.5-second upload timeout is shorter than the two-second delay put on the route.
        ASSERT_TRUE(launch([](auto& controller) { controller.reportsController()->setUploadTimeout(0.5); }));
        ASSERT_TRUE(
            settle([&] { return logged("[Ember:Crash:Client] Upload of " + m_files->preparedPath()); }));
        m_controller->waitUntilIdle();
        EXPECT_EQ(entries(m_files->preparedPath()).size(), 1u);
        // The unpinned server never receives the report.
        EXPECT_TRUE(unpinned.crashReports().reports().empty());
        endLaunch();
        // prepared is cleared so the next case starts from a single package.
        fs::remove_all(m_files->preparedPath());
    }
}

TEST_F(EMBCrashReportingControllerTest, APackageLeftWaitingIsSentAtTheNextLaunch)
{
    // With submission switched off through the environment, the package is made but kept in
    // prepared.
    m_environment.set("EmberSubmitReports", "NO");
    addEarlierReport();
    ASSERT_TRUE(launch());
    m_controller->waitUntilIdle();
    EXPECT_TRUE(logged("[Ember:Crash:Reports] Submission disabled"));
    ASSERT_EQ(entries(m_files->preparedPath()).size(), 1u);
    endLaunch();

    // Unsetting the variable lets the next launch send the package left waiting.
    m_environment.set("EmberSubmitReports", std::nullopt);
    ASSERT_TRUE(launch());
    ASSERT_TRUE(settle([&] { return !stored().empty() && entries(m_files->preparedPath()).empty(); }));
    EXPECT_EQ(stored().size(), 1u);
    EXPECT_EQ(stored()[0].reportId, kCrashedReportIdentifier);
}

}
}
