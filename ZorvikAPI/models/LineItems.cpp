/*
 * Totals the net and gross amounts, in whole pence, of a list of line item records. The totals
 * saturate at the 64-bit limits, and a null list totals 0.
 */
#include "ZorvikAPI/models/LineItems.h"

#include "ZorvikAPI/models/LineItem.h"
#include "ZorvikAPI/models/Pence.h"
#include "platform/foundation/Array.h"

namespace zorvik::api {

LineItems::LineItems(platform::foundation::ArrayRef lineItems)
    : m_lineItems(std::move(lineItems))
{
}

std::int64_t LineItems::totalNetAmount() const
{
    return Pence::sum<LineItem>(m_lineItems, [](const LineItem& item) { return item.netAmount(); });
}

std::int64_t LineItems::totalGrossAmount() const
{
    return Pence::sum<LineItem>(m_lineItems, [](const LineItem& item) { return item.grossAmount(); });
}

}
