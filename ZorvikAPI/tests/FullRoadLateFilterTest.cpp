/*
 * Checks which invoices LateFilter picks, using three sent invoices whose "sent" dates the
 * back-end moves into the past. It advances the main queue's clock and moves one invoice to "done"
 * to see which invoices the filter then returns. None is late at first. An invoice 31 days old is
 * late, one 29 days old becomes late two days later, and a "done" invoice drops out.
 */
#include "ZorvikAPI/filters/LateFilter.h"
#include "ZorvikAPI/models/Business.h"
#include "ZorvikAPI/models/Invoice.h"
#include "ZorvikAPI/tests/FullRoadFixture.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/MainQueue.h"

#include <gtest/gtest.h>

#include <optional>

namespace zorvik::api::test {
namespace {

// Seconds in a day, because addingSeconds and advance both take seconds.
constexpr double kDay = 86400;

TEST_F(FullRoadTest, TheLateFilterPicksAnInvoiceSentThirtyOneDaysBack)
{
    std::optional<Business> business;
    Ids ids = businessWithThreeInvoices(business);
    ASSERT_EQ(ids.size(), 3u);
    LateFilter late;
    EXPECT_TRUE(late.filterInvoices(business->invoices())->empty());

    auto now = platform::foundation::now();
    // The ids are newest first, so ids[2] is the oldest invoice. The back-end dates change only on
    // the server, and the local records see them only after the next readInvoices.
    ASSERT_TRUE(backend().setInvoiceSent(ids[2], now.addingSeconds(-31 * kDay)));
    ASSERT_TRUE(backend().setInvoiceSent(ids[1], now.addingSeconds(-29 * kDay)));
    EXPECT_EQ(readInvoices(*business).outcomes, (Events { "setting", "ok" }));
    EXPECT_EQ(idsOf(late.filterInvoices(business->invoices())), Ids { ids[2] });

    // Two days on, the invoice sent 29 days back is late too.
    platform::foundation::mainQueue().advance(2 * kDay);
    // The list was not read again, so only the clock's two days changed the result: 29 + 2 = 31
    // days.
    EXPECT_EQ(idsOf(late.filterInvoices(business->invoices())), (Ids { ids[1], ids[2] }));

    // Done is never late.
    Invoice oldest(business->invoices()->at(2).dictionary());
    EXPECT_EQ(move(*business, oldest, "done").outcomes, Events { "ok" });
    EXPECT_EQ(idsOf(late.filterInvoices(business->invoices())), Ids { ids[1] });
}

}
}
