/*
 * Works out an invoice's state and row label from the calendar days between its sent date and now,
 * with a payment term of 30, a due margin of 2 and a late margin of 1. The invoice overloads read
 * the sent date and treat a missing one as due and late. The day-count helpers hold the
 * thresholds.
 */
#include "Zorvik/Models/InvoiceState.h"

#include "Zorvik/Models/DateCalculator.h"
#include "ZorvikAPI/models/Invoice.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Text.h"

namespace zorvik {

std::optional<std::int64_t> InvoiceState::daysSinceSent(const api::Invoice& invoice)
{
    auto sent = invoice.sent();
    if (!sent)
        return std::nullopt;
    return DateCalculator::daysBetweenCalendarDatesFrom(*sent, platform::foundation::now());
}

bool InvoiceState::isDue(const api::Invoice& invoice)
{
    auto days = daysSinceSent(invoice);
    return !days || isDueAfter(*days);
}

bool InvoiceState::isLate(const api::Invoice& invoice)
{
    auto days = daysSinceSent(invoice);
    return !days || isLateAfter(*days);
}

int InvoiceState::statusForInvoice(const api::Invoice& invoice)
{
    auto days = daysSinceSent(invoice);
    return days ? statusAfterDays(*days) : Late;
}

int InvoiceState::statusAfterDays(std::int64_t days)
{
    // With these margins, day 27 is Normal, days 28 to 30 are Due and day 31 onward is Late.
    if (!isDueAfter(days))
        return Normal;
    return isLateAfter(days) ? Late : Due;
}

std::string InvoiceState::countDaysWithInvoiceSentDate(platform::foundation::Date sentDate)
{
    using platform::foundation::stringWithFormat;
    auto days = DateCalculator::daysBetweenCalendarDatesFrom(sentDate, platform::foundation::now());
    if (isLateAfter(days)) {
        // Day 31 gives "late by 1 day" and day 33 gives "late by 3 days".
        long late = static_cast<long>(days - getPaymentTerm());
        return late == 1 ? stringWithFormat("late by %ld day", late)
                         : stringWithFormat("late by %ld days", late);
    }
    // Day 30 leaves 0, which gives "due today"; days before 28 are labelled too, for example day
    // 10 gives "due in 20 days".
    long left = static_cast<long>(getPaymentTerm() - days);
    if (left == 0)
        return "due today";
    return left == 1 ? stringWithFormat("due in %ld day", left) : stringWithFormat("due in %ld days", left);
}

std::string InvoiceState::dayLabelForInvoice(const api::Invoice& invoice)
{
    auto sent = invoice.sent();
    return sent ? countDaysWithInvoiceSentDate(*sent) : "sent date unknown";
}

bool InvoiceState::isDueAfter(std::int64_t days)
{
    return days >= getPaymentTerm() - getNearlyDueReminderMargin();
}

bool InvoiceState::isLateAfter(std::int64_t days)
{
    return days >= getPaymentTerm() + getLateReminderMargin();
}

}
