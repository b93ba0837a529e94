/*
 * Tests launches that crashed, using a disabled gtest case re-run as a child process to play a
 * whole launch. The child starts the controller on the parent's device folders, passes its report
 * identifier back through say, and traps at the moment named in its environment. startLaunch
 * builds that child's command from three environment variables. crashedLaunch also waits for the
 * child's death signal before answering the identifier read with scenarioLine. The parent tests
 * then launch the controller in this process on the same folders and check what is detected,
 * offered, sent or kept.
 */
#include "kit/crash/EMBCrashReportingController.h"

#include "kit/crash/EMBInternalReport.h"
#include "kit/crash/capture/EMBProfiling.h"
#include "kit/crash/capture/tests/CaptureChild.h"
#include "kit/crash/tests/CrashReportingControllerFixture.h"

#include "platform/foundation/Files.h"
#include "platform/foundation/MainQueue.h"
#include "testing/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

namespace kit::testing {
namespace {

using platform::foundation::mainQueue;

// A whole launch in a child process: the app starts crash reporting and crashes, before its main queue's
// first turn or after it.
constexpr const char* kHomeVariable { "ZORVIK_LAUNCH_HOME" };
constexpr const char* kBundleVariable { "ZORVIK_LAUNCH_BUNDLE" };
constexpr const char* kCrashVariable { "ZORVIK_LAUNCH_CRASH" };

// The DISABLED_ prefix keeps a normal test run from executing it; startLaunch names it as the
// child's test. All three variables must be set, or the child fails here without trapping.
TEST(CrashReportingLaunch, DISABLED_Run)
{
    const char* home = std::getenv(kHomeVariable);
    const char* bundle = std::getenv(kBundleVariable);
    const char* crash = std::getenv(kCrashVariable);
    ASSERT_TRUE(home && bundle && crash);
    // Pointing home and bundle at the parent's device folders puts this launch's report where the
    // parent's controller later looks for reports of earlier launches.
    platform::foundation::Files::setHomeDirectory(home);
    platform::foundation::Files::setBundleDirectory(bundle);
    auto delegate = std::make_shared<ControllerDelegate>();
    auto controller
        = EMBCrashReportingController::initWithFileManager(std::make_shared<EMBFileManager>(), delegate);
    // If start fails, the child ends through the failed assertion rather than a signal, and
    // crashedLaunch then answers nullopt.
    ASSERT_TRUE(controller->startWithProfilingMark(EMBProfilingStart(), std::nullopt));
    // The handlers are in place by the time an app crashes, however busy the machine is.
    waitForCaptureSetUp();
    // The identifier goes out before any crash, so the parent knows which report folder this
    // launch owns even though the child never exits normally.
    say(controller->currentReport()->identifier());
    // "after-first-turn" runs the main queue to idle so its first turn has happened before the
    // crash; "before-first-turn" matches neither branch and traps straight away.
    if (std::string(crash) == "after-first-turn")
        mainQueue().runUntilIdle();
    // "when-told" blocks on one byte of input; any outcome of the read, including end of input,
    // lets the trap follow.
    if (std::string(crash) == "when-told") {
        char go = 0;
        (void)!read(STDIN_FILENO, &go, 1);
    }
    // Ending by a signal rather than a normal exit is what the parent's deathSignal waits for.
    __builtin_trap();
}

// Starts a whole launch of the app on the fixture's device in a child process, which crashes when `when`
// says (or when told, through its input, for "when-told").
std::unique_ptr<::testing::ChildProcess> startLaunch(
    const CrashReportingControllerFixture::Device& device, const char* when)
{
    return std::make_unique<::testing::ChildProcess>(crashChildCommand("CrashReportingLaunch.DISABLED_Run",
        { std::string(kHomeVariable) + "=" + device.home.string(),
            std::string(kBundleVariable) + "=" + device.bundle.string(),
            std::string(kCrashVariable) + "=" + when }));
}

// Runs a whole launch of the app on the fixture's device in a child process, which crashes `when`; answers
// the identifier of the report it left.
std::optional<std::string> crashedLaunch(
    const CrashReportingControllerFixture::Device& device, const char* when)
{
    auto child = startLaunch(device, when);
    auto identifier = scenarioLine(*child);
    // A child that exits without a signal, or is still alive after thirty seconds, gives nullopt
    // even if it sent an identifier, so callers' ASSERT_TRUE catches a launch that never crashed.
    if (!child->deathSignal(std::chrono::seconds(30)))
        return std::nullopt;
    return identifier;
}

TEST_F(EMBCrashReportingControllerTest, ALaunchStillRunningKeepsItsFolderFromAnotherProcessOnTheSameDevice)
{
    // The first child stays blocked on its input, with its report folder in active, until it is
    // written to.
    auto first = startLaunch(device(), "when-told");
    auto identifier = scenarioLine(*first);
    ASSERT_TRUE(identifier);
    auto folder = std::filesystem::path(m_files->activePath()) / *identifier;

    // A second process starts on the same folders and ends while the first runs.
    ASSERT_TRUE(launch());
    // waitUntilIdle lets the controller finish going through earlier reports before the folder and
    // the detected list are checked.
    m_controller->waitUntilIdle();
    EXPECT_TRUE(std::filesystem::exists(folder)) << "the running launch's folder is not an earlier launch's";
    EXPECT_EQ(m_delegate->detected, kNoEntries);
    endLaunch();

    // Once released the child traps; the next launch then detects exactly that identifier, and the
    // backend eventually receives it.
    first->write("go");
    ASSERT_TRUE(first->deathSignal(std::chrono::seconds(30)));
    ASSERT_TRUE(launch());
    m_controller->waitUntilIdle();
    EXPECT_EQ(m_delegate->detected, std::vector<std::string> { *identifier });
    // settle polls, because the report reaches the backend after launch() has returned.
    EXPECT_TRUE(settle([&] { return !m_backend.crashReports().reportsWithIdentifier(*identifier).empty(); }))
        << "the crash is reported";
}

TEST_F(EMBCrashReportingControllerTest, ALaunchThatDiedBeforeItsFirstTurnHasItsReportSentDuringTheNextStart)
{
    // Each row names when the child crashes, whether the delegate takes reports itself, and
    // whether the report must be sent during launch() instead of offered to the delegate; only a
    // crash before the first turn with a delegate that does not take reports is sent at once.
    struct Case {
        const char* crash;
        bool takesReports;
        bool sentDuringStart;
    };
    for (auto [crash, takesReports, sentDuringStart] : { Case { "before-first-turn", false, true },
             Case { "before-first-turn", true, false }, Case { "after-first-turn", false, false } }) {
        SCOPED_TRACE(std::string(crash) + (takesReports ? ", the app takes reports" : ""));
        // The stored count is taken before the crash, so the later check counts only this row's
        // upload.
        auto before = stored().size();
        auto identifier = crashedLaunch(device(), crash);
        ASSERT_TRUE(identifier);
        m_delegate->takesReports = takesReports;
        // Wait keeps an offered report open in the delegate until its answer in open is called
        // below.
        m_delegate->answer = ControllerDelegate::Answer::Wait;
        m_delegate->offered.clear();
        m_delegate->detected.clear();

        ASSERT_TRUE(launch());
        // Only the crash before the main queue's first turn makes the last launch count as failed.
        EXPECT_EQ(m_controller->lastLaunchFailed(), std::string(crash) == "before-first-turn");
        EXPECT_EQ(m_delegate->detected, std::vector<std::string> { *identifier });
        auto sent = m_backend.crashReports().reportsWithIdentifier(*identifier);
        EXPECT_EQ(sent.size(), sentDuringStart ? 1u : 0u);
        EXPECT_EQ(
            m_delegate->offered, sentDuringStart ? kNoEntries : std::vector<std::string> { *identifier });
        // An urgent send during start carries the signal record and leaves nothing in prepared.
        if (sentDuringStart) {
            EXPECT_NE(sent[0].file("signal.embrecord"), nullptr);
            EXPECT_EQ(entries(m_files->preparedPath()), kNoEntries);
        }
        // Each pending offer is answered false; the stored count check below then shows the
        // offered rows add no upload.
        for (const auto& answer : m_delegate->open)
            answer(false);
        m_delegate->open.clear();
        m_controller->waitUntilIdle();
        EXPECT_EQ(stored().size(), before + (sentDuringStart ? 1 : 0));
        endLaunch();
    }
}

TEST_F(EMBCrashReportingControllerTest, AnUrgentReportTheServiceCouldNotTakeIsSentAgainLaterInTheLaunch)
{
    auto identifier = crashedLaunch(device(), "before-first-turn");
    ASSERT_TRUE(identifier);
    // The service answers 500 to one POST, so the urgent upload during start fails and nothing is
    // stored when launch() returns.
    m_backend.failRoute("POST", "/sdk-api/*", 500, 1);
    ASSERT_TRUE(launch());
    EXPECT_TRUE(m_controller->lastLaunchFailed());
    EXPECT_TRUE(stored().empty());
    EXPECT_TRUE(logged("[Ember:Crash:Client] Urgent upload of"));
    // A later attempt in the same launch succeeds without offering the report, making two uploads
    // in all.
    ASSERT_TRUE(settle([&] { return !stored().empty() && entries(m_files->preparedPath()).empty(); }));
    EXPECT_EQ(m_backend.crashReports().reportsWithIdentifier(*identifier).size(), 1u);
    EXPECT_TRUE(m_delegate->offered.empty());
    EXPECT_EQ(uploadsReceived(), 2u);
}

}
}
