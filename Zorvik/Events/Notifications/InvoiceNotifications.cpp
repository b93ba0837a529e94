#include "Zorvik/Events/Notifications/InvoiceNotifications.h"

#include "Zorvik/Events/Notifications/ApplePushNotificationService.h"
#include "Zorvik/Models/InvoiceState.h"
#include "ZorvikAPI/filters/DoneFilter.h"
#include "ZorvikAPI/filters/RecordWalk.h"
#include "ZorvikAPI/filters/TodoFilter.h"
#include "ZorvikAPI/models/Invoice.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/KeyLookup.h"
#include "platform/foundation/NumberFormatter.h"
#include "platform/foundation/Text.h"

#include <cmath>
#include <map>
#include <utility>

namespace zorvik {

using platform::foundation::Date;
using platform::foundation::stringWithFormat;
using platform::foundation::Value;
using Reminder = ApplePushNotificationService::Reminder;

// What the reminders made at one moment share: the moment, the device's calendar, and the fire dates worked
// out so far (a list's reminders fall on a few dozen days at most).
class InvoiceNotifications::ReminderClock {
public:
    /// Calendar days from the day of `sent` to today.
    std::int64_t daysSinceSent(Date sent) const { return m_calendar.calendarDaysBetween(sent, m_now); }

    /// When the reminder of an invoice sent `daysSinceSent` calendar days ago fires.
    Date fireDate(std::int64_t daysSinceSent)
    {
        auto dueDay = InvoiceState::getPaymentTerm() - InvoiceState::getNearlyDueReminderMargin();
        auto offset = daysSinceSent <= dueDay ? dueDay - daysSinceSent : 0;
        auto [made, added] = m_fireDates.try_emplace(offset);
        if (added) {
            auto today = Date { std::floor(m_now.secondsSince1970) };
            made->second = m_calendar.settingTime(
                m_calendar.addingDays(today, offset), kReminderHour, kReminderMinute, 0);
        }
        return made->second;
    }

    /// The reminder of the invoice `record` identified by `identifier` and sent at `sent`, when it is in the
    /// normal state; whether it is to do is for the caller.
    std::optional<Reminder> reminderFor(const Value& record, const Value& identifier, const Value* sent)
    {
        auto sentDate = api::Invoice::sentDate(sent);
        if (!sentDate || identifier.isNull())
            return std::nullopt;
        auto days = daysSinceSent(*sentDate);
        if (InvoiceState::statusAfterDays(days) != InvoiceState::Normal)
            return std::nullopt;
        auto amount
            = convertGrossAmountToStringWithDecimalPlaces(api::Invoice(record.dictionary()).grossAmount());
        return Reminder { identifier, reminderMessage(amount, InvoiceState::getNearlyDueReminderMargin()),
            fireDate(days) };
    }

private:
    Date m_now { platform::foundation::now() };
    platform::foundation::Calendar m_calendar;
    std::map<std::int64_t, Date> m_fireDates;
};

void InvoiceNotifications::createLocalNotificationForInvoice(const api::Invoice& invoice)
{
    if (api::DoneFilter::isInvoiceDone(invoice))
        return;
    scheduleWhenNormal(invoice);
}

void InvoiceNotifications::createMissingLocalNotifications(const platform::foundation::ArrayRef& invoices)
{
    if (!invoices)
        return;
    auto& service = ApplePushNotificationService::apns();
    auto scheduled = service.scheduledInvoiceIDs();
    scheduled.reserve(scheduled.size() + invoices->size());
    ReminderClock clock;
    std::vector<Reminder> reminders;
    platform::foundation::KeyLookup ids("id");
    platform::foundation::KeyLookup folders("folders");
    platform::foundation::KeyLookup sent("sent");
    // A list is handed over again at every refresh, when most of its invoices already have their reminder or
    // are not to have one: each is read in place, and scheduled with the rest at the end.
    api::walkRecords(*invoices, { &ids, &folders, &sent },
        [&](const Value& element, const platform::foundation::Dictionary& record) {
            auto* identifier = ids.find(record);
            if (!identifier || !scheduled.insert(identifier->stringValue()).second)
                return;
            if (!api::TodoFilter::isHistoryTodo(folders.find(record)))
                return;
            if (auto reminder = clock.reminderFor(element, *identifier, sent.find(record)))
                reminders.push_back(std::move(*reminder));
        });
    service.setLocalNotifications(reminders);
}

bool InvoiceNotifications::isNotificationScheduledForInvoice(const api::Invoice& invoice) const
{
    return ApplePushNotificationService::apns().isNotificationScheduledForInvoice(invoice);
}

void InvoiceNotifications::removeLocalNotificationForInvoice(const api::Invoice& invoice)
{
    ApplePushNotificationService::apns().removeLocalNotificationForInvoice(invoice);
}

void InvoiceNotifications::invoiceMoved(const api::Invoice& invoice, std::string_view folder)
{
    if (folder == "done") {
        removeLocalNotificationForInvoice(invoice);
        return;
    }
    if (!isNotificationScheduledForInvoice(invoice))
        scheduleWhenNormal(invoice);
}

void InvoiceNotifications::invoiceDeleted(const api::Invoice& invoice)
{
    removeLocalNotificationForInvoice(invoice);
}

std::optional<Date> InvoiceNotifications::calculateDateAndTimeToSendNotificationForInvoice(
    const api::Invoice& invoice) const
{
    auto sent = invoice.sent();
    if (!sent)
        return std::nullopt;
    ReminderClock clock;
    return clock.fireDate(clock.daysSinceSent(*sent));
}

std::string InvoiceNotifications::convertGrossAmountToStringWithDecimalPlaces(std::int64_t pence)
{
    // Made once per thread: a list hands over a reminder for each of its invoices, and an ICU formatter
    // costs far more to make than to use.
    thread_local const auto formatter = [] {
        platform::foundation::NumberFormatter made(
            platform::foundation::NumberFormatter::Style::Decimal, "en-GB");
        made.setUsesGrouping(true);
        made.setMinimumFractionDigits(2);
        made.setMaximumFractionDigits(2);
        return made;
    }();
    return formatter.formatScaled(pence, 2);
}

std::string InvoiceNotifications::reminderMessage(const std::string& amount, std::int64_t days)
{
    auto daysText = stringWithFormat("%ld", static_cast<long>(days));
    if (days >= 2)
        return stringWithFormat(
            "Hi, you have an invoice for £%s due in just %s days.", amount.c_str(), daysText.c_str());
    if (days == 1)
        return stringWithFormat(
            "Hi, you have an invoice for £%s due in just %s day.", amount.c_str(), daysText.c_str());
    return stringWithFormat("Hi, you have an invoice for £%s due today.", amount.c_str());
}

void InvoiceNotifications::scheduleWhenNormal(const api::Invoice& invoice)
{
    ReminderClock clock;
    auto reminder
        = clock.reminderFor(Value(invoice.record()), invoice.identifier(), invoice.record()->find("sent"));
    if (reminder)
        ApplePushNotificationService::apns().setLocalNotificationForInvoice(
            invoice, reminder->message, reminder->fireDate);
}

}
