/*
 * Maps invoices to local notifications through the "invoiceID" entry in each notification's user
 * information. Scheduling builds notifications as a batch and hands them to the shared
 * NotificationScheduler in one call. Lookup and cancellation read the scheduled entries back and
 * compare identifiers as text through identifierText, where null gives nullopt and so never
 * matches.
 */
#include "Zorvik/Events/Notifications/ApplePushNotificationService.h"

#include "ZorvikAPI/models/Invoice.h"
#include "platform/foundation/DeviceEnvironment.h"
#include "platform/ui/NotificationScheduler.h"

#include <algorithm>
#include <optional>

namespace zorvik {

using platform::ui::LocalNotification;
using platform::ui::NotificationScheduler;

namespace {

constexpr const char* kInvoiceIDKey = "invoiceID";

/// The identifier as text, or nullopt for none.
std::optional<std::string> identifierText(const platform::foundation::Value& identifier)
{
    // Null becomes nullopt, so an invoice or notification without an identifier matches nothing.
    if (identifier.isNull())
        return std::nullopt;
    return identifier.stringValue();
}

bool belongsTo(const LocalNotification& notification, const std::string& invoiceID)
{
    // A notification with no user information belongs to no invoice, and nullopt never equals a
    // string.
    return notification.userInfo && identifierText(notification.userInfo->get(kInvoiceIDKey)) == invoiceID;
}

}

ApplePushNotificationService& ApplePushNotificationService::apns()
{
    // A function-local static, made on the first call, one per process.
    static ApplePushNotificationService service;
    return service;
}

void ApplePushNotificationService::setLocalNotificationForInvoice(
    const api::Invoice& invoice, const std::string& message, platform::foundation::Date fireDate)
{
    setupLocalNotificationConfigWithInvoiceID(invoice.identifier(), message, fireDate);
}

void ApplePushNotificationService::setupLocalNotificationConfigWithInvoiceID(
    const platform::foundation::Value& invoiceID, const std::string& alertMessage,
    platform::foundation::Date fireDate)
{
    // A single reminder goes through the batch path as a one-element list.
    setLocalNotifications({ Reminder { invoiceID, alertMessage, fireDate } });
}

void ApplePushNotificationService::removeLocalNotificationForInvoice(const api::Invoice& invoice)
{
    auto invoiceID = identifierText(invoice.identifier());
    // Without an identifier nothing could match, so the scheduler is not read.
    if (!invoiceID)
        return;
    auto& scheduler = NotificationScheduler::shared();
    for (const auto& notification : scheduler.scheduledLocalNotifications()) {
        if (belongsTo(notification, *invoiceID))
            scheduler.cancelLocalNotification(notification);
    }
}

bool ApplePushNotificationService::isNotificationScheduledForInvoice(const api::Invoice& invoice) const
{
    auto invoiceID = identifierText(invoice.identifier());
    if (!invoiceID)
        return false;
    // Only the invoiceID values are fetched, not whole notifications.
    auto identifiers = NotificationScheduler::shared().scheduledUserInfoValues(kInvoiceIDKey);
    return std::any_of(
        identifiers.begin(), identifiers.end(), [&](const platform::foundation::Value& identifier) {
            return identifierText(identifier) == invoiceID;
        });
}

std::unordered_set<std::string> ApplePushNotificationService::scheduledInvoiceIDs() const
{
    std::unordered_set<std::string> identifiers;
    for (const auto& identifier : NotificationScheduler::shared().scheduledUserInfoValues(kInvoiceIDKey)) {
        if (auto text = identifierText(identifier))
            identifiers.insert(std::move(*text));
    }
    return identifiers;
}

void ApplePushNotificationService::setLocalNotifications(const std::vector<Reminder>& reminders)
{
    // Read once for the whole batch, so every reminder in it gets the same zone.
    auto timeZone = platform::foundation::DeviceEnvironment::timeZoneIdentifier();
    std::vector<LocalNotification> notifications;
    notifications.reserve(reminders.size());
    for (const auto& reminder : reminders) {
        // Skipped rather than scheduled, since a notification without an identifier could never be
        // found or cancelled.
        if (reminder.invoiceID.isNull())
            continue;
        notifications.push_back({ reminder.fireDate, timeZone, reminder.message,
            platform::foundation::Dictionary::make({ { kInvoiceIDKey, reminder.invoiceID } }) });
    }
    // Called even when every reminder was skipped, with an empty list.
    NotificationScheduler::shared().scheduleLocalNotifications(notifications);
}

}
