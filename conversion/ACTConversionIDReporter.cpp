/*
 * Builds the two conversion-ID reporters, which differ in where they ping, which parameters they
 * add and which keys mark a conversion as already sent. Each make() wires the new object as its
 * own reporting-info and pinger delegate once a shared_ptr to it exists.
 */
#include "conversion/ACTConversionIDReporter.h"

#include "conversion/ACTApplication.h"
#include "conversion/ACTAutomatedUsageTracker.h"
#include "conversion/ACTEndpoints.h"
#include "conversion/ACTQueryParameters.h"

#include "platform/foundation/Dictionary.h"

namespace conversion {

using platform::foundation::DictionaryRef;

std::shared_ptr<ACTConversionIDReporter> ACTConversionIDReporter::make(const std::string& conversionID,
    std::optional<std::string> label, std::optional<std::string> value, bool isRepeatable)
{
    if (conversionID.empty())
        return nullptr;
    auto reporter = std::make_shared<ACTConversionIDReporter>(
        conversionID, std::move(label), std::move(value), isRepeatable);
    // Done here and not in the constructor, because the shared_ptr passed as delegate exists only
    // after make_shared returns.
    reporter->setReportingInfoDelegate(reporter);
    reporter->setPingerDelegate(reporter);
    return reporter;
}

ACTConversionIDReporter::ACTConversionIDReporter(std::string conversionID, std::optional<std::string> label,
    std::optional<std::string> value, bool isRepeatable)
    : ACTConversionReporterPrivate(std::move(value), conversionID, isRepeatable)
    , m_conversionID(std::move(conversionID))
    , m_label(std::move(label))
{
}

DictionaryRef ACTConversionIDReporter::queryParameters()
{
    auto parameters = ACTConversionReporterPrivate::queryParameters();
    // Calls sharedApplication(), which builds the shared application if none exists yet.
    bool disabled = ACTApplication::sharedApplication()
                        ->automatedUsageTracker()
                        ->isAutomatedUsageReportingDisabledForConversionID(m_conversionID);
    parameters->set("usage_tracking_enabled", disabled ? "0" : "1");
    if (m_label)
        parameters->set("label", *m_label);
    return parameters;
}

std::string ACTConversionIDReporter::reportingURLPrefix()
{
    return ACTEndpoints::conversionBase() + "/" + act_percentEscape(m_conversionID) + "/?";
}

std::string ACTConversionIDReporter::deduplicationID() const
{
    auto key = deduplicationKey("marquee_conversion_id_ping", act_percentEscape(m_conversionID));
    // Example: ID 123 with label abc gives "marquee_conversion_id_ping:123:abc".
    return m_label ? key + ":" + *m_label : key;
}

std::vector<std::string> ACTConversionIDReporter::formerDeduplicationIDs() const
{
    auto key = deduplicationKey("marquee_conversion_ping", m_label);
    // An unlabelled ID 123 gives "marquee_conversion_ping:(null):123", with the ID unescaped.
    return { m_label ? key : key + ":" + m_conversionID };
}

std::shared_ptr<ADTConversionReporterPrivate> ADTConversionReporterPrivate::make(
    const std::string& conversionID, std::optional<std::string> value, bool isRepeatable)
{
    if (conversionID.empty())
        return nullptr;
    auto reporter
        = std::make_shared<ADTConversionReporterPrivate>(conversionID, std::move(value), isRepeatable);
    reporter->setReportingInfoDelegate(reporter);
    reporter->setPingerDelegate(reporter);
    return reporter;
}

ADTConversionReporterPrivate::ADTConversionReporterPrivate(
    std::string conversionID, std::optional<std::string> value, bool isRepeatable)
    : ACTConversionIDReporter(std::move(conversionID), std::nullopt, std::move(value), isRepeatable)
{
    // Drops the click ID and string that the base constructor loaded for this conversion ID, so
    // the base's queryParameters finds no click pair to add.
    clearClickReferrer();
}

DictionaryRef ADTConversionReporterPrivate::queryParameters()
{
    // Calls the grandparent's parameters directly, which skips the conversion-ID reporter's usage
    // flag, its label and its sharedApplication() call.
    auto parameters = ACTConversionReporterPrivate::queryParameters();
    parameters->set("xsp", conversionID());
    parameters->set("ait", 1);
    return parameters;
}

std::string ADTConversionReporterPrivate::reportingURLPrefix()
{
    return ACTEndpoints::activityBase();
}

std::string ADTConversionReporterPrivate::deduplicationID() const
{
    return deduplicationKey("display_conversion_ping", conversionID());
}

}
