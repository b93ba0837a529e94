// The kit settings as the analytics controller takes them: the cached ones decide a launch from its first
// event, numbers out of bounds count as missing, and damaged settings switch nothing.

#include "kit/analytics/EMBAnalyticsController.h"

#include "kit/analytics/EMBAnalyticsEventFilter.h"
#include "kit/analytics/EMBAnalyticsViewControllerTrackingController.h"
#include "kit/analytics/tests/EMBAnalyticsControllerFixture.h"
#include "kit/analytics/tests/EventLogLines.h"
#include "kit/core/Cairn.h"

#include "platform/foundation/Array.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kit {
namespace {

namespace fs = std::filesystem;
using platform::foundation::DictionaryRef;
using platform::foundation::Value;
using test::keys;

// Adds helpers to the shared controller fixture for caching settings before a launch and for
// reading back the captured log and the open store.
class EMBAnalyticsControllerSettingsTest : public test::EMBAnalyticsControllerTest {
protected:
    /// Leaves `document` as the kit settings cached by an earlier launch.
    void cache(const DictionaryRef& document) { cacheText(platform::foundation::toJson(document)); }
    // Writes the text as it stands, so malformed or partial JSON can be cached as well as
    // well-formed settings.
    void cacheText(const std::string& text)
    {
        auto path = CRNSettingsOnboardingManager::settingsPath();
        // A fresh home may lack the settings folder, so it is created before writing.
        fs::create_directories(path.parent_path());
        ASSERT_TRUE(platform::foundation::Files::writeText(path, text));
        // Clears the settings dictionary the shared SDK already holds, so the launch that follows
        // starts from the file just written.
        Cairn::sharedSDK().settingsAndOnboardingManager()->settingsModel()->clearSettingsDictionary();
    }

    /// How many captured lines hold `text`.
    std::size_t timesLogged(const std::string& text) const
    {
        // Counts lines rather than occurrences, so a message is counted once per line even if the
        // text appears twice in it.
        auto lines = log();
        return static_cast<std::size_t>(std::ranges::count_if(
            lines, [&](const auto& line) { return line.find(text) != std::string::npos; }));
    }

    /// The keys of every event of `name` in the open store.
    std::vector<std::string> storedKeys(std::string_view name) const
    {
        // Keys only, in file order; a store with no such file yields an empty list.
        return keys(test::activeEventLogLines(root(), name));
    }
};

TEST_F(EMBAnalyticsControllerSettingsTest, TheCachedSettingsDecideTheLaunchsFirstEvents)
{
    // A sampling factor that leaves this installation out.
    auto install = Cairn::sharedSDK().installID();
    // Steps the factor up from 2 until the filter discards this installation ID; if 2 keeps it and
    // 3 discards it, factor ends as 3.
    std::int64_t factor = 2;
    while (!EMBAnalyticsEventFilter::shouldDiscardEventWithInstallationID(install, factor))
        ++factor;
    // Sampling and screen tracking are both cached before the launch, so the first events are
    // judged by them.
    cache(settings({ { "sampling_rate", factor }, { "track_view_controllers", true } }));

    auto& controller = launch();
    controller.logAppLaunched();
    auto screen = std::make_shared<platform::ui::ViewController>();
    controller.didDetectAppearanceOfViewController(
        *EMBAnalyticsViewControllerTrackingController::sharedInstance(), screen);
    controller.waitUntilIdle();
    // Not even a metadata line is written to the medium file when its only event is sampled out.
    EXPECT_EQ(storedKeys("1.log"), std::vector<std::string> {}) << "app_launched is sampled out";
    // The screen event still lands in the low file, behind its metadata, although the same
    // sampling factor is cached.
    EXPECT_EQ(storedKeys("2.log"), (std::vector<std::string> { "metadata", "view_controller_appeared" }))
        << "the first screen counts under the cached settings";
}

TEST_F(EMBAnalyticsControllerSettingsTest, NumbersOutOfBoundsCountAsMissingAndAreLoggedOncePerLaunch)
{
    // Read as the controller stores them, widened.
    auto read = [](const EMBAnalyticsSettings& settings, const std::string& key) -> std::uint64_t {
        if (key == EMBAnalyticsSettings::kFlushIntervalSecsKey)
            return settings.flushIntervalSecs;
        if (key == EMBAnalyticsSettings::kMaxPendingSendFileCountKey)
            return settings.maxPendingSendFileCount;
        if (key == EMBAnalyticsSettings::kSamplingRateKey)
            return static_cast<std::uint64_t>(settings.samplingRate);
        return settings.maxByteSizePerFile;
    };
    // Each value is refused for its key: past 2^32, negative, fractional, a string or a flag where
    // a number belongs, or far beyond a file size.
    const std::vector<std::pair<const char*, Value>> refused {
        { EMBAnalyticsSettings::kFlushIntervalSecsKey, Value(std::int64_t(4294967297)) },
        { EMBAnalyticsSettings::kFlushIntervalSecsKey, Value(-1) },
        { EMBAnalyticsSettings::kFlushIntervalSecsKey, Value("60") },
        { EMBAnalyticsSettings::kMaxByteSizePerFileKey, Value(-8000) },
        { EMBAnalyticsSettings::kMaxByteSizePerFileKey, Value(1.5) },
        { EMBAnalyticsSettings::kMaxByteSizePerFileKey, Value(std::int64_t(1) << 40) },
        { EMBAnalyticsSettings::kMaxPendingSendFileCountKey, Value(std::int64_t(4294967396)) },
        { EMBAnalyticsSettings::kMaxPendingSendFileCountKey, Value(true) },
        { EMBAnalyticsSettings::kSamplingRateKey, Value(-3) },
        { EMBAnalyticsSettings::kSamplingRateKey, Value(std::int64_t(1) << 33) },
    };
    auto& controller = launch();
    for (const auto& [key, value] : refused) {
        SCOPED_TRACE(std::string(key) + " " + platform::foundation::toJson(value));
        // Clears the log so each case counts only its own message.
        clearLog();
        // Announcing the same settings twice checks that the repeat adds no second message.
        for (int time = 0; time < 2; ++time)
            announce(settings({ { key, value } }));
        // A refused number reads as 0, the same as a missing key.
        EXPECT_EQ(read(controller.settings(), key), 0u);
        EXPECT_EQ(timesLogged("[Ember:Tally] \"" + std::string(key) + "\" of "), 1u)
            << "heard once, however often the settings come";
    }

    // Clears the log so the refusals above do not count against the quiet check below.
    clearLog();
    // All four are in bounds; 0 is accepted as a pending file count, and 4096.0 is a real with no
    // fraction.
    announce(settings({ { EMBAnalyticsSettings::kFlushIntervalSecsKey, 60 },
        { EMBAnalyticsSettings::kMaxByteSizePerFileKey, 4096.0 },
        { EMBAnalyticsSettings::kMaxPendingSendFileCountKey, 0 },
        { EMBAnalyticsSettings::kSamplingRateKey, 1 } }));
    EXPECT_EQ(controller.settings().flushIntervalSecs, 60u);
    EXPECT_EQ(controller.settings().maxByteSizePerFile, 4096u) << "a whole real is a whole number";
    EXPECT_EQ(controller.settings().samplingRate, 1);
    EXPECT_FALSE(logged("counts as missing")) << "numbers in bounds are taken quietly";
}

// Damaged cached settings behave as if nothing were cached; only well-formed settings with
// collecting off purge the store.
TEST_F(EMBAnalyticsControllerSettingsTest, DamagedCachedSettingsNeitherPurgeNorSwitchAnalytics)
{
    // purges marks the one case whose settings are valid and turn collection off.
    struct Case {
        const char* name;
        std::string text;
        bool purges;
    };
    // The second argument turns collection off.
    auto off = settings({}, false);
    auto withoutFeatures = settings();
    withoutFeatures->set("features", Value());
    auto wrongFlag = settings();
    wrongFlag->get("features").dictionary()->set("collect_analytics", "no");
    auto wrongSection = settings();
    wrongSection->set("analytics", platform::foundation::Array::make({ 1 }));
    // Each damaged case breaks one part of otherwise valid settings, except the empty record,
    // which has none of them.
    const Case cases[] = {
        { "no features section", platform::foundation::toJson(withoutFeatures), false },
        { "a switch that is no flag", platform::foundation::toJson(wrongFlag), false },
        { "an analytics section that is no dictionary", platform::foundation::toJson(wrongSection), false },
        { "an empty record", "{}", false },
        { "well formed, collecting off", platform::foundation::toJson(off), true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the store, the settings file and the in-memory settings, so each case starts
        // with nothing cached.
        fs::remove_all(root());
        fs::remove(CRNSettingsOnboardingManager::settingsPath());
        Cairn::sharedSDK().settingsAndOnboardingManager()->settingsModel()->clearSettingsDictionary();
        // A launch with nothing cached writes one app_launched; releasing it leaves a closed
        // fragment behind.
        launch("earlier");
        m_controller->logAppLaunched();
        releaseController();
        clearLog();

        cacheText(c.text);
        auto& controller = launch("damaged");
        controller.logAppLaunched();
        controller.waitUntilIdle();
        if (c.purges) {
            EXPECT_FALSE(fs::exists(root())) << "collecting off deletes the store";
            // A purged store has no events to check, so the remaining checks are skipped.
            continue;
        }
        // Both fragments' medium lines are read together: the earlier launch's pair, then this
        // launch's.
        EXPECT_EQ(storedKeys("1.log"),
            (std::vector<std::string> { "metadata", "app_launched", "metadata", "app_launched" }))
            << "the earlier launch's events are kept and this launch's are written";
        EXPECT_FALSE(controller.settings().haveSettings) << "as with no cached settings";
        EXPECT_EQ(timesLogged("[Ember:Tally] The kit settings are damaged"), 1u);

        // A valid download replaces the damaged cache within the same launch.
        announce(settings());
        EXPECT_TRUE(controller.settings().haveSettings) << "the download applies from its arrival";
    }
}

}
}
