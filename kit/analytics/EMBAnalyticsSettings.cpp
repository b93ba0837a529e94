/*
 * Turns the downloaded settings dictionary into EMBAnalyticsSettings in two stages. First it
 * checks the shape of "features"."collect_analytics" and the "analytics" section, and returns the
 * defaults if either is damaged. Then it reads each analytics key, passing numbers through
 * boundedNumber's whole-number and range check. Refusals and damage are written through note()
 * only when the caller passes a problems vector.
 */
#include "kit/analytics/EMBAnalyticsSettings.h"

#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Json.h"

#include <cmath>

namespace kit {

using platform::foundation::Dictionary;
using platform::foundation::DictionaryRef;
using platform::foundation::Value;

namespace {

void note(std::vector<std::string>* problems, std::string problem)
{
    // A null vector means the caller wants no report, and the text is dropped.
    if (problems)
        problems->push_back(std::move(problem));
}

// The whole number under `key`, 0 when it is missing or refused.
std::uint64_t boundedNumber(
    const Dictionary& analytics, const char* key, std::uint64_t limit, std::vector<std::string>* problems)
{
    auto value = analytics.get(key);
    // A missing key gives 0 silently, with no problem noted.
    if (value.isNull())
        return 0;
    auto number = value.integer();
    // Also accepts a finite double with no fraction within the limit: 300.0 gives 300, while 300.5
    // is refused. Checking the limit before the cast keeps huge doubles from overflowing int64.
    if (auto real = value.number(); !number && real && std::isfinite(*real) && std::trunc(*real) == *real
        && std::fabs(*real) <= double(limit))
        number = static_cast<std::int64_t>(*real);
    // Negative or too large values are refused: "sampling_rate" of -1 gives 0 and one problem
    // line.
    if (!number || *number < 0 || static_cast<std::uint64_t>(*number) > limit) {
        note(problems,
            std::string("\"") + key + "\" of " + platform::foundation::toJson(value)
                + " is no whole number from 0 to " + std::to_string(limit) + "; it counts as missing");
        return 0;
    }
    return static_cast<std::uint64_t>(*number);
}

}

EMBAnalyticsSettings EMBAnalyticsSettings::fromSettingsDictionary(
    const DictionaryRef& settings, std::vector<std::string>* problems)
{
    EMBAnalyticsSettings read;
    // Null settings leave haveSettings false, so every feature switch reads as on.
    if (!settings)
        return read;
    auto features = settings->get("features").dictionary();
    auto collect = features ? features->get("collect_analytics").boolean() : std::nullopt;
    auto section = settings->get("analytics");
    auto analytics = section.dictionary();
    // Damaged means no flag under "collect_analytics", or an "analytics" value that is present but
    // no dictionary. An absent "analytics" section is not damage.
    if (!collect || (!section.isNull() && !analytics)) {
        note(problems,
            "The kit settings are damaged ("
                + std::string(!features ? "no \"features\" section"
                        : !collect      ? "\"collect_analytics\" is no flag"
                                        : "\"analytics\" is no dictionary")
                + "); they count as none until settings arrive again");
        return read;
    }
    // An absent section reads as empty, so each key falls back to missing: no URL, 0 for numbers.
    if (!analytics)
        analytics = Dictionary::make();
    read.haveSettings = true;
    read.shouldCollectAnalytics = *collect;
    auto url = analytics->get(kURLKey);
    // An empty URL string is treated the same as none.
    if (url.string() && !url.string()->empty())
        read.analyticsURL = *url.string();
    read.shouldTrackViewControllers = analytics->get(kTrackViewControllersKey).boolValue();
    read.shouldFlushOnBackground = analytics->get(kFlushOnBackgroundKey).boolValue();
    read.maxByteSizePerFile
        = boundedNumber(*analytics, kMaxByteSizePerFileKey, kMaxByteSizePerFileLimit, problems);
    // Every limit fits in 32 bits, so the narrowing casts keep each accepted value.
    read.flushIntervalSecs = static_cast<std::uint32_t>(
        boundedNumber(*analytics, kFlushIntervalSecsKey, kFlushIntervalSecsLimit, problems));
    read.maxPendingSendFileCount = static_cast<std::uint32_t>(
        boundedNumber(*analytics, kMaxPendingSendFileCountKey, kMaxPendingSendFileCountLimit, problems));
    read.trackCustomEvents = analytics->get(kTrackCustomEventsKey).boolValue();
    read.trackPredefinedEvents = analytics->get(kTrackPredefinedEventsKey).boolValue();
    read.samplingRate = static_cast<std::int64_t>(
        boundedNumber(*analytics, kSamplingRateKey, kSamplingRateLimit, problems));
    return read;
}

}
