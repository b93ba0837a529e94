/*
 * Tests the invoice reminders scheduled on the shared notification scheduler, with the device in
 * British English and London time and the main queue on a virtual clock. A reminder fires at 11:55
 * London time on the calendar day 28 days after sending, with a message that two days are left.
 * Only invoices with an id and a sent date, whose last folder entry is To-Do and which are before
 * day 28, get one. Ids are matched as text, so 42 and "42" are one invoice. Scheduling a whole
 * list must give exactly what checking and creating each invoice in turn gives.
 */
#include "Zorvik/Events/Notifications/InvoiceNotifications.h"
#include "Zorvik/Events/Notifications/ApplePushNotificationService.h"
#include "Zorvik/Events/Notifications/BadgeNotifications.h"
#include "ZorvikAPI/foundation_categories/ServerDate.h"
#include "ZorvikAPI/models/Invoice.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DeviceEnvironment.h"
#include "platform/foundation/MainQueue.h"
#include "platform/ui/NotificationScheduler.h"

#include <gtest/gtest.h>

namespace zorvik::test {
namespace {

using platform::foundation::Array;
using platform::foundation::Date;
using platform::foundation::Dictionary;
using platform::foundation::Value;
using platform::ui::NotificationScheduler;

// Every literal passed here is a well-formed server date, so the parse result is unwrapped without
// a check.
Date at(const char* serverDate)
{
    return *api::fromServerDateString(serverDate);
}

/// An invoice {"id", "sent", "gross_amount", "folders"} with `moves` folder entries (odd: To-Do).
api::Invoice notifiedInvoice(Value id, Value sent, std::int64_t grossAmount = 5000, int moves = 1)
{
    auto folders = Array::make();
    for (int move = 0; move < moves; ++move)
        folders->append(Dictionary::make({ { "name", move % 2 ? "done" : "todo" } }));
    return api::Invoice(Dictionary::make({ { "id", std::move(id) }, { "sent", std::move(sent) },
        { "gross_amount", grossAmount }, { "folders", folders } }));
}

/// An invoice sent `days` calendar days before now, at the same time of day.
api::Invoice sentDaysAgo(Value id, std::int64_t days, std::int64_t grossAmount = 5000, int moves = 1)
{
    // Days are subtracted on the calendar rather than as 24-hour periods, so the wall-clock time
    // stays the same across a daylight-saving change.
    platform::foundation::Calendar calendar;
    return notifiedInvoice(std::move(id),
        api::toServerDateString(calendar.addingDays(platform::foundation::now(), -days)), grossAmount, moves);
}

class InvoiceNotificationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The scheduler is shared and outlives each test, so it is cleared on entry and on exit.
        // The virtual clock fixes now at 23:30 UTC, which is also 23:30 in London in winter.
        scheduler.reset();
        platform::foundation::mainQueue().useVirtualClock(at("2026-03-10T23:30:00.000+0000"));
    }
    void TearDown() override { scheduler.reset(); }

    // Gives each scheduled notification's `invoiceID` as text, in scheduler order, or an empty
    // string when it has no user info. So numeric and text ids compare alike.
    std::vector<std::string> scheduledIDs()
    {
        std::vector<std::string> ids;
        for (const auto& notification : scheduler.scheduledLocalNotifications())
            ids.push_back(notification.userInfo ? notification.userInfo->get("invoiceID").stringValue() : "");
        return ids;
    }

    // Keeps the locale and time zone for the fixture's lifetime; tests that need another locale
    // nest their own scoped environment.
    platform::foundation::ScopedDeviceEnvironment device { "en_GB", "Europe/London" };
    NotificationScheduler& scheduler { NotificationScheduler::shared() };
    InvoiceNotifications notifications;
};

// Expected fire dates come from Python's zoneinfo, run once and pasted here:
//     fire = datetime.combine(now.date() + timedelta(days=28 - d), time(11, 55), tzinfo=london)
// for invoices sent d days before `now` at the same wall-clock time. Adding 28 - d periods of 24 hours
// instead lands on the wrong day wherever the days cross 29 March or 25 October 2026.
TEST_F(InvoiceNotificationsTest, RemindersFireAt1155LocalOnTheDueDayAcrossDaylightSavingChanges)
{
    struct Row {
        std::int64_t daysAgo;
        const char* sent;
        const char* fire;
    };
    struct Block {
        const char* now;
        std::vector<Row> rows;
    };
    const Block blocks[] = {
        { "2026-03-10T23:30:00.000+0000",
            {
                { 0, "2026-03-10T23:30:00.000+0000", "2026-04-07T11:55:00.000+0100" },
                { 10, "2026-02-28T23:30:00.000+0000", "2026-03-28T11:55:00.000+0000" },
                { 27, "2026-02-11T23:30:00.000+0000", "2026-03-11T11:55:00.000+0000" },
            } },
        { "2026-10-20T00:30:00.000+0100",
            {
                { 0, "2026-10-20T00:30:00.000+0100", "2026-11-17T11:55:00.000+0000" },
                { 10, "2026-10-10T00:30:00.000+0100", "2026-11-07T11:55:00.000+0000" },
                { 27, "2026-09-23T00:30:00.000+0100", "2026-10-21T11:55:00.000+0100" },
            } },
    };
    // Ids keep rising across both blocks, so each row's notification carries its own `invoiceID`,
    // which is checked against the user info below.
    int id = 0;
    for (const auto& block : blocks) {
        // Each block moves now to another instant, and the rows' sent dates are relative to it, so
        // both halves cross a clock change in their own direction.
        platform::foundation::mainQueue().useVirtualClock(at(block.now));
        for (const auto& row : block.rows) {
            SCOPED_TRACE(std::string(row.sent) + " at " + block.now);
            scheduler.reset();
            auto sent = notifiedInvoice(++id, row.sent);
            // The fire date is checked twice: as computed and as actually scheduled. The scheduled
            // one must also carry the London time zone and a message for £50.00, the default 5000
            // pence.
            auto fire = notifications.calculateDateAndTimeToSendNotificationForInvoice(sent);
            ASSERT_TRUE(fire);
            EXPECT_EQ(api::toServerDateString(*fire), row.fire);

            notifications.createLocalNotificationForInvoice(sent);
            auto scheduled = scheduler.scheduledLocalNotifications();
            ASSERT_EQ(scheduled.size(), 1u);
            EXPECT_EQ(api::toServerDateString(scheduled[0].fireDate), row.fire);
            EXPECT_EQ(scheduled[0].timeZone, "Europe/London");
            EXPECT_EQ(scheduled[0].alertBody, "Hi, you have an invoice for £50.00 due in just 2 days.");
            EXPECT_TRUE(scheduled[0].userInfo->equals(*Dictionary::make({ { "invoiceID", id } })));
        }
    }
}

TEST_F(InvoiceNotificationsTest, FromDayTwentyEightTheReminderWouldFireToday)
{
    // From day 28 on, the computed time is 11:55 on the current day, already past at the fixture's
    // 23:30, rather than a date further back. A missing sent date gives no time at all.
    for (std::int64_t days : { 28, 31, 40 }) {
        SCOPED_TRACE(days);
        auto fire = notifications.calculateDateAndTimeToSendNotificationForInvoice(sentDaysAgo(1, days));
        ASSERT_TRUE(fire);
        EXPECT_EQ(api::toServerDateString(*fire), "2026-03-10T11:55:00.000+0000");
    }
    EXPECT_EQ(notifications.calculateDateAndTimeToSendNotificationForInvoice(notifiedInvoice(1, Value())),
        std::nullopt);
}

TEST_F(InvoiceNotificationsTest, AmountsAreBritishWhateverTheDeviceLocale)
{
    struct Case {
        std::int64_t pence;
        const char* text;
    };
    const Case cases[] = {
        { 123456, "1,234.56" },
        { 5000, "50.00" },
        { 0, "0.00" },
        { 7, "0.07" },
        { 123456789012, "1,234,567,890.12" },
    };
    // Under each locale listed, the amount keeps comma thousands and a point before the pence.
    // E.g. 123456 pence gives 1,234.56 and 7 pence gives 0.07.
    for (auto locale : { "en_GB", "de_DE", "fr_FR", "en_US_POSIX" }) {
        platform::foundation::ScopedDeviceEnvironment device(locale, "Europe/London");
        for (const auto& [pence, text] : cases) {
            SCOPED_TRACE(std::string(locale) + " " + text);
            EXPECT_EQ(InvoiceNotifications::convertGrossAmountToStringWithDecimalPlaces(pence), text);
        }
    }

    // The scheduled message formats the same way while the device is German.
    platform::foundation::ScopedDeviceEnvironment german("de_DE", "Europe/London");
    notifications.createLocalNotificationForInvoice(sentDaysAgo(1, 3, 123456));
    auto scheduled = scheduler.scheduledLocalNotifications();
    ASSERT_EQ(scheduled.size(), 1u);
    EXPECT_EQ(scheduled[0].alertBody, "Hi, you have an invoice for £1,234.56 due in just 2 days.");
}

TEST_F(InvoiceNotificationsTest, MessagesByDaysLeft)
{
    // Two and more days use the plural, one day the singular, and zero switches to "due today".
    EXPECT_EQ(InvoiceNotifications::reminderMessage("50.00", 2),
        "Hi, you have an invoice for £50.00 due in just 2 days.");
    EXPECT_EQ(InvoiceNotifications::reminderMessage("50.00", 1),
        "Hi, you have an invoice for £50.00 due in just 1 day.");
    EXPECT_EQ(
        InvoiceNotifications::reminderMessage("50.00", 0), "Hi, you have an invoice for £50.00 due today.");
}

TEST_F(InvoiceNotificationsTest, OnlyNormalToDoInvoicesWithAnIdentifierAndASentDateGetAReminder)
{
    struct Case {
        const char* what;
        api::Invoice invoice;
        bool reminded;
    };
    // A To-Do after three moves still counts because only the last entry decides. Two moves end on
    // done, zero moves leave no folder history, days 28 and 31 are too late, and a missing id or
    // sent date excludes the invoice.
    const Case cases[] = {
        { "to do, day 27", sentDaysAgo(1, 27), true },
        { "to do again after two moves, day 0", sentDaysAgo(2, 0, 5000, 3), true },
        { "done", sentDaysAgo(3, 2, 5000, 2), false },
        { "no folder history", sentDaysAgo(4, 2, 5000, 0), false },
        { "due, day 28", sentDaysAgo(5, 28), false },
        { "late, day 31", sentDaysAgo(6, 31), false },
        { "no id", sentDaysAgo(Value(), 2), false },
        { "no sent date", notifiedInvoice(8, Value()), false },
    };
    for (const auto& [what, invoice, reminded] : cases) {
        SCOPED_TRACE(what);
        scheduler.reset();
        notifications.createLocalNotificationForInvoice(invoice);
        // The scheduler count and the lookup must agree, so an invoice that gets no reminder is
        // also never reported as scheduled.
        EXPECT_EQ(scheduler.scheduledLocalNotifications().size(), reminded ? 1u : 0u);
        EXPECT_EQ(notifications.isNotificationScheduledForInvoice(invoice), reminded);
    }
}

TEST_F(InvoiceNotificationsTest, TheFoldersScreenKeepsOneReminderPerInvoice)
{
    // Invoice "2" has a text id and day 29 is too late, so only 1 and 2 get reminders. Three
    // passes guarded by the lookup add no duplicates, and setting the badge to zero leaves the
    // reminders in place.
    const api::Invoice invoices[] = { sentDaysAgo(1, 1), sentDaysAgo("2", 5), sentDaysAgo(3, 29) };
    BadgeNotifications badge;
    for (int pass = 0; pass < 3; ++pass) {
        for (const auto& each : invoices) {
            if (!notifications.isNotificationScheduledForInvoice(each))
                notifications.createLocalNotificationForInvoice(each);
        }
        badge.setBadgeNumberWithNumber(0);
    }
    EXPECT_EQ(scheduledIDs(), (std::vector<std::string> { "1", "2" }));
    EXPECT_EQ(scheduler.applicationIconBadgeNumber(), 0);
}

TEST_F(InvoiceNotificationsTest, AListGetsTheRemindersItLacksOnce)
{
    // Invoice 3 is already reminded, under its "id" as text; invoice 4 is done; "1" comes twice.
    ApplePushNotificationService::apns().setupLocalNotificationConfigWithInvoiceID(
        "3", "earlier", at("2026-04-01T11:55:00.000+0100"));
    // The list holds ids 1 and "1", which match as one invoice. Invoice 3 matches the reminder set
    // up above under "3". Invoice 4 is done, and the entry without an id gets nothing.
    auto list = Array::make();
    for (const auto& each : { sentDaysAgo(1, 1), sentDaysAgo(3, 5), sentDaysAgo(4, 2, 5000, 2),
             sentDaysAgo("2", 5), sentDaysAgo("1", 3), sentDaysAgo(Value(), 2) })
        list->append(each.record());
    // A list element that is not a dictionary must be skipped rather than read as an invoice.
    list->append(Value("not an invoice"));
    // The second pass finds every reminder already there and adds none; the order stays the
    // pre-existing "3" first, then list order.
    for (int pass = 0; pass < 2; ++pass)
        notifications.createMissingLocalNotifications(list);
    EXPECT_EQ(scheduledIDs(), (std::vector<std::string> { "3", "1", "2" }));
    // A null list schedules nothing and leaves the three reminders alone.
    notifications.createMissingLocalNotifications(nullptr);
    EXPECT_EQ(scheduledIDs().size(), 3u);
}

TEST_F(InvoiceNotificationsTest, AListInOnePassSchedulesWhatEachInvoiceInTurnWould)
{
    // With gross_amount removed, the record keeps only line items: 3 at 123456 pence with tax 20.
    auto withLineItems = sentDaysAgo(20, 4);
    withLineItems.record()->remove("gross_amount");
    withLineItems.record()->set("line-items",
        Array::make({ Dictionary::make({ { "quantity", 3 }, { "unit_price", 123456 }, { "tax", 20 } }) }));
    auto list = Array::make();
    // Excluded: 6 and 7 are too late, 9 is done, 11 has no folders, 12 repeats "12" as a number,
    // the id-less entry and 14 and 15 lack a usable sent date, and the final 2 repeats invoice 2.
    // Invoice 8 is sent three days ahead and still gets one, as does 17 with a negative amount.
    for (const auto& each : { sentDaysAgo(1, 0), sentDaysAgo(2, 1, 99), sentDaysAgo(3, 10, 123456789),
             sentDaysAgo(4, 19), sentDaysAgo(5, 27), sentDaysAgo(6, 28), sentDaysAgo(7, 31),
             sentDaysAgo(8, -3), sentDaysAgo(9, 4, 5000, 2), sentDaysAgo(10, 4, 5000, 3),
             sentDaysAgo(11, 4, 5000, 0), sentDaysAgo("12", 6), sentDaysAgo(12, 7), sentDaysAgo(Value(), 2),
             notifiedInvoice(14, Value()), notifiedInvoice(15, "not a date"), sentDaysAgo(16, 10),
             sentDaysAgo(17, 10, -250), withLineItems, sentDaysAgo(2, 3) })
        list->append(each.record());
    list->append(Value("not an invoice"));
    auto alreadyReminded = [] {
        ApplePushNotificationService::apns().setupLocalNotificationConfigWithInvoiceID(
            16, "earlier", at("2026-04-01T11:55:00.000+0100"));
    };

    // The reference result checks and creates one record at a time over the same list, starting
    // from the same pre-existing reminder for 16.
    alreadyReminded();
    for (const auto& element : *list) {
        if (auto record = element.dictionary();
            record && !notifications.isNotificationScheduledForInvoice(api::Invoice(record)))
            notifications.createLocalNotificationForInvoice(api::Invoice(record));
    }
    // The reminders scheduled one at a time are saved before the scheduler is cleared for the
    // single-pass run.
    auto eachInTurn = scheduler.scheduledLocalNotifications();
    scheduler.reset();
    alreadyReminded();
    // The single pass must keep 16 first and then follow list order, skipping every entry the loop
    // above skipped.
    notifications.createMissingLocalNotifications(list);

    EXPECT_EQ(scheduledIDs(),
        (std::vector<std::string> { "16", "1", "2", "3", "4", "5", "8", "10", "12", "17", "20" }));
    auto inOnePass = scheduler.scheduledLocalNotifications();
    ASSERT_EQ(inOnePass.size(), eachInTurn.size());
    for (std::size_t index = 0; index < inOnePass.size(); ++index) {
        SCOPED_TRACE(eachInTurn[index].alertBody);
        // Each notification must match in order, and its fire instant must match to the second,
        // not only as formatted text.
        EXPECT_EQ(inOnePass[index], eachInTurn[index]);
        EXPECT_EQ(inOnePass[index].fireDate.secondsSince1970, eachInTurn[index].fireDate.secondsSince1970);
    }
}

TEST_F(InvoiceNotificationsTest, FindingAndCancellingMatchTheIdentifierAsText)
{
    // Lookups compare `invoiceID` as text: 42 and "42" both match, while 420 and 4 do not. An
    // invoice without an id matches nothing, not even the notification that has no invoice.
    auto& apns = ApplePushNotificationService::apns();
    auto fire = at("2026-04-01T11:55:00.000+0100");
    apns.setupLocalNotificationConfigWithInvoiceID("42", "first", fire);
    apns.setupLocalNotificationConfigWithInvoiceID(42, "second", fire);
    apns.setupLocalNotificationConfigWithInvoiceID(420, "other", fire);
    apns.setupLocalNotificationConfigWithInvoiceID(Value(), "no invoice", fire);
    scheduler.scheduleLocalNotification({ fire, "Europe/London", "not a reminder", nullptr });

    auto numbered = notifiedInvoice(42, Value());
    auto named = notifiedInvoice("42", Value());
    EXPECT_TRUE(apns.isNotificationScheduledForInvoice(numbered));
    EXPECT_TRUE(apns.isNotificationScheduledForInvoice(named));
    EXPECT_FALSE(apns.isNotificationScheduledForInvoice(notifiedInvoice(4, Value())));
    EXPECT_FALSE(apns.isNotificationScheduledForInvoice(notifiedInvoice(Value(), Value())));

    // Cancelling by the text id removes both the "42" and the 42 reminders, leaving 420 and the
    // notification without user info.
    notifications.removeLocalNotificationForInvoice(named);
    EXPECT_FALSE(apns.isNotificationScheduledForInvoice(numbered));
    EXPECT_EQ(scheduler.scheduledLocalNotifications().size(), 2u);
    EXPECT_EQ(scheduledIDs(), (std::vector<std::string> { "420", "" }));
}

TEST_F(InvoiceNotificationsTest, MovingToDoneOrDeletingCancelsTheReminder)
{
    auto paid = sentDaysAgo(1, 3);
    auto deleted = sentDaysAgo(2, 3);
    auto kept = sentDaysAgo(3, 3);
    for (const auto& each : { paid, deleted, kept })
        notifications.createLocalNotificationForInvoice(each);

    // The folders screen appends the folder entry, then reports the move.
    paid.folders()->append(Dictionary::make({ { "name", "done" } }));
    // Moving to done cancels the paid invoice's reminder, and deleting cancels the deleted one's,
    // while the kept invoice is untouched.
    notifications.invoiceMoved(paid, "done");
    notifications.invoiceDeleted(deleted);
    EXPECT_EQ(scheduledIDs(), (std::vector<std::string> { "3" }));

    // Forty days in seconds passes every remaining fire date, so delivery shows exactly what
    // stayed scheduled.
    platform::foundation::mainQueue().advance(40 * 86400);
    auto delivered = scheduler.deliveredLocalNotifications();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].userInfo->get("invoiceID"), Value(3));
}

TEST_F(InvoiceNotificationsTest, MovingBackToToDoRemindsAgainOnce)
{
    auto invoice = sentDaysAgo(1, 3);
    notifications.createLocalNotificationForInvoice(invoice);
    notifications.invoiceMoved(invoice, "done");
    EXPECT_TRUE(scheduledIDs().empty());

    // A move back, or the roll-back of a failed move to Done, before or after the entry is appended.
    notifications.invoiceMoved(invoice, "todo");
    notifications.invoiceMoved(invoice, "todo");
    EXPECT_EQ(scheduledIDs(), (std::vector<std::string> { "1" }));

    // Two moves end on done, and day 31 is past the limit. So a move to To-Do still schedules
    // nothing for this invoice.
    auto late = sentDaysAgo(2, 31, 5000, 2);
    notifications.invoiceMoved(late, "todo");
    EXPECT_EQ(scheduledIDs(), (std::vector<std::string> { "1" }));
}

TEST_F(InvoiceNotificationsTest, BadgeCount)
{
    // The badge number written is the scheduler's icon badge number, and the reset sets it to 0.
    BadgeNotifications badge;
    badge.setBadgeNumberWithNumber(4);
    EXPECT_EQ(scheduler.applicationIconBadgeNumber(), 4);
    badge.setBadgeNumberWithNumber(1);
    EXPECT_EQ(scheduler.applicationIconBadgeNumber(), 1);
    badge.resetApplicationBadgeNumberToZero();
    EXPECT_EQ(scheduler.applicationIconBadgeNumber(), 0);
}

}
}
