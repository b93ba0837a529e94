// The store at the moments a kill can come between two steps of maintenance, looked at from outside: a copy
// of it taken there is what the next launch finds, and that launch must send every event the service has not
// taken yet, and none it has.

#include "kit/analytics/EMBAnalyticsController.h"

#include "kit/analytics/EMBAnalyticsEvent.h"
#include "kit/analytics/tests/EMBAnalyticsControllerFixture.h"
#include "kit/analytics/tests/EventLogLines.h"

#include "platform/foundation/Dictionary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <mutex>

namespace kit {
namespace {

namespace fs = std::filesystem;
using test::EMBAnalyticsControllerTest;
using test::kStart;

/// The numbers of the "numbered" events in `uploads` from `first` on, in the order sent.
std::vector<int> durableRemovalNumbersSent(
    const std::vector<testing::AnalyticsUpload>& uploads, std::size_t first)
{
    std::vector<int> numbers;
    for (auto upload = first; upload < uploads.size(); ++upload) {
        for (const auto& file : uploads[upload].files) {
            for (const auto& line : test::parseEventLog(file.data)) {
                if (line.key == "numbered")
                    numbers.push_back(int(line.json().dictionary()->get("n").integerValue()));
            }
        }
    }
    return numbers;
}

void durableRemovalLogNumbered(EMBAnalyticsController& controller, int priority, int number)
{
    controller.logEvent(std::make_shared<EMBAnalyticsEvent>(priority, kStart, "numbered",
        "event-" + std::to_string(number), platform::foundation::Dictionary::make({ { "n", number } })));
}

/// Replaces the store under `root` by `copy`.
void durableRemovalRestoreStore(const fs::path& root, const fs::path& copy)
{
    fs::remove_all(root);
    fs::copy(copy, root, fs::copy_options::recursive);
}

// Four launches leave a fragment each; the fifth packages them and uploads them one by one. As the service
// takes each upload, before it answers, the store is copied: a kill there leaves that copy. A launch on it
// repeats nothing of the uploads the service has answered already, only the one under way, and loses nothing.
TEST_F(EMBAnalyticsControllerTest, AnAcknowledgedPackageHasLeftTheStoreBeforeTheNextUploadBegins)
{
    constexpr int kLaunches { 4 };
    constexpr int kPerLaunch { 3 };
    for (int launchIndex = 0; launchIndex < kLaunches; ++launchIndex) {
        auto& controller = launch("session-" + std::to_string(launchIndex));
        for (int event = 0; event < kPerLaunch; ++event)
            durableRemovalLogNumbered(controller, 1, launchIndex * kPerLaunch + event);
    }
    launch("session-maintaining");
    announce(settings());
    ASSERT_TRUE(uploads().empty());

    auto route = testing::AnalyticsUploadStore::path("ios", "com.zorvik.Zorvik");
    std::mutex copiesMutex;
    std::vector<fs::path> copies;
    m_backend.setAnswerObserver([&](const ::testing::ServerRequest& request, int) {
        if (request.path != route)
            return;
        std::lock_guard lock(copiesMutex);
        auto copy = m_home.path() / ("killed-in-upload-" + std::to_string(copies.size()));
        fs::copy(root(), copy, fs::copy_options::recursive);
        copies.push_back(copy);
    });
    maintain();
    m_backend.setAnswerObserver(nullptr);
    releaseController();
    auto sent = uploads();
    ASSERT_GT(sent.size(), std::size_t(kLaunches)) << "one upload per fragment, the maintaining launch's too";
    ASSERT_EQ(copies.size(), sent.size());

    std::vector<int> all(kLaunches * kPerLaunch);
    std::ranges::generate(all, [number = 0]() mutable { return number++; });
    for (std::size_t inFlight = 0; inFlight < copies.size(); ++inFlight) {
        SCOPED_TRACE("killed while upload " + std::to_string(inFlight) + " was under way");
        durableRemovalRestoreStore(root(), copies[inFlight]);
        auto before = uploads().size();
        launch("session-after-" + std::to_string(inFlight));
        announce(settings());
        maintain();
        auto answered
            = durableRemovalNumbersSent(std::vector(sent.begin(), sent.begin() + long(inFlight)), 0);
        std::ranges::sort(answered);
        std::vector<int> owed;
        std::ranges::set_difference(all, answered, std::back_inserter(owed));
        auto again = durableRemovalNumbersSent(uploads(), before);
        std::ranges::sort(again);
        EXPECT_EQ(again, owed) << "the next launch sends what the service has not answered, and only that";
    }
}

// A fragment is packaged, then removed from the active ones file by file; a kill inside that removal leaves
// the whole package beside what is left of the fragment. The next launch sends every event once, whichever
// files of the fragment were left.
TEST_F(EMBAnalyticsControllerTest, AKillInsideTheRemovalOfAPackagedFragmentLosesNoEvent)
{
    struct LeftOver {
        const char* name;
        std::vector<std::string> files;
    };
    const std::vector<LeftOver> cases {
        { "both logs left", { "1.log", "2.log" } },
        { "the medium log left", { "1.log" } },
        { "the low log left", { "2.log" } },
        { "an empty folder left", {} },
    };
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const auto& leftOver = cases[index];
        SCOPED_TRACE(leftOver.name);
        fs::remove_all(root());
        auto before = uploads().size();
        auto session = "session-logged-" + std::to_string(index);
        auto& controller = launch(session);
        announce(settings());
        for (int number = 0; number < 6; ++number)
            durableRemovalLogNumbered(controller, 1 + number % 2, number);
        controller.waitUntilIdle();
        auto fragment = openFragment();
        auto whole = m_home.path() / ("fragment-" + std::to_string(index));
        fs::copy(fragment, whole, fs::copy_options::recursive);

        // The next launch packages the fragment and goes no further.
        auto& packaging = launch("session-packaging-" + std::to_string(index));
        std::atomic<bool> packaged { false };
        packaging.packageClosedSessionFragments([&](const auto&) { packaged = true; });
        ASSERT_TRUE(settle([&] { return packaged.load(); }));
        releaseController();
        ASSERT_FALSE(fs::exists(fragment)) << "packaging removed the fragment";
        ASSERT_EQ(uploads().size(), before);

        // Put back what a kill inside the removal leaves of the fragment.
        fs::create_directories(fragment);
        for (const auto& file : leftOver.files)
            fs::copy_file(whole / file, fragment / file);

        launch("session-after-" + std::to_string(index));
        announce(settings());
        maintain();
        auto numbers = durableRemovalNumbersSent(uploads(), before);
        std::ranges::sort(numbers);
        EXPECT_EQ(numbers, (std::vector<int> { 0, 1, 2, 3, 4, 5 }));
    }
}

}
}
