#include "kit/crash/capture/EMBSignal.h"

#include "kit/crash/capture/EMBFileReader.h"
#include "kit/crash/capture/tests/CaptureChild.h"
#include "platform/foundation/Dictionary.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <poll.h>
#include <sys/inotify.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace kit {
namespace {

using testing::startCaptureChild;

// Kills `child` as soon as its report at `report` holds `bytes` bytes, watching the report's folder for
// writes; a child that ends first is left to its end. 0 kills at once.
void killOnceWritten(
    ::testing::ChildProcess& child, const std::filesystem::path& report, std::uintmax_t bytes)
{
    int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, report.parent_path().c_str(), IN_CREATE | IN_MODIFY), 0);
    auto written = [&report] {
        std::error_code error;
        std::uintmax_t size = std::filesystem::file_size(report, error);
        return error ? 0 : size;
    };
    auto ended = [&child] {
        return child.deathSignal(std::chrono::milliseconds(0)) || child.wait(std::chrono::milliseconds(0));
    };
    // Each write wakes the watch; without one for a while the child may have ended, which no write tells.
    auto limit = std::chrono::steady_clock::now() + testing::kCaptureChildLimit;
    while (written() < bytes && !ended() && std::chrono::steady_clock::now() < limit) {
        pollfd ready { watch, POLLIN, 0 };
        char events[4096];
        if (poll(&ready, 1, 100) > 0)
            (void)!read(watch, events, sizeof events);
    }
    close(watch);
    child.signal(SIGKILL);
}

// Twenty moments in all, in two halves so that each test stays short: every child is killed once its report
// has a twentieth more of a whole report's bytes than the one before, from none at all to the end of its
// fault path.
class EMBSignalKill : public ::testing::TestWithParam<int> { };

TEST_P(EMBSignalKill, AReportKilledAtAnyMomentIsWholeOrReadAsPartial)
{
    constexpr int kMoments = 10;
    constexpr int kAllMoments = 2 * kMoments;
    auto reportIn
        = [](const ::testing::TemporaryDirectory& folder) { return folder.path() / "signal.embrecord"; };
    // How long a report of this scenario is, from one left to finish.
    ::testing::TemporaryDirectory whole;
    auto finished = startCaptureChild("fault-on-go", whole.path());
    ASSERT_EQ(testing::scenarioLine(*finished), "ready");
    finished->write("g");
    ASSERT_EQ(finished->deathSignal(testing::kCaptureChildLimit), SIGSEGV);
    std::uintmax_t length = std::filesystem::file_size(reportIn(whole));
    ASSERT_GT(length, 0u);

    const int first = GetParam() * kMoments;
    std::vector<std::unique_ptr<::testing::TemporaryDirectory>> folders;
    std::vector<std::unique_ptr<::testing::ChildProcess>> children;
    for (int moment = 0; moment < kMoments; ++moment) {
        folders.push_back(std::make_unique<::testing::TemporaryDirectory>());
        children.push_back(startCaptureChild("fault-on-go", folders.back()->path()));
    }
    for (auto& child : children)
        ASSERT_EQ(testing::scenarioLine(*child), "ready");
    for (int moment = 0; moment < kMoments; ++moment) {
        int at = first + moment;
        // The last moment waits for the report to be finished.
        std::uintmax_t bytes
            = at + 1 == kAllMoments ? UINTMAX_MAX : length * std::uintmax_t(at) / (kAllMoments - 1);
        children[std::size_t(moment)]->write("g");
        killOnceWritten(*children[std::size_t(moment)], reportIn(*folders[std::size_t(moment)]), bytes);
    }
    int wholeReports = 0;
    for (int moment = 0; moment < kMoments; ++moment) {
        SCOPED_TRACE(first + moment);
        auto death = children[std::size_t(moment)]->deathSignal(testing::kCaptureChildLimit);
        EXPECT_TRUE(death == SIGKILL || death == SIGSEGV) << death.value_or(0);
        auto sections = EMBFileReadSections(reportIn(*folders[std::size_t(moment)]).string(), false);
        if (!sections)
            continue;
        EXPECT_TRUE(sections->skippedLines.empty()) << "a kill leaves no broken line before the last";
        if (!sections->partial() && !sections->records.empty()) {
            ++wholeReports;
            EXPECT_TRUE(sections->records.front()->contains("signal"));
        }
    }
    if (GetParam() == 1) {
        EXPECT_GT(wholeReports, 0) << "the last moment finds the report written";
    }
}

INSTANTIATE_TEST_SUITE_P(Halves, EMBSignalKill, ::testing::Values(0, 1));

}
}
