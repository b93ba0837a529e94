// The events and purchase validations that launches without the install's identifier kept, as the next
// launch that can sends them: each file stays until its request has been answered or is in the retry cache,
// so that a launch killed at any moment loses none, and what holds no kept request is set aside.

#include "attribution/tests/TrackerFixture.h"

#include "attribution/WayfinderHeldRequests.h"

#include "platform/foundation/Defaults.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Files.h"
#include "testing/ChildProcess.h"

#include <chrono>
#include <csignal>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace attribution::test {
namespace {

namespace fs = std::filesystem;
using platform::foundation::Dictionary;
using platform::foundation::Files;

class WayfinderHeldRequestsTest : public TrackerFixture {
protected:
    /// The App Store id the killed launches send under, so that their requests are told from the next
    /// launch's whenever they arrive.
    static constexpr const char* kKilledAppID { "2000000060" };

    void SetUp() override
    {
        TrackerFixture::SetUp();
        service()->addApp(kKilledAppID, kDevKey);
        ASSERT_TRUE(Files::writeText(m_bundle.path() / "receipt",
            R"({"bundle_id":"com.zorvik.Zorvik","in_app":[{"product_id":"alpha","transaction_id":"t-0"}]})"));
        m_environment.set("ZORVIK_BUNDLE_DIR", m_bundle.path().string());
    }

    static fs::path heldFolder() { return Files::homeDirectory() / "Library" / "Caches" / "WayfinderHeld"; }

    static void keep(const platform::foundation::DictionaryRef& record)
    {
        ASSERT_EQ(WayfinderHeldRequests::instance().keep(record), std::nullopt);
    }

    /// Keeps the event `name`, as a launch without the install's identifier does.
    static void keepEvent(const std::string& name)
    {
        keep(Dictionary::make({ { "event", name }, { "value", "1" }, { "newAPI", false } }));
    }

    /// Keeps the validation of a purchase of `product` in `transaction`.
    static void keepValidation(const std::string& product, const std::string& transaction)
    {
        keep(Dictionary::make({ { "validation",
            Dictionary::make({ { "product", product }, { "price", "4.99" }, { "currency", "GBP" },
                { "transaction", transaction } }) } }));
    }

    /// The events and the products of the validations kept.
    static std::multiset<std::string> kept()
    {
        std::multiset<std::string> names;
        for (const auto& held : WayfinderHeldRequests::instance().held()) {
            auto validation = held.record->get("validation").dictionary();
            names.insert(validation ? validation->get("product").stringValue()
                                    : held.record->get("event").stringValue());
        }
        return names;
    }

    /// A new process on the device whose home is `home`: the defaults are read again from their files.
    void newProcess(const fs::path& home)
    {
        settle();
        tracker.reset();
        tracker.setWayfinderDevKey(kDevKey);
        tracker.setAppleAppID(kAppID);
        Files::setHomeDirectory(m_elsewhere.path());
        platform::foundation::Defaults::standard();
        Files::setHomeDirectory(home);
        WayfinderRequestCache::instance().reset();
    }

    /// Whether `condition` holds within a minute, asked every few milliseconds.
    static bool eventually(const std::function<bool()>& condition)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    /// The event requests and receipt validations the service has received from killed launches.
    std::size_t fromKilledLaunches() const
    {
        std::size_t count = 0;
        for (const auto& request : received())
            count += request.appId == kKilledAppID;
        for (const auto& validation : service()->validations())
            count += validation.appId == kKilledAppID;
        return count;
    }

    /// Runs a launch on `home` that sends what it keeps, and kills it once the service has received `sent`
    /// more of its requests (its own event and its validations among them) and `pause` has passed.
    void killLaunch(const fs::path& home, std::size_t sent, std::chrono::microseconds pause)
    {
        auto base = fromKilledLaunches();
        ::testing::ChildProcess launch(
            { ZORVIK_HELD_REQUEST_REPLAYER, home.string(), kDevKey, kKilledAppID });
        ASSERT_EQ(launch.readLine(std::chrono::minutes(1)), "replaying");
        ASSERT_TRUE(eventually([&] { return fromKilledLaunches() >= base + sent; }));
        std::this_thread::sleep_for(pause);
        launch.signal(SIGKILL);
        ASSERT_EQ(launch.deathSignal(std::chrono::minutes(1)), SIGKILL);
    }

    /// How many times each of `names` arrived from request `from` on, from killed launches and from this
    /// process: as an event, or as the product of a "wf_purchase".
    struct Arrivals {
        std::map<std::string, int> killed;
        std::map<std::string, int> next;
    };
    Arrivals arrivals(std::size_t from, const std::vector<std::string>& names) const
    {
        Arrivals counted;
        auto requests = received();
        for (auto request = requests.begin() + long(from); request != requests.end(); ++request) {
            auto event = request->field("event").value_or("");
            for (const auto& name : names) {
                bool purchase = event == "wf_purchase"
                    && request->field("eventvalue").value_or("").find(name) != std::string::npos;
                if (event == name || purchase)
                    ++(request->appId == kKilledAppID ? counted.killed : counted.next)[name];
            }
        }
        return counted;
    }

    /// The log lines that start with `prefix`.
    std::vector<std::string> linesStartingWith(const std::string& prefix) const
    {
        std::lock_guard lock(m_logMutex);
        std::vector<std::string> lines;
        for (const auto& line : m_log) {
            if (line.starts_with(prefix))
                lines.push_back(line);
        }
        return lines;
    }

    ::testing::TemporaryDirectory m_elsewhere;
};

TEST_F(WayfinderHeldRequestsTest, AKillDuringTheReplayLosesNoKeptEventAndRepeatsOnlyThoseUnderWay)
{
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i)
        names.push_back("held" + std::to_string(i));
    std::mt19937 random(60);
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ::testing::TemporaryDirectory home;
        Files::setHomeDirectory(home.path());
        for (const auto& name : names)
            ASSERT_NO_FATAL_FAILURE(keepEvent(name));
        auto before = received().size();
        m_backend.delayRoute("POST", "/api/v3/iosevent", 0.25);
        ASSERT_NO_FATAL_FAILURE(
            killLaunch(home.path(), std::uniform_int_distribution<std::size_t>(0, names.size())(random),
                std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 250)(random))));
        auto left = kept();

        m_backend.clearHooks();
        newProcess(home.path());
        tracker.callServerWithEventName("next_launch");
        settle();
        auto [killed, next] = arrivals(before, names);
        std::size_t repeated = 0;
        for (const auto& name : names) {
            SCOPED_TRACE(name);
            EXPECT_GE(killed[name] + next[name], 1) << "none is lost";
            EXPECT_LE(killed[name], 1);
            EXPECT_EQ(next[name], int(left.count(name))) << "what was left is sent once";
            repeated += killed[name] && next[name];
        }
        EXPECT_LE(repeated, platform::foundation::DispatchQueue::kDefaultConcurrency)
            << "only the requests under way when the launch was killed are sent again";
        EXPECT_TRUE(kept().empty());
    }
}

TEST_F(WayfinderHeldRequestsTest, AKillDuringTheReplayLosesNoKeptPurchase)
{
    const std::vector<std::string> products { "alpha", "beta", "gamma" };
    std::mt19937 random(105);
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ::testing::TemporaryDirectory home;
        Files::setHomeDirectory(home.path());
        for (std::size_t i = 0; i < products.size(); ++i)
            ASSERT_NO_FATAL_FAILURE(keepValidation(products[i], "t-" + std::to_string(i)));
        auto before = received().size();
        m_backend.delayRoute("POST", "/validate-ios-receipt", 0.5);
        // Its own event, the validations, then the purchase events.
        ASSERT_NO_FATAL_FAILURE(
            killLaunch(home.path(), std::uniform_int_distribution<std::size_t>(0, 5)(random),
                std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 600)(random))));
        auto left = kept();

        m_backend.clearHooks();
        newProcess(home.path());
        tracker.callServerWithEventName("next_launch");
        settle();
        settle();
        auto [killed, next] = arrivals(before, products);
        for (const auto& product : products) {
            SCOPED_TRACE(product);
            EXPECT_GE(killed[product] + next[product], 1) << "no purchase is lost";
            EXPECT_LE(killed[product], 1);
            EXPECT_EQ(next[product], int(left.count(product))) << "what was left is validated and sent once";
        }
        EXPECT_TRUE(kept().empty());
    }
}

// What becomes of a kept event's request decides whether its file goes: it stays only while the request is
// neither answered nor in the retry cache, and is then sent by the next launch, not again by this one.
TEST_F(WayfinderHeldRequestsTest, AKeptEventsFileGoesOnceItsRequestIsAnsweredOrInTheRetryCache)
{
    struct Case {
        const char* name;
        int status;
        bool cacheFull;
        bool stays;
        bool delivered;
    };
    const std::vector<Case> cases {
        { "delivered", 0, false, false, true },
        { "refused for good", 400, false, false, false },
        { "failed, into the retry cache", 500, false, false, true },
        { "failed, the retry cache full", 500, true, true, true },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ::testing::TemporaryDirectory home;
        Files::setHomeDirectory(home.path());
        ASSERT_NO_FATAL_FAILURE(keepEvent("held"));
        newProcess(home.path());
        auto cache = *WayfinderRequestCache::instance().getCacheDirectoryPath();
        for (std::size_t i = 0; test.cacheFull && i < WayfinderRequestCache::kMaximumFiles; ++i)
            ASSERT_TRUE(Files::writeText(cache / ("filler" + std::to_string(i)), "version=3.0\nurl=x"));
        if (test.status)
            m_backend.failRoute("POST", "/api/v3/iosevent", test.status, 2);
        auto before = received().size();
        tracker.callServerWithEventName("live");
        settle();
        EXPECT_EQ(kept().size(), test.stays ? 1u : 0u);

        // Another request of this launch gets through and replays the retry cache: the kept event is not
        // sent again by this launch.
        tracker.callServerWithEventName("live");
        settle(WayfinderRequestCache::kReplayDelay);
        settle();
        EXPECT_EQ(kept().size(), test.stays ? 1u : 0u);

        for (std::size_t i = 0; test.cacheFull && i < WayfinderRequestCache::kMaximumFiles; ++i)
            fs::remove(cache / ("filler" + std::to_string(i)));
        newProcess(home.path());
        tracker.callServerWithEventName("next_launch");
        settle();
        EXPECT_EQ(kept().size(), 0u);
        auto [killed, next] = arrivals(before, { "held" });
        EXPECT_EQ(next["held"], test.delivered ? 1 : 0) << "sent once in all";
    }
}

TEST_F(WayfinderHeldRequestsTest, FilesThatHoldNoKeptRequestAreSetAsideAndTakeNoPlace)
{
    struct Damaged {
        const char* name;
        std::string content;
        const char* reason;
    };
    const std::vector<Damaged> damaged {
        { "1.json", "", "it is empty" },
        { "2.json", "\x01garbage", "malformed JSON" },
        { "3.json", R"({"event": "cut sh)", "malformed JSON" },
        { "4.json", R"(["event", "an array"])", "it holds no JSON object" },
        { "5.json", R"({"note": "no request"})", "it holds no event or validation" },
        { "6.json", "{\"event\": \"\xff\"}", "it is not UTF-8 text" },
        { "7.txt", R"({"event": "named as no kept request"})", "it is not a .json file" },
    };
    fs::create_directories(heldFolder());
    for (const auto& file : damaged)
        ASSERT_TRUE(Files::writeText(heldFolder() / file.name, file.content));
    fs::create_directory(heldFolder() / "8.json");
    const std::string earlier = "0.json.corrupt-20150114T120000Z";
    ASSERT_TRUE(Files::writeText(heldFolder() / earlier, "set aside before"));

    for (std::size_t i = 0; i < WayfinderHeldRequests::kMaximumFiles; ++i)
        ASSERT_NO_FATAL_FAILURE(keepEvent("e" + std::to_string(i))) << "the damaged files take no place";
    EXPECT_NE(
        WayfinderHeldRequests::instance().keep(Dictionary::make({ { "event", "one more" } })), std::nullopt);

    std::map<std::string, std::string> aside;
    for (const auto& entry : fs::directory_iterator(heldFolder())) {
        auto name = entry.path().filename().string();
        if (auto at = name.find(".corrupt-"); at != std::string::npos && name != earlier)
            aside[name.substr(0, at)] = name;
    }
    for (const auto& file : damaged) {
        SCOPED_TRACE(file.name);
        ASSERT_TRUE(aside.contains(file.name));
        auto bytes = Files::readBytes(heldFolder() / aside[file.name]);
        EXPECT_EQ(bytes ? std::string(bytes->begin(), bytes->end()) : "(unreadable)", file.content);
        auto lines = linesStartingWith(std::string("Wayfinder WARNING: WayfinderHeld/") + file.name + " ");
        ASSERT_EQ(lines.size(), 1u) << "said once";
        EXPECT_TRUE(lines[0].starts_with(std::string("Wayfinder WARNING: WayfinderHeld/") + file.name
            + " holds no kept request (" + file.reason))
            << lines[0];
        EXPECT_TRUE(lines[0].ends_with("); moved it to " + aside[file.name])) << lines[0];
    }
    EXPECT_TRUE(aside.contains("8.json")) << "a folder too";
    EXPECT_EQ(aside.size(), damaged.size() + 1);
    EXPECT_EQ(Files::readText(heldFolder() / earlier), "set aside before")
        << "what was set aside stays as it is";

    newProcess(m_home.path());
    tracker.callServerWithEventName("next_launch");
    settle();
    EXPECT_EQ(received().size(), WayfinderHeldRequests::kMaximumFiles + 1);
    EXPECT_TRUE(kept().empty());
    EXPECT_EQ(std::distance(fs::directory_iterator(heldFolder()), fs::directory_iterator()),
        long(damaged.size()) + 2)
        << "only what was set aside is left";
}

}
}
