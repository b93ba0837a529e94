/*
 * Invoices answers questions about a list of invoice records without changing it: the signature to
 * reuse, the last address used for a business, whether an equal invoice already exists, and
 * saturated totals. Elements that are not dictionaries are skipped, and a null list behaves as an
 * empty one.
 */
#include "ZorvikAPI/models/Invoices.h"

#include "ZorvikAPI/models/Business.h"
#include "ZorvikAPI/models/Invoice.h"
#include "ZorvikAPI/models/Pence.h"
#include "platform/foundation/Array.h"

#include <utility>

namespace zorvik::api {

namespace {

// The recipient as an invoice names it: the e-mail address and the business's name.
std::pair<std::optional<std::string>, std::optional<std::string>> recipientOf(const Invoice& invoice)
{
    // Both parts are nullopt when the invoice has no recipient; the name alone is nullopt when the
    // recipient names no business.
    auto to = invoice.to();
    if (!to)
        return {};
    auto business = to->business();
    return { to->contact(), business ? business->name() : std::nullopt };
}

}

Invoices::Invoices(platform::foundation::ArrayRef invoices)
    : m_invoices(std::move(invoices))
{
}

std::string Invoices::signature() const
{
    // A null list, or a last element that is not a dictionary, gives the default signature.
    auto last = m_invoices ? m_invoices->last().dictionary() : nullptr;
    return last ? Invoice(last).signature() : std::string(Invoice::kDefaultSignature);
}

std::optional<std::string> Invoices::lastEmailAddressForBusiness(const Business& business) const
{
    auto name = business.name();
    if (!name || !m_invoices)
        return std::nullopt;
    // The first match in list order wins. Names are compared exactly, so a difference in case or
    // spacing does not match.
    for (auto& element : *m_invoices) {
        auto record = element.dictionary();
        if (!record)
            continue;
        auto to = Invoice(record).to();
        auto recipient = to ? to->business() : std::nullopt;
        if (recipient && recipient->name() == name)
            return to->contact();
    }
    return std::nullopt;
}

std::optional<Invoice> Invoices::sameInvoiceAs(const Invoice& invoice) const
{
    if (!m_invoices)
        return std::nullopt;
    auto reference = invoice.reference();
    auto recipient = recipientOf(invoice);
    for (auto& element : *m_invoices) {
        auto record = element.dictionary();
        if (!record)
            continue;
        Invoice candidate(record);
        // All five fields must be equal. Two nullopt references or recipients count as equal, so
        // an invoice with none matches another with none.
        if (candidate.reference() == reference && recipientOf(candidate) == recipient
            && candidate.descriptionOfWork() == invoice.descriptionOfWork()
            && candidate.netAmount() == invoice.netAmount()
            && candidate.grossAmount() == invoice.grossAmount())
            return candidate;
    }
    return std::nullopt;
}

std::int64_t Invoices::totalNetAmount() const
{
    // Pence::add saturates each step, so a total over huge amounts stops at the 64-bit limit
    // instead of wrapping.
    return Pence::sum<Invoice>(m_invoices, [](const Invoice& invoice) { return invoice.netAmount(); });
}

std::int64_t Invoices::totalGrossAmount() const
{
    return Pence::sum<Invoice>(m_invoices, [](const Invoice& invoice) { return invoice.grossAmount(); });
}

}
