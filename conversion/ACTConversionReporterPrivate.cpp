/*
 * Holds the shared state and rules of conversion reporters: the click referrer saved per
 * conversion ID in the standard defaults, the base query parameters, and the success-flag check
 * that keeps a non-repeatable conversion from being pinged twice. Subclasses supply
 * deduplicationID and formerDeduplicationIDs. shouldReport reads both of them, and successFlagKey
 * hands out the current one.
 */
#include "conversion/ACTConversionReporterPrivate.h"

#include "conversion/ACTDevice.h"
#include "conversion/ACTLog.h"

#include "platform/foundation/Defaults.h"
#include "platform/foundation/Dictionary.h"

#include <algorithm>
#include <mutex>

namespace conversion {

using platform::foundation::Defaults;
using platform::foundation::Dictionary;
using platform::foundation::DictionaryRef;

namespace {

std::mutex referrerLock;

// A null dictionary, a missing key and a non-string value all give nullopt.
std::optional<std::string> stringOf(const DictionaryRef& dictionary, const char* key)
{
    const auto* value = dictionary ? dictionary->find(key) : nullptr;
    const auto* text = value ? value->string() : nullptr;
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

std::optional<std::string> nonEmptyString(const DictionaryRef& dictionary, const char* key)
{
    auto text = stringOf(dictionary, key);
    return text && !text->empty() ? text : std::nullopt;
}

}

std::string deduplicationKey(const char* prefix, const std::optional<std::string>& name)
{
    return std::string(prefix) + ":" + name.value_or("(null)");
}

std::string ACTConversionReporterPrivate::clickReferrerUserDefaultKey(const std::string& suffix)
{
    return std::string(kReferrerKeyPrefix) + ":" + suffix;
}

bool ACTConversionReporterPrivate::saveReferrerComponents(const DictionaryRef& components)
{
    auto conversionID = nonEmptyString(components, "conv");
    auto clickID = nonEmptyString(components, "mclid");
    auto clickString = nonEmptyString(components, "ai");
    // All three must be present and non-empty; if any is missing, nothing is saved and the call
    // returns false.
    if (!conversionID || !clickID || !clickString)
        return false;
    auto key = clickReferrerUserDefaultKey(*conversionID);
    auto defaults = Defaults::standard();
    {
        // The lock makes the existence check, the cap check and the increment one step, so two
        // threads adding new IDs cannot both pass the cap or lose an increment.
        std::lock_guard lock(referrerLock);
        // Only a new key counts against kMaxReferrerKeys; replacing an ID's referrer leaves the
        // count as it is and is allowed even at the cap.
        if (defaults->value(key).isNull()) {
            auto count = defaults->integer(kReferrerCountKey);
            if (count >= kMaxReferrerKeys)
                return false;
            defaults->setValue(kReferrerCountKey, count + 1);
        }
        defaults->setValue(key, Dictionary::make({ { "mclid", *clickID }, { "ai", *clickString } }));
    }
    ACTLog::logPublicMessage("Registering click referrer for converison ID \"" + *conversionID
        + "\" with click ID \"" + *clickID + "\" and click string \"" + *clickString + "\".");
    return true;
}

DictionaryRef ACTConversionReporterPrivate::referrerComponentsForReferrerKeyWithSuffix(
    const std::string& suffix)
{
    // An empty suffix returns nullptr instead of reading the bare prefix key.
    if (suffix.empty())
        return nullptr;
    return Defaults::standard()->value(clickReferrerUserDefaultKey(suffix)).dictionary();
}

ACTConversionReporterPrivate::ACTConversionReporterPrivate(
    std::optional<std::string> value, const std::string& referrerKeySuffix, bool isRepeatable)
    : m_isRepeatable(isRepeatable)
    , m_value(std::move(value))
{
    // A missing referrer or missing entries leave the click ID and string as nullopt, through
    // stringOf's null handling.
    auto referrer = referrerComponentsForReferrerKeyWithSuffix(referrerKeySuffix);
    m_clickID = stringOf(referrer, "mclid");
    m_clickString = stringOf(referrer, "ai");
}

bool ACTConversionReporterPrivate::shouldReport()
{
    if (m_isRepeatable)
        return true;
    auto defaults = Defaults::standard();
    // Former keys are checked too, so a conversion sent under an earlier key form is not pinged
    // again.
    auto former = formerDeduplicationIDs();
    bool sent = defaults->boolean(deduplicationID())
        || std::any_of(former.begin(), former.end(), [&](const auto& key) { return defaults->boolean(key); });
    if (!sent)
        return true;
    log("already sent successful ping.");
    return false;
}

DictionaryRef ACTConversionReporterPrivate::queryParameters()
{
    auto parameters
        = Dictionary::make({ { "lat", ACTDevice::currentDevice().limitsAdTracking() ? "1" : "0" } });
    if (m_value)
        parameters->set("value", *m_value);
    // Click parameters go out only as a pair, and only when both are non-empty.
    if (m_clickID && !m_clickID->empty() && m_clickString && !m_clickString->empty()) {
        parameters->set("mclid", *m_clickID);
        parameters->set("ai", *m_clickString);
    }
    return parameters;
}

std::optional<std::string> ACTConversionReporterPrivate::successFlagKey() const
{
    // A repeatable conversion gets no flag key, which matches shouldReport never checking one for
    // it.
    return m_isRepeatable ? std::nullopt : std::optional<std::string>(deduplicationID());
}

void ACTConversionReporterPrivate::clearClickReferrer()
{
    m_clickID.reset();
    m_clickString.reset();
}

}
