// In-app purchases: the store receipt checked by the service, and the purchase event.
#include "attribution/WayfinderTracker.h"

#include "attribution/WayfinderServerHandler.h"
#include "attribution/WayfinderUtils.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"

namespace attribution {

using platform::foundation::Dictionary;
using platform::foundation::DictionaryRef;
using platform::foundation::Error;
using platform::foundation::Value;

namespace {

// Whether the answer's receipt lists the transaction among its in-app purchases.
bool listsTransaction(const DictionaryRef& answer, const std::string& transactionId)
{
    // Looks for answer.receipt.in_app. A missing receipt or a missing list counts as not listed.
    auto receipt = answer->get("receipt").dictionary();
    auto purchases = receipt ? receipt->get("in_app").array() : nullptr;
    if (!purchases)
        return false;
    for (const auto& purchase : *purchases) {
        auto record = purchase.dictionary();
        // Entries that are not dictionaries are skipped, and the comparison uses the text form of
        // transaction_id.
        if (record && record->get("transaction_id").stringValue() == transactionId)
            return true;
    }
    return false;
}

}

// Public entry point. It passes no settled callback, so a missing identifier holds the request
// instead of reporting it back.
void WayfinderTracker::validateAndTrackInAppPurchase(const std::string& productIdentifier,
    const std::string& price, const std::string& currency, const std::string& transactionId,
    const Value& additionalParameters, std::function<void(const DictionaryRef& response)> success,
    std::function<void(const std::optional<Error>& error, const Value& response)> failure)
{
    validateAndTrack(productIdentifier, price, currency, transactionId, additionalParameters,
        std::move(success), std::move(failure), nullptr);
}

// settled tells a replay from sendHeldRequests whether the held record can be removed: true means
// accounted for, false means keep it.
void WayfinderTracker::validateAndTrack(const std::string& productIdentifier, const std::string& price,
    const std::string& currency, const std::string& transactionId, const Value& additionalParameters,
    std::function<void(const DictionaryRef& response)> success,
    std::function<void(const std::optional<Error>& error, const Value& response)> failure, Settled settled)
{
    // A record missing its product or transaction can never succeed, so a replay is told true and
    // the record is dropped.
    if (productIdentifier.empty() || transactionId.empty()) {
        platform::foundation::Log().write("Wayfinder Error: validateInAppPurchase Parameters cannot be nil");
        if (settled)
            settled(true);
        return;
    }
    // Reads the identifier without flushing. The flush happens below only once the identifier is
    // known.
    auto uid = getWayfinderUID();
    // A replay that still has no identifier keeps its existing record rather than holding a second
    // copy.
    if (!uid && settled) {
        settled(false);
        return;
    }
    // The keys stored here are the ones sendHeldRequests reads back. The success callback is not
    // called on this path.
    if (!uid) {
        // Validated and tracked by the next launch that can read the identifier, without these blocks.
        auto validation = Dictionary::make({ { "product", productIdentifier }, { "price", price },
            { "currency", currency }, { "transaction", transactionId } });
        if (!additionalParameters.isNull())
            validation->set("parameters", additionalParameters.deepCopy());
        bool kept = hold(Dictionary::make({ { "validation", validation } }),
            "the receipt validation of the transaction \"" + transactionId + "\"");
        if (failure)
            failure(Error::withDescription(kErrorDomain, 0,
                        kept ? "The install's identifier cannot be read in this launch: the purchase is "
                               "validated and tracked by the next launch that can read it."
                             : "The install's identifier cannot be read in this launch, and the purchase "
                               "could not be kept for a later one."),
                Value());
        return;
    }
    sendHeldRequests();
    auto settings = configuration();
    auto parameters = WayfinderUtils::getStoreReceipt();
    parameters->set("wayfinderId", *uid);
    parameters->set("appDevKey", settings.devKey);
    parameters->set("appId", settings.appleAppID);
    // Sent as the text "true" or "false", not as a boolean.
    parameters->set("sandbox", settings.useReceiptValidationSandbox ? "true" : "false");
    parameters->set("url", serviceURL() + "/validate-ios-receipt");
    debugLog(
        "validateAndTrackInAppPurchase", "parameters = " + platform::foundation::toJson(Value(parameters)));

    // Every outcome below ends by sending one wf_purchase event, with wf_validated naming the
    // result. settled goes with the event, so a held record is removed according to the event's
    // fate.
    auto purchaseEvent = [this, productIdentifier, price, currency, additionalParameters, settled](
                             bool validated) {
        auto values
            = Dictionary::make({ { "wf_revenue", price }, { "wf_validated", validated ? "true" : "false" },
                { "wf_content_id", productIdentifier }, { "wf_currency", currency }, { "wf_quantity", 1 } });
        if (!additionalParameters.isNull())
            values->set("wf_param_1", additionalParameters.deepCopy());
        sendValuesEvent("wf_purchase", values, settled);
    };
    // With no receipt data, failure is reported and the event is sent unvalidated. No POST request
    // is made.
    if (!parameters->contains("data")) {
        if (failure)
            failure(Error::withDescription(kErrorDomain, 0, "The app holds no store receipt."), Value());
        purchaseEvent(false);
        return;
    }
    WayfinderServerHandler::sendPOSTRequest(parameters,
        [this, transactionId, success, failure, purchaseEvent](
            const std::optional<Error>& error, const std::string& body) {
            if (error) {
                debugLog("validateAndTrackInAppPurchase",
                    "Failed validating receipt = " + error->localizedDescription());
                if (failure)
                    failure(error, Value(body));
                purchaseEvent(false);
                return;
            }
            // A parse error passes its message on; an answer that is JSON but not an object gets a
            // fixed message.
            auto parsed = platform::foundation::parseJson(body);
            auto answer = parsed.ok() ? parsed.value.dictionary() : nullptr;
            if (!answer) {
                if (failure)
                    failure(Error::withDescription(kErrorDomain, 0,
                                parsed.ok() ? "The answer is no JSON object." : parsed.error),
                        parsed.value);
                purchaseEvent(false);
                return;
            }
            // A nonzero status is reported with no error object and the whole answer.
            if (answer->get("status").integer() != 0) {
                debugLog("validateAndTrackInAppPurchase",
                    "Failed validating receipt = " + platform::foundation::toJson(Value(answer)));
                if (failure)
                    failure(std::nullopt, Value(answer));
                purchaseEvent(false);
                return;
            }
            // Status 0 alone marks the event validated. success runs only when the receipt also
            // lists this transaction; otherwise neither callback runs.
            if (listsTransaction(answer, transactionId)) {
                debugLog("validateAndTrackInAppPurchase", "Succeeded validating receipt");
                if (success)
                    success(answer);
            }
            purchaseEvent(true);
        });
}

}
