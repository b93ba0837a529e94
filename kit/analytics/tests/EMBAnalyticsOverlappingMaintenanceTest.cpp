// Two maintenance chains at once, as a timer fire and a high-priority event start them: the second runs its
// pruning and clean-up while the first is still uploading what it listed.

#include "kit/analytics/EMBAnalyticsController.h"

#include "kit/analytics/EMBAnalyticsEvent.h"
#include "kit/analytics/tests/EMBAnalyticsControllerFixture.h"
#include "kit/analytics/tests/EventLogLines.h"
#include "kit/core/Cairn.h"

#include "platform/foundation/Dictionary.h"
#include "platform/foundation/MainQueue.h"
#include "testing/server/Gate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>

namespace kit {
namespace {

namespace fs = std::filesystem;
using platform::foundation::Error;
using test::EMBAnalyticsControllerTest;
using test::kStart;

/// The numbers of the "numbered" events in `uploads`, in the order sent.
std::vector<int> overlappingNumbersSent(const std::vector<testing::AnalyticsUpload>& uploads)
{
    std::vector<int> numbers;
    for (const auto& upload : uploads) {
        for (const auto& file : upload.files) {
            for (const auto& line : test::parseEventLog(file.data)) {
                if (line.key == "numbered")
                    numbers.push_back(int(line.json().dictionary()->get("n").integerValue()));
            }
        }
    }
    return numbers;
}

// The first chain lists three closed fragments (one with events, two in which nothing was logged) and holds
// at its first upload; a second chain runs whole meanwhile. Every fragment the first listed goes out once,
// whether the second's pruning has room or must drop files, and nothing is reported missing.
TEST_F(EMBAnalyticsControllerTest, ASecondMaintenanceLeavesAloneWhatTheRunningUploadListed)
{
    struct Room {
        const char* name;
        int maxPendingSendFileCount;
    };
    const std::vector<Room> rooms { { "room to spare", 100 }, { "no room", 0 } };
    auto route = testing::AnalyticsUploadStore::path("ios", "com.zorvik.Zorvik");
    auto uploadRequests = [&] {
        auto requests = m_backend.requests();
        return std::ranges::count_if(requests, [&](const auto& request) { return request.path == route; });
    };
    for (const auto& room : rooms) {
        SCOPED_TRACE(room.name);
        fs::remove_all(root());
        auto before = uploads().size();
        auto requestsBefore = uploadRequests();
        auto sentNow = [&] {
            auto all = uploads();
            return std::vector(all.begin() + long(before), all.end());
        };
        clearLog();
        auto& controller = launch(std::string("session-") + room.name);
        announce(settings({ { "max_pending_send_file_count", room.maxPendingSendFileCount } }));
        for (int number = 0; number < 3; ++number)
            controller.logEvent(
                std::make_shared<EMBAnalyticsEvent>(1, kStart, "numbered", "event-" + std::to_string(number),
                    platform::foundation::Dictionary::make({ { "n", number } })));
        // Two more fragments closed with nothing in them, each a second later than the one before.
        for (int closed = 0; closed < 2; ++closed) {
            platform::foundation::mainQueue().advance(1);
            std::atomic<bool> opened { false };
            controller.openNewSessionFragment([&](const auto&) { opened = true; });
            ASSERT_TRUE(settle([&] { return opened.load(); }));
        }

        testing::Gate held;
        m_backend.holdRoute("POST", route, held);
        std::atomic<bool> firstDone { false };
        controller.maintainSessionFragments([&](const auto&) { firstDone = true; });
        ASSERT_TRUE(settle([&] { return uploadRequests() > requestsBefore; }));
        std::atomic<bool> secondDone { false };
        controller.maintainSessionFragments([&](const auto&) { secondDone = true; });
        ASSERT_TRUE(settle([&] { return secondDone.load(); }));
        EXPECT_FALSE(firstDone);
        held.open();
        m_backend.clearHooks();
        ASSERT_TRUE(settle([&] { return firstDone.load(); }));
        controller.waitUntilIdle();

        EXPECT_EQ(sentNow().size(), 3u) << "one upload per fragment listed, the empty ones too";
        EXPECT_EQ(overlappingNumbersSent(sentNow()), (std::vector<int> { 0, 1, 2 }));
        EXPECT_FALSE(logged("Unable to transmit session fragment"));
        EXPECT_FALSE(logged("Unable to delete session fragment directory"));
        EXPECT_TRUE(test::filesBelow(root() / "v1" / "PACKAGED").empty()) << "what was sent left the store";

        maintain();
        EXPECT_EQ(overlappingNumbersSent(sentNow()), (std::vector<int> { 0, 1, 2 }))
            << "and is not sent again";
    }
}

// A second maintenance that starts while the first one's upload is in flight skips its own transmission with
// the in-progress error, uploading nothing twice; the rest of its chain runs.
TEST_F(EMBAnalyticsControllerTest, ATransmissionWhileAnUploadIsInFlightFailsAsInProgress)
{
    auto route = testing::AnalyticsUploadStore::path("ios", "com.zorvik.Zorvik");
    auto uploadRequests = [&] {
        auto requests = m_backend.requests();
        return std::ranges::count_if(requests, [&](const auto& request) { return request.path == route; });
    };
    auto& controller = launch();
    announce(settings());
    Cairn::sharedSDK().setDebug(true);
    controller.logEvent(std::make_shared<EMBAnalyticsEvent>(
        1, kStart, "numbered", "event-0", platform::foundation::Dictionary::make({ { "n", 0 } })));
    testing::Gate held;
    m_backend.holdRoute("POST", route, held);
    std::atomic<bool> firstDone { false };
    controller.maintainSessionFragments([&](const auto&) { firstDone = true; });
    ASSERT_TRUE(settle([&] { return uploadRequests() == 1; }));

    std::mutex mutex;
    std::optional<std::optional<Error>> transmitted;
    controller.transmitPackagedSessionFragments([&](const std::optional<Error>& error) {
        std::lock_guard lock(mutex);
        transmitted = error;
    });
    std::atomic<bool> secondDone { false };
    controller.maintainSessionFragments([&](const auto&) { secondDone = true; });
    ASSERT_TRUE(settle([&] { return secondDone.load(); }));
    {
        std::lock_guard lock(mutex);
        ASSERT_TRUE(transmitted.has_value());
        ASSERT_TRUE(transmitted->has_value()) << "a transmission while an upload runs does not succeed";
        EXPECT_EQ((*transmitted)->domain(), EMBAnalyticsController::kErrorDomain);
        EXPECT_EQ((*transmitted)->code(), EMBAnalyticsController::kTransmissionInProgressCode);
    }
    EXPECT_TRUE(
        logged("[Ember:Tally] Unable to transmit packaged session fragments {The operation couldn't be "
               "completed. (EMBAnalyticsControllerErrorDomain error -1.)}"))
        << "the second chain skipped its transmission and went on";
    EXPECT_FALSE(firstDone);
    EXPECT_EQ(uploadRequests(), 1);

    held.open();
    m_backend.clearHooks();
    ASSERT_TRUE(settle([&] { return firstDone.load(); }));
    controller.waitUntilIdle();
    EXPECT_EQ(overlappingNumbersSent(uploads()), std::vector<int> { 0 });
    EXPECT_EQ(uploadRequests(), 1);

    // What the second chain packaged waits for the next pass, which sends nothing twice.
    maintain();
    EXPECT_EQ(overlappingNumbersSent(uploads()), std::vector<int> { 0 });
    EXPECT_TRUE(test::filesBelow(root() / "v1" / "PACKAGED").empty());
}

}
}
