// Failures of the store are heard: logged always, once per cause, with the path and the system's reason;
// and what was written before them stays.

#include "kit/analytics/EMBAnalyticsController.h"

#include "kit/analytics/EMBAnalyticsEvent.h"
#include "kit/analytics/tests/EMBAnalyticsControllerFixture.h"
#include "kit/analytics/tests/EventLogLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/resource.h>

namespace kit {
namespace {

namespace fs = std::filesystem;
using test::EMBAnalyticsControllerTest;

class EMBAnalyticsControllerFailureTest : public EMBAnalyticsControllerTest {
protected:
    void logNumbered(int number)
    {
        m_controller->logEvent(std::make_shared<EMBAnalyticsEvent>(1, test::kStart, "numbered",
            "event-" + std::to_string(number), platform::foundation::Dictionary::make({ { "n", number } })));
    }

    std::size_t timesLogged(const std::string& text) const
    {
        auto lines = log();
        return static_cast<std::size_t>(std::ranges::count_if(
            lines, [&](const auto& line) { return line.find(text) != std::string::npos; }));
    }

    /// The numbers of the events in the open fragment's medium-priority file, every line whole.
    std::vector<int> numbersWritten()
    {
        std::vector<int> numbers;
        for (const auto& line : test::eventLogLines(openFragment() / "1.log")) {
            if (line.key == "numbered")
                numbers.push_back(int(line.json().dictionary()->get("n").integerValue()));
        }
        return numbers;
    }
};

TEST_F(EMBAnalyticsControllerFailureTest, AFullDiskIsHeardOnceAndTheEventsAroundItStay)
{
    auto& controller = launch();
    logNumbered(0);
    controller.waitUntilIdle();
    auto file = openFragment() / "1.log";
    auto size = fs::file_size(file);

    // The disk is full: no file of the process may grow past the size it has now.
    auto ignored = std::signal(SIGXFSZ, SIG_IGN);
    rlimit before {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit full = before;
    full.rlim_cur = size;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    for (int number = 1; number <= 3; ++number)
        logNumbered(number);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
    std::signal(SIGXFSZ, ignored);

    logNumbered(4);
    controller.waitUntilIdle();
    EXPECT_EQ(numbersWritten(), (std::vector<int> { 0, 4 }))
        << "the event before the full disk stays, the one after it is written whole";
    EXPECT_EQ(timesLogged("[Ember:Tally] Unable to append to the log file of priority 1 {"), 1u);
    EXPECT_TRUE(logged(file.string())) << "the path is named";
    EXPECT_TRUE(logged("File too large")) << "so is the system's reason";
}

TEST_F(EMBAnalyticsControllerFailureTest, AStoreThatCannotHoldTheLogFileIsHeardOnce)
{
    auto& controller = launch();
    // Something that is no directory stands where the open fragment's directory was.
    fs::remove_all(openFragment());
    platform::foundation::Files::writeText(openFragment(), "in the way");
    for (int number = 0; number < 3; ++number)
        logNumbered(number);
    controller.waitUntilIdle();
    EXPECT_EQ(timesLogged("[Ember:Tally] Unable to create a new log file for priority 1 {"), 1u);
    EXPECT_TRUE(logged((openFragment() / "1.log").string()));
    EXPECT_TRUE(logged("Not a directory"));
}

}
}
