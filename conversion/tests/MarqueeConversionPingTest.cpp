/*
 * Tests the public entry points, MarqueeConversionPing's static calls and the ACT and ADT reporter
 * make and report functions, against the fixture's backend. reportedPings() is the common check:
 * it turns the main queue until the pinger store is empty, then keeps only pings without the
 * "auto" parameter, so automated usage pings from enrolled IDs do not change the counts. The tests
 * cover how the service is chosen by type, referrers registered from an opening URL, screen names
 * in remarketing data, enrolment in the automated usage tracker, values changed before report(),
 * refusals without an advertising identifier or an ID, and delivery from many threads at once.
 */
#include "conversion/MarqueeConversionPing.h"
#include "conversion/ACTApplication.h"
#include "conversion/ACTAutomatedUsageTracker.h"
#include "conversion/ACTReporter.h"
#include "conversion/tests/ConversionFixture.h"

#include "platform/foundation/AdvertisingIdentifierManager.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/MainQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <vector>

namespace conversion::test {
namespace {

using platform::foundation::Dictionary;
using platform::foundation::mainQueue;
using testing::ConversionPing;

class MarqueeConversionPingTest : public ConversionFixture {
protected:
    // reporter(id) on this tracker tells whether a conversion ID has been enrolled.
    static std::shared_ptr<ACTAutomatedUsageTracker> tracker()
    {
        return ACTApplication::sharedApplication()->automatedUsageTracker();
    }

    /// The pings (not automated usage) that went out once the main queue has run what is due.
    std::vector<ConversionPing> reportedPings()
    {
        // The result of runUntil is ignored, so a store that never empties just yields whatever
        // the backend has recorded so far.
        mainQueue().runUntil([&] { return storedRequests().empty(); });
        std::vector<ConversionPing> reported;
        for (const auto& ping : backend.conversionPings().pings()) {
            if (!ping.parameter("auto"))
                reported.push_back(ping);
        }
        return reported;
    }
};

TEST_F(MarqueeConversionPingTest, TheTypeChoosesTheService)
{
    struct Case {
        std::int64_t type;
        std::optional<ConversionPing::Service> service;
    };
    // Type 0 goes to the conversion service, 1 to the activity service, and 2 sends nothing.
    for (auto [type, service] : { Case { 0, ConversionPing::Service::Conversion },
             Case { 1, ConversionPing::Service::Activity }, Case { 2, std::nullopt } }) {
        SCOPED_TRACE(type);
        auto before = reportedPings().size();
        MarqueeConversionPing::pingWithConversionIdType("900", type, "sale", "1.00", true);
        auto after = reportedPings();
        ASSERT_EQ(after.size(), before + (service ? 1 : 0));
        if (service) {
            EXPECT_EQ(after.back().service, *service);
        }
    }
}

TEST_F(MarqueeConversionPingTest, AConversionPingCarriesTheReferrerTheAppWasOpenedWith)
{
    // The referrer value is encoded inside the opening URL and decodes to
    // "conv=123&mclid=click-1&ai=string-2"; the other query parameters are ignored.
    EXPECT_TRUE(MarqueeConversionPing::registerReferrer(
        "zorvik://open?ref=home&referrer=conv%3D123%26mclid%3Dclick-1%26ai%3Dstring-2&x=1"));
    EXPECT_FALSE(MarqueeConversionPing::registerReferrer("zorvik://open?referrer="));
    // A referrer that has only "conv" lacks the other two parts and is refused.
    EXPECT_FALSE(MarqueeConversionPing::registerReferrer("zorvik://open?referrer=conv%3D124"));
    MarqueeConversionPing::pingWithConversionId("123", "sale", "5", true, true);
    auto pings = reportedPings();
    ASSERT_EQ(pings.size(), 1u);
    EXPECT_EQ(pings[0].parameter("mclid"), "click-1");
    EXPECT_EQ(pings[0].parameter("ai"), "string-2");
    EXPECT_EQ(pings[0].parameter("label"), "sale");
}

TEST_F(MarqueeConversionPingTest, ARemarketingPingNamesItsScreenOnlyWhenGivenOne)
{
    struct Case {
        std::string screenName;
        std::optional<std::string> sent;
    };
    // An empty screen name leaves the caller's "screen_name" in place; a non-empty one replaces it
    // in the ping without changing the caller's dictionary.
    for (const auto& [screenName, sent] : { Case { "", "caller's" }, Case { "Settings", "Settings" } }) {
        SCOPED_TRACE(screenName);
        auto custom = Dictionary::make({ { "screen_name", "caller's" }, { "plan", "pro" } });
        MarqueeConversionPing::pingRemarketingWithConversionId("77", "unused", screenName, custom);
        auto pings = reportedPings();
        ASSERT_FALSE(pings.empty());
        EXPECT_EQ(pings.back().parameter("data.screen_name"), sent);
        EXPECT_EQ(pings.back().parameter("data.plan"), "pro");
        EXPECT_EQ(custom->get("screen_name").stringValue(), "caller's");
    }
    // With no custom data and no screen name, no "data.screen_name" is sent.
    MarqueeConversionPing::pingRemarketingWithConversionId("78", std::nullopt, "", nullptr);
    EXPECT_FALSE(reportedPings().back().parameter("data.screen_name"));
}

TEST_F(MarqueeConversionPingTest, MakingAReporterEnrolsItsConversionIDUnlessItIsAnActivityServiceConversion)
{
    auto conversion = ACTConversionReporter::make("123", "sale", std::nullopt, false);
    auto remarketing = ACTRemarketingReporter::make("124", nullptr);
    auto display = ADTConversionReporter::make("125", "1", false);
    auto purchase = ACTConversionReporter::makeWithProductID("com.zorvik.pro", std::nullopt, false);
    ASSERT_TRUE(conversion && remarketing && display && purchase);
    // The main queue is turned before the tracker is asked.
    mainQueue().runUntilIdle();
    EXPECT_TRUE(tracker()->reporter("123"));
    EXPECT_TRUE(tracker()->reporter("124"));
    // The activity service conversion 125 is not enrolled.
    EXPECT_FALSE(tracker()->reporter("125"));
    // Making reporters sends nothing by itself.
    EXPECT_TRUE(reportedPings().empty());
}

TEST_F(MarqueeConversionPingTest, ValuesCanBeChangedBeforeReporting)
{
    auto conversion = ACTConversionReporter::make("123", "sale", "1.00", true);
    auto display = ADTConversionReporter::make("125", std::nullopt, true);
    // setValue replaces the value given to make, including the absent value given to the display
    // reporter.
    conversion->setValue("2.00");
    display->setValue("3.00");
    EXPECT_EQ(conversion->value(), "2.00");
    EXPECT_TRUE(conversion->report());
    EXPECT_TRUE(display->report());
    auto pings = reportedPings();
    ASSERT_EQ(pings.size(), 2u);
    for (const auto& ping : pings) {
        bool conversionService = ping.service == ConversionPing::Service::Conversion;
        // The conversion service ping carries 2.00 and the activity service ping 3.00.
        EXPECT_EQ(ping.parameter("value"), conversionService ? "2.00" : "3.00");
    }
}

TEST_F(MarqueeConversionPingTest, WithoutTheAdvertisingIdentifierManagerNothingIsSent)
{
    platform::foundation::AdvertisingIdentifierManager::setAvailable(false);
    auto conversion = ACTConversionReporter::make("123", "sale", std::nullopt, true);
    ASSERT_TRUE(conversion);
    // make still returns a reporter; it is report() that refuses.
    EXPECT_FALSE(conversion->report());
    EXPECT_TRUE(
        logged("not sending ping. The advertising identifier is not available for this device. This is "
               "expected for devices running < iOS 6."));
    mainQueue().runUntilIdle();
    EXPECT_FALSE(tracker()->reporter("123"));
    // The ID is not enrolled and the backend sees no request at all.
    EXPECT_TRUE(backend.requests().empty());
}

TEST_F(MarqueeConversionPingTest, ReportersNeedTheirIDs)
{
    EXPECT_FALSE(ACTConversionReporter::make("", "sale", std::nullopt, true));
    EXPECT_FALSE(ACTConversionReporter::makeWithProductID("", std::nullopt, true));
    EXPECT_FALSE(ACTRemarketingReporter::make("", nullptr));
    EXPECT_FALSE(ADTConversionReporter::make("", std::nullopt, true));
    EXPECT_FALSE(ACTAutomatedUsageReporter::make(""));
    // An activity ping without its ad unit would carry no "dc_iu": none is made.
    EXPECT_FALSE(ADTActivityReporter::make("", "user", nullptr));
    // The static calls with empty IDs return nothing to check, so the empty request list is the
    // only evidence that they sent nothing.
    ADTActivityReporter::reportWithAdUnitID("", std::nullopt, nullptr);
    MarqueeConversionPing::pingWithConversionId("", "sale", std::nullopt, true);
    mainQueue().runUntilIdle();
    EXPECT_TRUE(backend.requests().empty());
}

TEST_F(MarqueeConversionPingTest, TheClassMethodsReportOnce)
{
    // Each static call makes its reporter and reports it at once, giving one ping each.
    ACTConversionReporter::reportWithProductID("com.zorvik.pro", "4.99", true);
    ADTActivityReporter::reportWithAdUnitID("/1/unit", std::nullopt, nullptr);
    auto pings = reportedPings();
    ASSERT_EQ(pings.size(), 2u);
    for (const auto& ping : pings) {
        auto [key, expected] = ping.service == ConversionPing::Service::Conversion
            ? std::pair { "sku", "com.zorvik.pro" }
            : std::pair { "dc_iu", "/1/unit" };
        EXPECT_EQ(ping.parameter(key), expected);
    }
}

TEST_F(MarqueeConversionPingTest, PingsFromManyThreadsAtOnceAreEachDeliveredOnce)
{
    // 8 threads × 200 pings = 1600 pings, each carrying a distinct number; for example thread 2, i
    // = 5 gives 405, and 5 % 3 = 2 sends it as an activity ping with "dc_ppid" "405".
    constexpr int kThreads { 8 };
    constexpr int kPingsPerThread { 200 };
    std::atomic<int> running { kThreads };
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        threads.emplace_back([thread, &running] {
            for (int i = 0; i < kPingsPerThread; ++i) {
                // Each ping is known by its number, under the key its kind carries it in.
                auto number = std::to_string(thread * kPingsPerThread + i);
                switch (i % 3) {
                case 0:
                    MarqueeConversionPing::pingWithConversionId("321", "load", number, true);
                    break;
                case 1:
                    MarqueeConversionPing::pingRemarketingWithConversionId(
                        "321", std::nullopt, "", Dictionary::make({ { "n", number } }));
                    break;
                default:
                    ADTActivityReporter::reportWithAdUnitID("/1/unit", number, nullptr);
                }
            }
            --running;
        });
    }
    // Looks for the number in "value", then "data.n", then "dc_ppid"; pings carrying none of the
    // three are skipped. A count above 1 means a duplicate delivery.
    auto numbers = [this] {
        std::map<std::string, int> seen;
        for (const auto& ping : backend.conversionPings().pings()) {
            if (auto number = ping.parameter("value").value_or(
                    ping.parameter("data.n").value_or(ping.parameter("dc_ppid").value_or("")));
                !number.empty())
                ++seen[number];
        }
        return seen;
    };
    // The main queue runs meanwhile, sending what the threads hand it.
    bool delivered
        = mainQueue().runUntil([&] { return running == 0 && numbers().size() == kThreads * kPingsPerThread; },
            std::chrono::seconds(100));
    for (auto& thread : threads)
        thread.join();
    ASSERT_TRUE(delivered) << numbers().size() << " delivered";
    // An empty store means no ping remains to be sent again.
    ASSERT_TRUE(mainQueue().runUntil([] { return storedRequests().empty(); }));
    for (const auto& [number, times] : numbers())
        EXPECT_EQ(times, 1) << number;
}

TEST_F(MarqueeConversionPingTest, TellsItsVersion)
{
    // The same string appears as "sdkversion" in the pings checked in the other tests.
    EXPECT_EQ(MarqueeConversionPing::sdkVersion(), "ct-sdk-i-v3.2.0");
}

}
}
