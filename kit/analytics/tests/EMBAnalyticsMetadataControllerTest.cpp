/*
 * Builds EMBAnalyticsMetadataController against a pinned world and checks the metadata dictionary
 * and JSON it produces. That dictionary describes the app, the device, the installation and the
 * session. The fixture pins each input in SetUp and undoes it in TearDown: the home and bundle
 * directories with their Info.plist, the shared SDK's API key, the host system, the vendor
 * identifier and the advertising service. The tests then check the full set of keys, the compact
 * JSON round trip, which keys are left out when inputs are missing, how advertising tracking gates
 * the identifier, how beta tokens are unwrapped, and that the metadata cannot be changed
 * afterwards.
 */
#include "kit/analytics/EMBAnalyticsMetadataController.h"

#include "kit/core/CRNHost.h"
#include "kit/core/Cairn.h"

#include "platform/foundation/AdvertisingIdentifierManager.h"
#include "platform/foundation/DeviceEnvironment.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Uuid.h"
#include "platform/ui/Device.h"

#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>

namespace kit {
namespace {

using platform::foundation::AdvertisingIdentifierManager;
using platform::foundation::Dictionary;
using platform::foundation::DictionaryRef;
using platform::foundation::Files;
using platform::foundation::Uuid;
using platform::foundation::Value;

// A session start in milliseconds; the expected "started_at" of 1418040000 shows that it is
// reported in whole seconds, with the 999 ms dropped.
constexpr std::uint64_t kSessionStart { 1418040000999 };

// An app on a phone of known make: its own home and bundle, the kit platform's key set, a Linux release
// with a build, an English locale, a vendor identifier and an advertising service whose user allows
// tracking.
class EMBAnalyticsMetadataControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Files::setHomeDirectory(m_home.path());
        writeInfo(
            Dictionary::make({ { "CFBundleVersion", "7" }, { "CFBundleShortVersionString", "0.1.0" } }));
        Files::setBundleDirectory(m_bundle.path());
        // Resetting first clears whatever an earlier test left in the shared SDK before this
        // test's API key is set.
        Cairn::sharedSDK().reset();
        Cairn::sharedSDK().setAPIKey("tally-test-key");
        // The expected "os_version" of "6.1.0" keeps only the release's part before its first
        // hyphen, and "os_build" is the version string as given.
        CRNHostPinSystem(CRNHostSystem { "6.1.0-18-amd64", "#1 SMP Debian", CRNUserInterfaceIdiom::Phone });
        platform::ui::Device::current().setIdentifierForVendor(m_vendor);
        AdvertisingIdentifierManager::setAvailable(true);
        AdvertisingIdentifierManager::sharedManager()->setAdvertisingTrackingEnabled(true);
    }

    void TearDown() override
    {
        // The tracking test leaves the advertising service unavailable or untracked, so both flags
        // are restored here before the next test.
        AdvertisingIdentifierManager::setAvailable(true);
        AdvertisingIdentifierManager::sharedManager()->setAdvertisingTrackingEnabled(true);
        // Passing std::nullopt removes the pinned host system.
        CRNHostPinSystem(std::nullopt);
        Cairn::sharedSDK().reset();
        Files::setBundleDirectory({});
        Files::setHomeDirectory({});
    }

    /// Writes the bundle's Info.plist: the bundle identifier and `keys`.
    void writeInfo(const DictionaryRef& keys)
    {
        // The bundle identifier is always written, so even an empty `keys` still yields
        // "bundle_id".
        auto info = Dictionary::make({ { "CFBundleIdentifier", "com.zorvik.Zorvik" } });
        info->addEntries(*keys);
        ASSERT_TRUE(Files::writeText(
            m_bundle.path() / "Info.plist", *platform::foundation::PropertyList::xml(Value(info))));
    }

    static std::string advertisingIdentifier()
    {
        return AdvertisingIdentifierManager::sharedManager()->advertisingIdentifier().string();
    }

    ::testing::TemporaryDirectory m_home;
    ::testing::TemporaryDirectory m_bundle;
    // Fixes the locale that the metadata reports as "locale".
    platform::foundation::ScopedDeviceEnvironment m_environment { "en_GB", "Europe/London" };
    // A fresh random vendor identifier for each test, so the expected "vendor_id" cannot match a
    // value left over from another run.
    Uuid m_vendor { Uuid::random() };
};

TEST_F(EMBAnalyticsMetadataControllerTest, DescribesTheAppThePhoneTheInstallationAndTheSession)
{
    // Without a beta token the metadata has no "beta_tester_token" key.
    EMBAnalyticsMetadataController controller(kSessionStart, std::nullopt);

    auto& cairn = Cairn::sharedSDK();
    auto expected = Dictionary::make({
        { "generator", "Tally iOS SDK/1.2.0" },
        { "links_ad_support", true },
        { "advertising_tracking_enabled", true },
        { "advertising_id", advertisingIdentifier() },
        { "api_key", "tally-test-key" },
        { "session_id", cairn.executionIdentifier() },
        { "started_at", 1418040000 },
        { "vendor_id", m_vendor.string() },
        { "install_id", cairn.installID() },
        { "model", "iOS Simulator (iPhone)" },
        { "machine", "iOS Simulator (iPhone)" },
        { "locale", "en_GB" },
        { "os_build", "#1 SMP Debian" },
        { "os_version", "6.1.0" },
        { "platform", "iOS" },
        { "platform_code", 2 },
        { "cores", static_cast<std::int64_t>(::sysconf(_SC_NPROCESSORS_CONF)) },
        { "jailbroken", false },
        { "bundle_id", "com.zorvik.Zorvik" },
        { "bundle_version", "7" },
        { "bundle_short_version", "0.1.0" },
    });
    // "instance_id" is expected only when the SDK has an instance identifier, so the expected
    // dictionary mirrors whichever case applies.
    if (auto instance = cairn.instanceIdentifier())
        expected->set("instance_id", *instance);
    // The comparison is of whole dictionaries, so an extra key fails it just as a missing one
    // does; on failure the metadata is printed as JSON.
    EXPECT_TRUE(controller.metadata()->equals(*expected))
        << platform::foundation::toJson(controller.metadata());
    // Building the metadata also stores the advertising identifier as the SDK's advertising token.
    EXPECT_EQ(cairn.advertisingToken(), advertisingIdentifier()) << "the settings download sends it";
}

TEST_F(EMBAnalyticsMetadataControllerTest, TheJsonIsCompactAndReadsBackAsTheMetadata)
{
    // A valid second-form token, so the JSON also carries "beta_tester_token".
    EMBAnalyticsMetadataController controller(kSessionStart, std::optional<std::string>("2:beta"));

    const auto& data = controller.metadataJSONData();
    std::string json(data.begin(), data.end());
    // Compactness is checked byte for byte against the plain toJson output of the same dictionary.
    EXPECT_EQ(json, platform::foundation::toJson(Value(controller.metadata())));
    auto read = platform::foundation::parseJson(json);
    ASSERT_TRUE(read.ok()) << read.error;
    ASSERT_NE(read.value.dictionary(), nullptr);
    EXPECT_TRUE(read.value.dictionary()->equals(*controller.metadata())) << json;
}

TEST_F(EMBAnalyticsMetadataControllerTest, WhatThePhoneOrTheAppDoesNotHaveIsLeftOut)
{
    // Removes the vendor identifier, the OS build and both bundle versions, which leaves each of
    // those keys without a value.
    platform::ui::Device::current().setIdentifierForVendor(std::nullopt);
    CRNHostPinSystem(CRNHostSystem { "6.1.0", std::nullopt, CRNUserInterfaceIdiom::Phone });
    writeInfo(Dictionary::make());

    auto metadata = EMBAnalyticsMetadataController(kSessionStart, std::nullopt).metadata();

    for (const char* key :
        { "vendor_id", "os_build", "bundle_version", "bundle_short_version", "beta_tester_token" })
        EXPECT_FALSE(metadata->contains(key)) << key;
    // The bundle identifier is still present, because writeInfo always adds it.
    EXPECT_EQ(metadata->get("bundle_id"), Value("com.zorvik.Zorvik"));
}

TEST_F(EMBAnalyticsMetadataControllerTest, TheAdvertisingIdentifierOnlyWhileTheUserAllowsTracking)
{
    struct Case {
        bool available;
        bool trackingAllowed;
        bool identified;
    };
    // Case one is available and allowed, so the identifier is sent. In case two tracking is
    // refused, so "links_ad_support" stays true and there is no identifier. In case three the
    // service is unavailable, so both flags are false even though the user allowed tracking.
    for (auto test :
        { Case { true, true, true }, Case { true, false, false }, Case { false, true, false } }) {
        SCOPED_TRACE(
            ::testing::Message() << "service " << test.available << ", tracking " << test.trackingAllowed);
        // The service is made available before the shared manager is touched, and the case's
        // availability is applied only after that, for the controller's construction.
        AdvertisingIdentifierManager::setAvailable(true);
        AdvertisingIdentifierManager::sharedManager()->setAdvertisingTrackingEnabled(test.trackingAllowed);
        AdvertisingIdentifierManager::setAvailable(test.available);
        // A stale token proves that the controller overwrites it, with an empty string whenever no
        // identifier is sent.
        Cairn::sharedSDK().setAdvertisingToken("left from before");

        auto metadata = EMBAnalyticsMetadataController(kSessionStart, std::nullopt).metadata();

        EXPECT_EQ(metadata->get("links_ad_support"), Value(test.available));
        EXPECT_EQ(
            metadata->get("advertising_tracking_enabled"), Value(test.available && test.trackingAllowed));
        // Availability is restored before the identifier is read to build the expectation.
        AdvertisingIdentifierManager::setAvailable(true);
        auto identifier = test.identified ? advertisingIdentifier() : std::string();
        EXPECT_EQ(metadata->get("advertising_id"), test.identified ? Value(identifier) : Value());
        EXPECT_EQ(Cairn::sharedSDK().advertisingToken(), identifier);
    }
}

TEST_F(EMBAnalyticsMetadataControllerTest, ABetaTokenIsUnwrappedOnlyFromTheSecondForm)
{
    struct Case {
        std::optional<std::string> token;
        std::optional<std::string> unwrapped;
    };
    // Only an exact "2:" prefix with no further colon unwraps, and "2:" alone gives an empty
    // string. A "1:" prefix, a second colon, a missing number and "22:" all give std::nullopt.
    const Case cases[] = {
        { "2:abc123", "abc123" },
        { "2:", "" },
        { std::nullopt, std::nullopt },
        { "1:abc123", std::nullopt },
        { "2:abc:123", std::nullopt },
        { "abc123", std::nullopt },
        { ":abc123", std::nullopt },
        { "22:abc123", std::nullopt },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.token.value_or("(none)"));
        EXPECT_EQ(EMBAnalyticsMetadataController::unwrapBetaToken(test.token), test.unwrapped);
    }
    // The metadata carries the unwrapped token, not the raw one.
    auto metadata = EMBAnalyticsMetadataController(kSessionStart, std::optional<std::string>("2:abc123")).metadata();
    EXPECT_EQ(metadata->get("beta_tester_token"), Value("abc123"));
}

TEST_F(EMBAnalyticsMetadataControllerTest, TheMetadataStaysAsItWasMade)
{
    EMBAnalyticsMetadataController controller(kSessionStart, std::nullopt);
    // A change made through one returned dictionary is not seen by the next call to metadata().
    controller.metadata()->set("api_key", "changed");
    EXPECT_EQ(controller.metadata()->get("api_key"), Value("tally-test-key"));
}

}
}
