// The store survives a process killed at any moment: a child logs events, packages and uploads them to the
// local back-end, and dies by SIGKILL at a seeded moment; a second launch sends what is left. Every event
// the child had written arrives, whole, and the only events sent twice are those of the one upload that was
// under way at the kill.

#include "kit/analytics/EMBAnalyticsController.h"

#include "kit/analytics/EMBAnalyticsEvent.h"
#include "kit/analytics/tests/EMBAnalyticsControllerFixture.h"
#include "kit/analytics/tests/EventLogLines.h"
#include "kit/core/Cairn.h"

#include "platform/foundation/Dictionary.h"
#include "testing/ChildProcess.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace kit {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::foundation::Dictionary;
using test::EMBAnalyticsControllerTest;

constexpr const char* kHomeVariable { "TALLY_KILL_HOME" };
constexpr const char* kModeVariable { "TALLY_KILL_MODE" };

/// The child's side: the store and settings of the parent's home.
class EMBAnalyticsKillChild : public EMBAnalyticsControllerTest {
protected:
    fs::path home() const { return std::getenv(kHomeVariable); }

    void useParentsHome()
    {
        platform::foundation::Files::setHomeDirectory(home());
        Cairn::sharedSDK().reset();
        Cairn::sharedSDK().setAPIKey(testing::KitService::acceptedAPIKey());
        m_controller = EMBAnalyticsController::create(
            std::string(std::getenv(kModeVariable)), home() / "analytics", std::nullopt);
        ASSERT_NE(m_controller, nullptr);
    }
};

// Logs numbered medium-priority events (each written when the call returns, then acknowledged in a file of
// its own) while maintenance packages and uploads without pause, until killed.
TEST_F(EMBAnalyticsKillChild, DISABLED_LogsAndMaintainsUntilKilled)
{
    useParentsHome();
    int acknowledged = ::open((home() / "acknowledged").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    ASSERT_GE(acknowledged, 0);
    std::atomic<int> chains { 0 };
    for (int number = 0;; ++number) {
        auto values = Dictionary::make({ { "n", number }, { "round", std::getenv(kModeVariable) } });
        m_controller->logEvent(std::make_shared<EMBAnalyticsEvent>(
            1, test::kStart, "numbered", "event-" + std::to_string(number), values));
        auto line = std::to_string(number) + "\n";
        ASSERT_EQ(::write(acknowledged, line.data(), line.size()), ssize_t(line.size()));
        if (number % 7 == 0 && chains < 2) {
            ++chains;
            m_controller->maintainSessionFragments([&](const auto&) { --chains; });
        }
        platform::foundation::mainQueue().runUntilIdle();
        std::this_thread::sleep_for(300us);
    }
}

/// One child's round: its home, when to kill it, and the child itself once started.
struct KillRound {
    fs::path home;
    std::size_t events { 0 };
    std::chrono::microseconds extra {};
    std::unique_ptr<::testing::ChildProcess> child;
};

class EMBAnalyticsKillTest : public EMBAnalyticsControllerTest {
protected:
    static std::set<int> acknowledged(const fs::path& home)
    {
        std::set<int> numbers;
        std::istringstream lines(test::readFile(home / "acknowledged"));
        for (std::string line; std::getline(lines, line);)
            numbers.insert(std::stoi(line));
        return numbers;
    }

    /// Points the kit platform at `home`, whose cached settings upload to the back-end.
    void useHome(const fs::path& home)
    {
        platform::foundation::Files::setHomeDirectory(home);
        Cairn::sharedSDK().reset();
        Cairn::sharedSDK().setAPIKey(testing::KitService::acceptedAPIKey());
    }

    /// Starts the logging child of `round`, session "killed-<index>".
    static void start(KillRound& round, std::size_t index)
    {
        char self[PATH_MAX] {};
        ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
        round.child = std::make_unique<::testing::ChildProcess>(std::vector<std::string> { "/bin/sh", "-c",
            std::string("exec env ") + kHomeVariable + "=\"$0\" " + kModeVariable + "=\"$1\" "
                + "ASAN_OPTIONS=detect_leaks=0 \"$2\" --gtest_also_run_disabled_tests "
                + "--gtest_filter=EMBAnalyticsKillChild.DISABLED_LogsAndMaintainsUntilKilled >/dev/null 2>&1",
            round.home.string(), "killed-" + std::to_string(index), self });
    }
};

TEST_F(EMBAnalyticsKillTest, AKillAtAnyMomentLosesNothingAndRepeatsAtMostTheUploadUnderWay)
{
    // Thirty children, a few at a time, each on a home of its own whose cached settings upload to the
    // back-end and maintain by size too; each is killed once it has written a seeded number of events.
    std::mt19937 seeded(41);
    std::vector<KillRound> rounds(30);
    for (std::size_t index = 0; index < rounds.size(); ++index) {
        auto& round = rounds[index];
        round.home = m_home.path() / ("round-" + std::to_string(index));
        round.events = std::uniform_int_distribution<std::size_t>(1, 150)(seeded);
        round.extra = std::chrono::microseconds(std::uniform_int_distribution(0, 3000)(seeded));
        useHome(round.home);
        auto path = CRNSettingsOnboardingManager::settingsPath();
        fs::create_directories(path.parent_path());
        ASSERT_TRUE(platform::foundation::Files::writeText(
            path, platform::foundation::toJson(settings({ { "max_byte_size_per_file", 600 } }))));
    }
    constexpr std::size_t kAtOnce { 6 };
    for (std::size_t first = 0; first < rounds.size(); first += kAtOnce) {
        auto end = std::min(rounds.size(), first + kAtOnce);
        for (auto index = first; index < end; ++index)
            start(rounds[index], index);
        auto deadline = std::chrono::steady_clock::now() + 60s;
        for (std::size_t running = end - first; running > 0 && std::chrono::steady_clock::now() < deadline;) {
            for (auto index = first; index < end; ++index) {
                auto& round = rounds[index];
                if (!round.child || acknowledged(round.home).size() < round.events)
                    continue;
                std::this_thread::sleep_for(round.extra);
                round.child->signal(SIGKILL);
                EXPECT_EQ(round.child->deathSignal(30s), SIGKILL);
                round.child.reset();
                --running;
            }
            std::this_thread::sleep_for(1ms);
        }
    }

    std::size_t duplicatesSeen = 0;
    for (std::size_t index = 0; index < rounds.size(); ++index) {
        const auto& round = rounds[index];
        SCOPED_TRACE("round " + std::to_string(index) + ", killed " + std::to_string(round.extra.count())
            + " us after " + std::to_string(round.events) + " events");
        ASSERT_FALSE(round.child) << "the child never wrote its events";
        // The next launch sends what is left.
        auto before = uploads().size();
        useHome(round.home);
        m_controller = EMBAnalyticsController::create("after", round.home / "analytics", std::nullopt);
        ASSERT_NE(m_controller, nullptr);
        maintain();
        releaseController();

        auto all = uploads();
        std::map<int, int> timesSent;
        std::vector<std::set<int>> perUpload;
        auto killedSession = "killed-" + std::to_string(index);
        for (const auto& upload : all) {
            perUpload.emplace_back();
            for (const auto& file : upload.files) {
                for (const auto& line : test::parseEventLog(file.data)) {
                    auto payload = line.json().dictionary();
                    if (line.key != "numbered" || payload->get("round").stringValue() != killedSession)
                        continue;
                    int number = int(payload->get("n").integerValue());
                    ++timesSent[number];
                    perUpload.back().insert(number);
                }
            }
        }
        EXPECT_GT(all.size(), before) << "the next launch sends what was left";
        auto written = acknowledged(round.home);
        EXPECT_GE(written.size(), round.events);
        for (int number : written)
            EXPECT_TRUE(timesSent.contains(number)) << "event " << number << " lost";
        std::set<int> repeated;
        for (const auto& [number, times] : timesSent) {
            EXPECT_LE(times, 2) << "event " << number;
            if (times > 1)
                repeated.insert(number);
        }
        duplicatesSeen += repeated.size();
        bool oneUpload = repeated.empty() || std::ranges::any_of(perUpload, [&](const std::set<int>& sent) {
            return std::ranges::includes(sent, repeated);
        });
        EXPECT_TRUE(oneUpload) << repeated.size() << " events sent twice from more than one upload";
    }
    useHome(m_home.path());
    std::cout << "[ kills    ] " << rounds.size() << " kills, " << duplicatesSeen
              << " events sent twice in all\n";
}

}
}
