/*
 * Checks the Invoices wrapper over an array of invoice records: finding the latest e-mail used for
 * a business, choosing a signature, summing amounts, and finding the stored record that matches a
 * written invoice. Records are built through the Invoice, Contact and Business models and put into
 * an array, which Invoices reads; a null array stands for an empty list. The matching tests copy a
 * template invoice, change one field of the copy, and check whether the copy still counts as the
 * same invoice.
 */
#include "ZorvikAPI/models/Invoices.h"
#include "ZorvikAPI/models/Business.h"
#include "ZorvikAPI/models/Invoice.h"
#include "ZorvikAPI/models/LineItem.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"

#include <gtest/gtest.h>

#include <functional>

namespace zorvik::api::test {
namespace {

using platform::foundation::Array;
using platform::foundation::ArrayRef;
using platform::foundation::Dictionary;
using platform::foundation::DictionaryRef;

// Builds an invoice record with description "Work", reference "1", net 100 and gross 120. The
// contact is tied to a business only when a name is given.
DictionaryRef sentTo(std::optional<std::string> email, std::optional<std::string> businessName)
{
    // Stays empty when there is no name, so the contact carries only the e-mail.
    std::optional<Business> business;
    if (businessName)
        business = Business::withName(*businessName);
    return Invoice::invoiceWithDescription(
        "Work", "1", 100, 120, 30, std::nullopt, Contact::withEmail(email, business))
        .record();
}

TEST(Invoices, FindTheLatestAddressUsedForABusiness)
{
    // The expected Acme answer is the first Acme entry in array order, not the second, so the
    // array is read newest first. The empty dictionary has no contact and must be passed over.
    ArrayRef invoices = Array::make({
        sentTo("no-business@example.com", std::nullopt),
        sentTo("new@acme.example", "Acme"),
        sentTo("old@acme.example", "Acme"),
        Dictionary::make(),
        sentTo("bea@example.com", "Bea Ltd"),
    });
    Invoices list(invoices);
    EXPECT_EQ(list.lastEmailAddressForBusiness(Business::withName("Acme")), "new@acme.example");
    EXPECT_EQ(list.lastEmailAddressForBusiness(Business::withName("Bea Ltd")), "bea@example.com");
    // Business names are matched case by case, so "acme" finds nothing.
    EXPECT_EQ(list.lastEmailAddressForBusiness(Business::withName("acme")), std::nullopt);
    // A business whose record is empty matches no entry.
    EXPECT_EQ(list.lastEmailAddressForBusiness(Business(Dictionary::make())), std::nullopt);
    EXPECT_EQ(Invoices(nullptr).lastEmailAddressForBusiness(Business::withName("Acme")), std::nullopt);
}

// Only the last record is consulted. When it has no signature, "Thank you" is used even if an
// earlier record has one.
TEST(Invoices, SignatureIsTheLastInvoicesOrTheDefault)
{
    EXPECT_EQ(Invoices(Array::make()).signature(), "Thank you");
    Invoice last = Invoice::invoice();
    last.setSignature("Regards");
    EXPECT_EQ(Invoices(Array::make({ Invoice::invoice().record(), last.record() })).signature(), "Regards");
    EXPECT_EQ(Invoices(Array::make({ last.record(), Invoice::invoice().record() })).signature(), "Thank you");
}

TEST(Invoices, TotalsSumEachInvoicesAmounts)
{
    ArrayRef invoices = Array::make({ sentTo("a", "A"), sentTo("b", "B") });
    // Only the second record's gross changes. The expected total, 120 + 399, shows that 399.6
    // counts as 399, so the fraction is dropped rather than rounded. The net total stays 100 +
    // 100.
    Invoice(invoices->at(1).dictionary()).record()->set("gross_amount", 399.6);
    EXPECT_EQ(Invoices(invoices).totalNetAmount(), 200);
    EXPECT_EQ(Invoices(invoices).totalGrossAmount(), 120 + 399);
}

TEST(Invoices, TheSameInvoiceHasItsReferenceRecipientDescriptionAndAmounts)
{
    // The form's invoice: INV-007, £12.34 + VAT for "Website design" to Bloggs & Sons.
    auto written = [] {
        auto to = Contact::withEmail("accounts@bloggs.example", Business::withName("Bloggs & Sons"));
        return Invoice::invoiceWithDescription("Website design",
            Reference::referenceWithPrefix("INV-", "007"), 1234, 1480, 30, std::nullopt, to);
    };
    // Each case gives a trace name, a change made to the stored copy, and whether the copy must
    // still match the unchanged invoice.
    struct Case {
        const char* name;
        std::function<void(const Invoice&)> change;
        bool same;
    };
    // Cases that must still match: a server id, a payment term, or a split of "INV-007" into an
    // empty prefix and the whole text. The last case shows that the reference is compared as its
    // joined text. Any change to the number, description, either amount, e-mail, business or
    // recipient stops the match.
    const Case cases[] {
        { "as the server keeps it", [](const Invoice& held) { held.record()->set("id", 41); }, true },
        { "another payment term", [](const Invoice& held) { held.setPaymentTerm(14); }, true },
        { "another reference", [](const Invoice& held) { held.setReferencePrefix("INV-", "008"); }, false },
        { "another prefix", [](const Invoice& held) { held.setReferencePrefix("", "INV-007"); }, true },
        { "another description", [](const Invoice& held) { held.setDescriptionOfWork("Logo"); }, false },
        { "another net amount", [](const Invoice& held) { held.setNetAmount(1235); }, false },
        { "another gross amount", [](const Invoice& held) { held.setGrossAmount(1234); }, false },
        { "another e-mail",
            [](const Invoice& held) { held.to()->setContact(std::string("ap@bloggs.example")); }, false },
        { "another business",
            [](const Invoice& held) { held.to()->setBusiness(Business::withName("Bloggs Ltd")); }, false },
        { "no recipient", [](const Invoice& held) { held.setTo(std::nullopt); }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A deep copy, so a change made to it cannot reach the invoice being searched for.
        auto held = Invoice(written().record()->deepCopy());
        c.change(held);
        // Shares the reference text "INV-007" but differs in description and amounts. It comes
        // first, so the search has to pass over it.
        auto other
            = Invoice::invoiceWithDescription("Other", "INV-007", 1, 1, 30, std::nullopt, std::nullopt);
        Invoices list(Array::make({ other.record(), held.record() }));

        // written() builds a fresh, unchanged invoice on each call.
        auto found = list.sameInvoiceAs(written());

        ASSERT_EQ(found.has_value(), c.same);
        if (found) {
            // The match must be the record held in the list itself.
            EXPECT_EQ(found->record(), held.record());
        }
    }
    EXPECT_FALSE(Invoices(nullptr).sameInvoiceAs(written()));
}

// The invoice-level amounts are 0, so the match depends on the line items. Two items at 1500
// match, but a price of 1600 does not.
TEST(Invoices, TheSameInvoiceWithLineItemsHasTheirTotals)
{
    auto item = [](std::int64_t price) {
        auto line = LineItem::lineItem();
        line.setDescriptionOfWork("Logo");
        line.setQuantity(2);
        line.setUnitPrice(price);
        line.setTax(20);
        return line.record();
    };
    auto withItem = [&](std::int64_t price) {
        auto invoice = Invoice::invoiceWithDescription("Website design", "7", 0, 0, 30, std::nullopt,
            Contact::withEmail("accounts@bloggs.example", Business::withName("Bloggs & Sons")));
        invoice.setLineItems(Array::make({ item(price) }));
        return invoice;
    };
    Invoices list(Array::make({ withItem(1500).record() }));

    EXPECT_TRUE(list.sameInvoiceAs(withItem(1500)));
    EXPECT_FALSE(list.sameInvoiceAs(withItem(1600)));
}

}
}
