// Launches whose standard defaults file is there but cannot be read or looked up: the install's identifier
// and counters are unknown then, not absent, so such a launch must not look like a new install to the
// service; its events and purchases wait for the next launch that can read them.

#include "attribution/tests/TrackerFixture.h"

#include "attribution/WayfinderHeldRequests.h"

#include "platform/foundation/Defaults.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/MainQueue.h"
#include "platform/ui/Application.h"
#include "testing/UnreadableFile.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace attribution::test {
namespace {

namespace fs = std::filesystem;
using platform::foundation::Defaults;
using platform::foundation::mainQueue;

class WayfinderUnreadableDefaultsTest : public TrackerFixture {
protected:
    // The bundle gets a receipt holding one in-app purchase, so receipt validation has something
    // to read.
    void SetUp() override
    {
        TrackerFixture::SetUp();
        ASSERT_TRUE(platform::foundation::Files::writeText(m_bundle.path() / "receipt",
            R"({"bundle_id":"com.zorvik.Zorvik","in_app":[{"product_id":"pro","transaction_id":"t-1"}]})"));
    }

    /// Validates a purchase of "pro" in `transaction`; the failure block's texts go to `failures`.
    void purchase(const std::string& transaction)
    {
        tracker.validateAndTrackInAppPurchase("pro", "4.99", "GBP", transaction, {}, nullptr,
            [this](
                const std::optional<platform::foundation::Error>& error, const platform::foundation::Value&) {
                // The failure block's texts are collected in order, with "(no error)" when it
                // reports none, so tests can count blocks and read the latest.
                failures.push_back(error ? error->localizedDescription() : "(no error)");
            });
        settle();
        // A second settle lets work queued during the first one finish as well.
        settle();
    }

    /// A new process on the same device: the standard defaults are read again from their file.
    void newProcess()
    {
        settle();
        // The tracker is cleared, and the dev key and app id it needs before sending are set
        // again.
        tracker.reset();
        tracker.setWayfinderDevKey(kDevKey);
        tracker.setAppleAppID(kAppID);
        // Defaults::standard() is called while the home directory points at m_elsewhere, and then
        // m_home is restored.
        platform::foundation::Files::setHomeDirectory(m_elsewhere.path());
        Defaults::standard();
        platform::foundation::Files::setHomeDirectory(m_home.path());
    }

    /// A launch as the app makes it: its launch request, an in-app event, and a move to the background.
    void launchAndLeave()
    {
        tracker.trackAppLaunch();
        mainQueue().advance(WayfinderTracker::kLaunchDelay);
        settle();
        tracker.trackEvent("invoice_sent", "1");
        // A short step lets the event's send fire before the app moves to the background.
        mainQueue().advance(0.01);
        settle();
        platform::foundation::NotificationCenter::defaultCenter().post(
            platform::ui::Application::didEnterBackgroundNotification);
        settle();
        // A minute passes, so the next launch is far past the gap that suppresses close launches.
        mainQueue().advance(60);
    }

    /// The values of field `name` of every request received, in order.
    std::vector<std::string> fields(const char* name) const
    {
        std::vector<std::string> values;
        for (const auto& request : received())
            values.push_back(request.field(name).value_or("(missing)"));
        return values;
    }

    ::testing::TemporaryDirectory m_elsewhere;
    std::vector<std::string> failures;
};

TEST_F(WayfinderUnreadableDefaultsTest, ALaunchThatCannotReadTheIdentifierCountsNothingAndKeepsItsEvents)
{
    launchAndLeave();
    // Events count apart from launches, so both requests carry counter 1.
    ASSERT_EQ(fields("counter"), (std::vector<std::string> { "1", "1" })) << "the launch, then the event";
    auto uid = fields("uid").front();
    // The background move in launchAndLeave made one statistic.
    ASSERT_EQ(service()->statistics().size(), 1u);
    fs::path file = Defaults::standard()->file();

    // Each kind is a different way of leaving the defaults file present but unreadable; every kind
    // must behave the same.
    auto kinds = ::testing::FileOutOfReach::kinds();
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        // Requests are counted before the unreadable launch, so any request it sent would show up
        // as growth.
        auto before = received().size();
        {
            ::testing::FileOutOfReach unreadable(kind, file);
            ASSERT_TRUE(unreadable.made());
            newProcess();
            launchAndLeave();
            purchase("t-" + kind.name);
            EXPECT_EQ(received().size(), before) << "neither the launch nor the event went out";
            EXPECT_EQ(service()->statistics().size(), 1u) << "nor the time in the app";
            EXPECT_TRUE(service()->validations().empty()) << "nor the receipt";
            EXPECT_TRUE(logged("Wayfinder: the install's identifier cannot be read or kept in this launch: "
                               "the launch is not sent"));
            EXPECT_TRUE(logged("Wayfinder: the install's identifier cannot be read or kept in this launch: "
                               "the event \"invoice_sent\" is kept for the next launch that can read it"));
            EXPECT_TRUE(logged("Wayfinder: the install's identifier cannot be read or kept in this launch: "
                               "the receipt validation of the transaction \"t-"
                + kind.name + "\" is kept for the next launch that can read it"));
            EXPECT_EQ(failures.back(),
                "The install's identifier cannot be read in this launch: the purchase is validated and "
                "tracked "
                "by the next launch that can read it.");
            // Nothing was written under WayfinderUserId, so no fresh identifier could later
            // replace the install's own.
            EXPECT_EQ(Defaults::standard()->value("WayfinderUserId"), platform::foundation::Value())
                << "no identifier made, not even in memory";
        }
    }
    // Each unreadable launch ran the purchase's failure block exactly once.
    EXPECT_EQ(failures.size(), kinds.size()) << "one block for each purchase";

    // The file reads again: the install goes on where it was, and what the other launches kept goes out.
    auto before = received().size();
    newProcess();
    launchAndLeave();
    auto uids = fields("uid");
    EXPECT_EQ(std::set(uids.begin(), uids.end()), std::set<std::string> { uid }) << "one install";
    std::map<std::string, int> events;
    std::vector<int> inApp;
    auto requests = received();
    // Only requests sent after the file became readable again are inspected.
    for (auto request = requests.begin() + long(before); request != requests.end(); ++request) {
        ++events[request->field("event").value_or("(none)")];
        inApp.push_back(std::stoi(request->field("iaecounter").value_or("0")));
        if (request->field("event") == "Launched") {
            // Only the first launch and this one were counted, so the launch counter is 2, not 2
            // plus the number of kinds.
            EXPECT_EQ(request->field("counter"), "2") << "the launches that could not count are not counted";
            EXPECT_EQ(request->field("sessioncounter"), "2");
        }
    }
    int kept = int(kinds.size());
    // This launch sends one event of its own, and each unreadable launch kept one event and one
    // purchase. With three kinds that makes 1 launch, 4 invoice_sent and 3 wf_purchase requests.
    EXPECT_EQ(events,
        (std::map<std::string, int> {
            { "Launched", 1 }, { "invoice_sent", 1 + kept }, { "wf_purchase", kept } }));
    std::sort(inApp.begin(), inApp.end());
    // With k kinds there are 2 + 2k requests, and their sorted iaecounters must be 1 through 2 +
    // 2k; with three kinds that is 1 to 8.
    std::vector<int> counted(std::size_t(2 + 2 * kept));
    std::iota(counted.begin(), counted.end(), 1);
    EXPECT_EQ(inApp, counted) << "the launch with the first launch's one event, then each event counted once";
    auto validations = service()->validations();
    ASSERT_EQ(validations.size(), kinds.size());
    for (const auto& validation : validations)
        EXPECT_EQ(validation.wayfinderId, uid);

    // Sent once: the next launch sends only its own.
    before = received().size();
    newProcess();
    launchAndLeave();
    // Only this launch's own launch and event go out: what was held was sent once and removed.
    EXPECT_EQ(received().size(), before + 2);
    EXPECT_TRUE(fs::is_empty(m_home.path() / "Library" / "Caches" / "WayfinderHeld"));
}

TEST_F(WayfinderUnreadableDefaultsTest, WhatCannotBeKeptIsRefusedAloudAndAPurchaseIsKeptOnce)
{
    launchAndLeave();
    auto before = received().size();
    fs::path file = Defaults::standard()->file();
    fs::path held = m_home.path() / "Library" / "Caches" / "WayfinderHeld";
    {
        ::testing::FileOutOfReach unreadable(::testing::FileOutOfReach::kinds().front(), file);
        ASSERT_TRUE(unreadable.made());
        newProcess();
        // Only transaction t-1 is in the receipt, and it is asked for twice.
        purchase("t-1");
        purchase("t-1");
        EXPECT_EQ(std::distance(fs::directory_iterator(held), fs::directory_iterator()), 1)
            << "a transaction asked for again is kept once";
        // Counting from 1 because the held purchase already holds one file, this fills the folder
        // up to kMaximumFiles; each keep() here returns std::nullopt.
        for (std::size_t index = 1; index < WayfinderHeldRequests::kMaximumFiles; ++index)
            ASSERT_EQ(WayfinderHeldRequests::instance().keep(platform::foundation::Dictionary::make(
                          { { "event", "filler" }, { "newAPI", false } })),
                std::nullopt);
        // The folder is full, so this event can be neither sent nor kept.
        tracker.trackEvent("invoice_sent", "1");
        // The purchase of t-2 cannot be kept either, and its failure block gets the second message
        // below.
        purchase("t-2");
        EXPECT_TRUE(
            loggedStartingWith("Wayfinder WARNING: the install's identifier cannot be read or kept in "
                               "this launch, and the event \"invoice_sent\" cannot be kept for a later "
                               "one (the folder "))
            << "and is not sent";
        EXPECT_EQ(failures.back(),
            "The install's identifier cannot be read in this launch, and the purchase could not be kept for "
            "a "
            "later one.");
    }
    newProcess();
    launchAndLeave();
    auto requests = received();
    std::map<std::string, std::size_t> events;
    for (auto request = requests.begin() + long(before); request != requests.end(); ++request)
        ++events[request->field("event").value_or("(none)")];
    // After recovery the launch sends its own launch and event, the kMaximumFiles - 1 fillers, and
    // t-1's purchase once; the refused event and purchase never appear.
    EXPECT_EQ(events,
        (std::map<std::string, std::size_t> { { "Launched", 1 },
            { "filler", WayfinderHeldRequests::kMaximumFiles - 1 }, { "invoice_sent", 1 },
            { "wf_purchase", 1 } }))
        << "the one launch's own, and what was kept";
    ASSERT_EQ(service()->validations().size(), 1u);
    // Everything held was sent and its files removed.
    EXPECT_TRUE(fs::is_empty(held));
}

}
}
