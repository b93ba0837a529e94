/*
 * Tests each private reporter type by making it, calling report(), waiting for the fixture's
 * backend to record the ping, and checking the ping's service, its parameter names in order, their
 * values and the log. The sent() helper joins these steps and returns the newest recorded ping.
 * Non-repeatable conversions are tracked through flags in standard defaults: a flag is set once a
 * ping succeeds, and report() refuses while the flag, or a key of the older form, is present.
 * Other tests cover what report() refuses or leaves out: a missing advertising identifier, an
 * unusable URL, empty IDs, and referrers that are incomplete or beyond the store's limit.
 */
#include "conversion/ACTApplication.h"
#include "conversion/ACTAutomatedUsageTracker.h"
#include "conversion/ACTConversionIDReporter.h"
#include "conversion/ACTIAPConversionReporter.h"
#include "conversion/ACTPingRetryScheduler.h"
#include "conversion/ACTRemarketingReporterPrivate.h"
#include "conversion/ADTActivityReporterPrivate.h"
#include "conversion/tests/ConversionFixture.h"

#include "platform/foundation/AdvertisingIdentifierManager.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Defaults.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/MainQueue.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace conversion::test {
namespace {

using platform::foundation::Array;
using platform::foundation::Defaults;
using platform::foundation::Dictionary;
using platform::foundation::mainQueue;
using testing::ConversionPing;

using Names = std::vector<std::string>;

class ACTReporterPrivateTest : public ConversionFixture {
protected:
    /// Reports through `reporter` and answers the ping the service kept.
    ConversionPing sent(const std::shared_ptr<ACTReporterPrivate>& reporter)
    {
        // Counting first makes the wait ask for one more ping than has already been recorded;
        // back() is then taken as this reporter's ping.
        auto before = backend.conversionPings().pings().size();
        EXPECT_TRUE(reporter->report());
        EXPECT_TRUE(waitForPings(before + 1));
        return backend.conversionPings().pings().back();
    }

    // The click string "a b&c" contains a space and an ampersand, so tests can check that it is
    // encoded in the URL and decoded again. An ASSERT failure here returns from this helper only.
    static void storeReferrer(const std::string& conversionID)
    {
        ASSERT_TRUE(ACTConversionReporterPrivate::saveReferrerComponents(
            Dictionary::make({ { "conv", conversionID }, { "mclid", "click-7" }, { "ai", "a b&c" } })));
    }
};

TEST_F(ACTReporterPrivateTest, AConversionPingListsItsParametersInCaseInsensitiveKeyOrder)
{
    storeReferrer("123");
    auto ping = sent(ACTConversionIDReporter::make("123", "sale", "9.99", true));
    EXPECT_EQ(ping.service, ConversionPing::Service::Conversion);
    EXPECT_EQ(ping.conversionID, "123");
    // Names are sorted without regard to case, and every parameter of a conversion ping appears,
    // including the referrer's "ai" and "mclid".
    EXPECT_EQ(ping.names(),
        (Names { "ai", "appversion", "bundleid", "label", "lat", "mclid", "osversion", "rdid", "sdkversion",
            "timestamp", "usage_tracking_enabled", "value" }));
    EXPECT_EQ(ping.parameter("ai"), "a b&c");
    EXPECT_EQ(ping.parameter("mclid"), "click-7");
    EXPECT_EQ(ping.parameter("rdid"), advertisingIdentifier());
    EXPECT_EQ(ping.parameter("sdkversion"), "ct-sdk-i-v3.2.0");
    EXPECT_EQ(ping.parameter("timestamp"), "1421236800");
    EXPECT_EQ(ping.parameter("lat"), "0");
    EXPECT_EQ(ping.parameter("usage_tracking_enabled"), "1");
    EXPECT_EQ(ping.parameter("value"), "9.99");
    // The value "a b&c" is sent as "a%20b%26c", while parameter() reads it back decoded.
    EXPECT_NE(ping.target.find("ai=a%20b%26c&"), std::string::npos);
    EXPECT_TRUE(logged("ACTConversionIDReporter: sending ping: " + backend.baseUrl() + ping.target + "."));
}

TEST_F(ACTReporterPrivateTest, ANonRepeatableConversionIsPingedUntilOnePingSucceeds)
{
    struct Case {
        bool repeatable;
        bool reportedAgain;
    };
    // A non-repeatable "sale" is flagged after it succeeds and refused the second time; a
    // repeatable "signup" is never flagged and goes out again.
    for (auto [repeatable, reportedAgain] : { Case { false, false }, Case { true, true } }) {
        SCOPED_TRACE(repeatable);
        clearLog();
        auto label = repeatable ? "signup" : "sale";
        // The caller lets go of the reporter at once; the ping's success still reaches it.
        ASSERT_TRUE(ACTConversionIDReporter::make("123", label, std::nullopt, repeatable)->report());
        // An empty store means the ping has been answered and its success handled.
        ASSERT_TRUE(mainQueue().runUntil([] { return storedRequests().empty(); }));
        // The flag key is "marquee_conversion_id_ping:" followed by the ID, ':' and the label; for
        // example "marquee_conversion_id_ping:123:sale".
        EXPECT_EQ(Defaults::standard()->boolean(std::string("marquee_conversion_id_ping:123:") + label),
            !repeatable);

        auto count = backend.conversionPings().pings().size();
        EXPECT_EQ(
            ACTConversionIDReporter::make("123", label, std::nullopt, repeatable)->report(), reportedAgain);
        EXPECT_EQ(logged("ACTConversionIDReporter: already sent successful ping."), !reportedAgain);
        if (reportedAgain) {
            EXPECT_TRUE(waitForPings(count + 1));
        }
    }
}

TEST_F(ACTReporterPrivateTest, ANonRepeatableConversionRetriedAfterAServerErrorIsRememberedOnceThrough)
{
    // No automated usage pings for the ID: the service's one failure is the conversion ping's.
    ACTAutomatedUsageTracker::disableAutomatedUsageReportingWithConversionID("123");
    // The route fails once, and with usage reporting disabled for 123 that one failure lands on
    // the conversion ping.
    backend.failRoute("GET", "/pagead/conversion/*", 500, 1);
    ASSERT_TRUE(ACTConversionIDReporter::make("123", "sale", std::nullopt, false)->report());
    auto& retries = ACTApplication::sharedApplication()->retryScheduler()->retryQueue();
    // Waiting until the retry is queued comes first; advancing the queue earlier would have
    // nothing to release.
    ASSERT_TRUE(mainQueue().runUntil([&] { return retries.count() == 1; }));
    mainQueue().advance(ACTPingRetryScheduler::kTimeBetweenBatches);
    ASSERT_TRUE(mainQueue().runUntil([] {
        return Defaults::standard()->boolean("marquee_conversion_id_ping:123:sale");
    })) << "the retry's success reaches the reporter";
    // The retry's success set the flag, so a new reporter for the same ID and label is refused.
    EXPECT_FALSE(ACTConversionIDReporter::make("123", "sale", std::nullopt, false)->report());
}

TEST_F(ACTReporterPrivateTest, ANonRepeatableConversionIsKnownByItsConversionIDAndLabel)
{
    struct Case {
        std::string conversionID;
        std::optional<std::string> label;
        std::string key;
    };
    // Two IDs with one label, two without a label, and an ID and a label that could be read into each other.
    const std::vector<Case> cases {
        { "K1", "buy", "marquee_conversion_id_ping:K1:buy" },
        { "K9", "buy", "marquee_conversion_id_ping:K9:buy" },
        { "123", std::nullopt, "marquee_conversion_id_ping:123" },
        { "456", std::nullopt, "marquee_conversion_id_ping:456" },
        { "7:8", "x", "marquee_conversion_id_ping:7%3A8:x" },
        { "7", "8:x", "marquee_conversion_id_ping:7:8:x" },
    };
    // The one key all unlabelled conversions once shared is not read: it may not stop any of them.
    Defaults::standard()->setValue("marquee_conversion_ping:(null)", true);
    // Each case is reported and its own flag awaited; the second loop then checks that every flag
    // still blocks its own reporter, so no two cases shared a key.
    for (const auto& [conversionID, label, key] : cases) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(ACTConversionIDReporter::make(conversionID, label, std::nullopt, false)->report());
        ASSERT_TRUE(mainQueue().runUntil([&] { return Defaults::standard()->boolean(key); }));
    }
    for (const auto& [conversionID, label, key] : cases) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(ACTConversionIDReporter::make(conversionID, label, std::nullopt, false)->report());
    }
    auto pings = backend.conversionPings().pings();
    // Pings marked "auto" are the automated usage pings; each of the others must match exactly one
    // case.
    EXPECT_EQ(
        std::count_if(pings.begin(), pings.end(), [](const auto& ping) { return !ping.parameter("auto"); }),
        static_cast<std::ptrdiff_t>(cases.size()))
        << "one conversion ping each, besides the automated usage pings";
}

TEST_F(ACTReporterPrivateTest, AConversionReportedUnderAFormerKeyStaysReported)
{
    struct Case {
        const char* formerKey;
        std::string conversionID;
        std::optional<std::string> label;
    };
    // "marquee_conversion_ping:sale" names only the label, so it blocks "sale" for both K1 and K9;
    // the unlabelled form names the ID after "(null):".
    for (const auto& [formerKey, conversionID, label] : {
             Case { "marquee_conversion_ping:sale", "K1", "sale" },
             Case { "marquee_conversion_ping:sale", "K9", "sale" },
             Case { "marquee_conversion_ping:(null):123", "123", std::nullopt },
         }) {
        SCOPED_TRACE(formerKey + (" for " + conversionID));
        Defaults::standard()->setValue(formerKey, true);
        clearLog();
        EXPECT_FALSE(ACTConversionIDReporter::make(conversionID, label, std::nullopt, false)->report());
        EXPECT_TRUE(logged("ACTConversionIDReporter: already sent successful ping."));
    }
    // None of the keys set above names 456, so its unlabelled conversion still goes out.
    EXPECT_TRUE(ACTConversionIDReporter::make("456", std::nullopt, std::nullopt, false)->report())
        << "another unlabelled conversion ID was never reported";
}

TEST_F(ACTReporterPrivateTest, ReferrersNeedAllThreePartsAndAtMostAHundredKeysAreEverStored)
{
    // Each pass blanks one of the three parts; an empty part makes the save fail, and the count
    // stays at 0.
    for (const char* missing : { "conv", "mclid", "ai" }) {
        SCOPED_TRACE(missing);
        auto components = Dictionary::make({ { "conv", "1" }, { "mclid", "m" }, { "ai", "a" } });
        components->set(missing, "");
        EXPECT_FALSE(ACTConversionReporterPrivate::saveReferrerComponents(components));
    }
    EXPECT_EQ(Defaults::standard()->integer(ACTConversionReporterPrivate::kReferrerCountKey), 0);

    // Starting the count at 98, two new keys bring it to 100, and a third new key is refused and
    // cannot be read back.
    Defaults::standard()->setValue(ACTConversionReporterPrivate::kReferrerCountKey, 98);
    storeReferrer("first");
    storeReferrer("hundredth");
    EXPECT_FALSE(ACTConversionReporterPrivate::saveReferrerComponents(
        Dictionary::make({ { "conv", "one-too-many" }, { "mclid", "m" }, { "ai", "a" } })));
    EXPECT_FALSE(ACTConversionReporterPrivate::referrerComponentsForReferrerKeyWithSuffix("one-too-many"));
    // A key stored already takes a new referrer all the same.
    EXPECT_TRUE(ACTConversionReporterPrivate::saveReferrerComponents(
        Dictionary::make({ { "conv", "first" }, { "mclid", "newer" }, { "ai", "a" } })));
    auto stored = ACTConversionReporterPrivate::referrerComponentsForReferrerKeyWithSuffix("first");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->get("mclid").stringValue(), "newer");
    EXPECT_EQ(Defaults::standard()->integer(ACTConversionReporterPrivate::kReferrerCountKey), 100);
    EXPECT_TRUE(
        logged("Registering click referrer for converison ID \"first\" with click ID \"newer\" and click "
               "string \"a\"."));
}

TEST_F(ACTReporterPrivateTest, ARemarketingPingCarriesItsCustomParametersUnderData)
{
    auto custom = Dictionary::make({ { "screen_name", "Invoices" }, { "Zeta", "z" }, { "alpha", 3 },
        { "items", Array::make({ "a", "b" }) }, { "skipped", Dictionary::make() } });
    auto ping = sent(ACTRemarketingReporterPrivate::make("77", custom));
    EXPECT_EQ(ping.conversionID, "77");
    // Custom keys are sent with a "data." prefix and sorted without regard to case:
    // "data.screen_name" comes before "data.Zeta" because 's' sorts before 'z', although byte
    // order would put 'Z' first. The array sends one parameter per element, and the empty
    // dictionary "skipped" sends none.
    EXPECT_EQ(ping.names(),
        (Names { "appversion", "bundleid", "data.alpha", "data.items", "data.items", "data.screen_name",
            "data.Zeta", "lat", "osversion", "rdid", "remarketing_only", "sdkversion", "timestamp",
            "usage_tracking_enabled" }));
    EXPECT_EQ(ping.parameter("data.screen_name"), "Invoices");
    // The number 3 is sent as the text "3".
    EXPECT_EQ(ping.parameter("data.alpha"), "3");
    EXPECT_NE(ping.target.find("data.items=a&data.items=b"), std::string::npos);
    EXPECT_EQ(ping.parameter("remarketing_only"), "1");
}

TEST_F(ACTReporterPrivateTest, AnAutomatedUsagePingIsStampedAndMarkedAutomatic)
{
    auto reporter = ACTAutomatedUsageReporterPrivate::make("77");
    // A set timestamp is sent as given, fraction included, rather than as the current time.
    reporter->setTimestamp(1421240400.5);
    auto ping = sent(reporter);
    EXPECT_EQ(ping.parameter("auto"), "1");
    EXPECT_EQ(ping.parameter("timestamp"), "1421240400.5");
    EXPECT_EQ(ping.parameter("usage_tracking_enabled"), "1");
    // Automated usage pings carry "auto" but not "remarketing_only".
    EXPECT_FALSE(ping.parameter("remarketing_only"));
}

TEST_F(ACTReporterPrivateTest, AnExcludedConversionIDSaysSoInItsPings)
{
    // Disabling usage reporting for 123 turns "usage_tracking_enabled" to "0" on both its
    // conversion and remarketing pings, while 124 still sends "1".
    ACTAutomatedUsageTracker::disableAutomatedUsageReportingWithConversionID("123");
    EXPECT_EQ(sent(ACTConversionIDReporter::make("123", "sale", std::nullopt, true))
                  .parameter("usage_tracking_enabled"),
        "0");
    EXPECT_EQ(
        sent(ACTRemarketingReporterPrivate::make("123", nullptr)).parameter("usage_tracking_enabled"), "0");
    EXPECT_EQ(sent(ACTConversionIDReporter::make("124", "sale", std::nullopt, true))
                  .parameter("usage_tracking_enabled"),
        "1");
}

TEST_F(ACTReporterPrivateTest, APurchasePingNamesItsProduct)
{
    auto ping = sent(ACTIAPConversionReporter::make("com.zorvik.pro", "4.99", false));
    // A purchase ping has no conversion ID in its path; the product goes in "sku", and
    // "usage_tracking_enabled" is left out.
    EXPECT_TRUE(ping.target.starts_with("/pagead/conversion/?"));
    EXPECT_EQ(ping.parameter("sku"), "com.zorvik.pro");
    EXPECT_FALSE(ping.parameter("usage_tracking_enabled"));
    // After success the flag "marquee_iap_ping:" followed by the product ID is set.
    ASSERT_TRUE(mainQueue().runUntil(
        [] { return Defaults::standard()->boolean("marquee_iap_ping:com.zorvik.pro"); }));
}

TEST_F(ACTReporterPrivateTest, ActivityServicePingsUseSemicolonsAndNoCommonParameters)
{
    storeReferrer("555");
    // Tracking is switched off, so the pings report "lat" as "1".
    platform::foundation::AdvertisingIdentifierManager::sharedManager()->setAdvertisingTrackingEnabled(false);
    auto conversion = sent(ADTConversionReporterPrivate::make("555", "2.50", true));
    EXPECT_EQ(conversion.service, ConversionPing::Service::Activity);
    EXPECT_EQ(conversion.names(),
        (Names { "ait", "appversion", "bundleid", "lat", "osversion", "rdid", "sdkversion", "timestamp",
            "value", "xsp" }));
    EXPECT_EQ(conversion.parameter("lat"), "1");
    // An activity service conversion carries its ID in "xsp" and adds "ait".
    EXPECT_EQ(conversion.parameter("xsp"), "555");
    EXPECT_EQ(conversion.parameter("ait"), "1");

    auto request = ADTActivityRequest::requestWithAdUnitID(
        "/6499/example/banner", "user-1", Dictionary::make({ { "section", "news;sport" } }));
    auto activity = sent(ADTActivityReporterPrivate::make(request));
    EXPECT_EQ(activity.service, ConversionPing::Service::Activity);
    // An activity ping carries only the "dc_" parameters and its custom keys, none of the common
    // ones; "news;sport" reads back intact.
    EXPECT_EQ(activity.names(), (Names { "dc_iu", "dc_lat", "dc_ppid", "dc_rdid", "section" }));
    EXPECT_EQ(activity.parameter("dc_iu"), "/6499/example/banner");
    EXPECT_EQ(activity.parameter("section"), "news;sport");
    EXPECT_EQ(activity.parameter("dc_rdid"), advertisingIdentifier());
    // Parameters follow the path separated by ';', and the ad unit's slashes are encoded as "%2F".
    EXPECT_TRUE(activity.target.starts_with("/adactivity/activity;dc_iu=%2F6499%2Fexample%2Fbanner;"));
}

TEST_F(ACTReporterPrivateTest, NoPingGoesOutWithoutAnAdvertisingIdentifier)
{
    // With the identifier unavailable, both kinds of reporter refuse before anything is stored.
    platform::foundation::AdvertisingIdentifierManager::setAvailable(false);
    auto request = ADTActivityRequest::requestWithAdUnitID("unit", std::nullopt, nullptr);
    EXPECT_FALSE(ACTConversionIDReporter::make("123", "sale", std::nullopt, true)->report());
    EXPECT_FALSE(ADTActivityReporterPrivate::make(request)->report());
    EXPECT_TRUE(logged("not sending ping. Unexpected error getting the advertisingIdentifier."));
    EXPECT_TRUE(storedRequests().empty());
}

TEST_F(ACTReporterPrivateTest, AnUnusableURLIsNotPinged)
{
    // A URL with a space in the host is refused before any entry is stored.
    environment.set("ZORVIK_CONVERSION_URL", "http://bad host");
    EXPECT_FALSE(ACTRemarketingReporterPrivate::make("77", nullptr)->report());
    EXPECT_TRUE(logged("ACTRemarketingReporterPrivate: not sending ping. Invalid URL."));
    EXPECT_TRUE(storedRequests().empty());
}

TEST_F(ACTReporterPrivateTest, EmptyIDsMakeNoReporter)
{
    // Every factory returns null for an empty ID, so no reporter exists to call report() on.
    EXPECT_FALSE(ACTConversionIDReporter::make("", "sale", std::nullopt, true));
    EXPECT_FALSE(ADTConversionReporterPrivate::make("", std::nullopt, true));
    EXPECT_FALSE(ACTIAPConversionReporter::make("", std::nullopt, true));
    EXPECT_FALSE(ACTRemarketingReporterPrivate::make("", nullptr));
    EXPECT_FALSE(ACTAutomatedUsageReporterPrivate::make(""));
}

}
}
