/*
 * Walks one freelancer through the whole back-end road in a single test, with each step building
 * on the state the previous steps left. The steps are sign-up, log-in, company search, creating
 * the business, its VAT registration and bank account, and sending, reading, moving and deleting
 * invoices. The checks cover the local records, what the fixture's observers heard and what the
 * back-end stored. At the end every request on a freelancer's routes must carry the session token.
 * The set of routes used, with numeric segments written ":id", must match a fixed list exactly.
 */
#include "ZorvikAPI/filters/DoneFilter.h"
#include "ZorvikAPI/filters/TodoFilter.h"
#include "ZorvikAPI/models/BankAccount.h"
#include "ZorvikAPI/models/Business.h"
#include "ZorvikAPI/models/Freelancer.h"
#include "ZorvikAPI/models/Invoice.h"
#include "ZorvikAPI/models/LineItem.h"
#include "ZorvikAPI/models/VATRegistration.h"
#include "ZorvikAPI/repositories/CompaniesHouse.h"
#include "ZorvikAPI/repositories/Repositories.h"
#include "ZorvikAPI/tests/FullRoadFixture.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/MainQueue.h"
#include "testing/backend/OutcomeLog.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace zorvik::api::test {
namespace {

using platform::foundation::Array;
using platform::foundation::ArrayRef;
using platform::foundation::Value;
using ::testing::OutcomeLog;
using ::testing::settle;

/// A line item of `quantity` at `unitPrice` pence and `tax` percent.
LineItem lineItem(std::string_view description, std::int64_t quantity, std::int64_t unitPrice, double tax)
{
    // Builds the item through its setters on a new record; the setters write into the record that
    // the returned view shares.
    LineItem item = LineItem::lineItem();
    item.setDescriptionOfWork(description);
    item.setUnitPrice(unitPrice);
    item.setQuantity(quantity);
    // The tax is a percentage: 3 × 111 = 333 pence net at 20 gives the 399 gross checked further
    // down.
    item.setTax(tax);
    return item;
}

/// The path with each numeric segment written ":id".
std::string routeOf(const std::string& path)
{
    // Rebuilds the path one segment at a time, so "/api/freelancers/7/business" becomes
    // "/api/freelancers/:id/business".
    std::string route;
    // Starting at 1 skips the leading "/". A path that is empty or has no leading slash is not
    // handled as such: an empty path returns "".
    std::size_t start = 1;
    // The "<=" lets a trailing slash yield a last empty segment, so "/a/" comes back as "/a/".
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        auto segment = path.substr(start, end - start);
        // Only the first character is tested, so a segment such as "7x" also counts as numeric.
        // The cast keeps isdigit defined for bytes above 127.
        bool numeric = !segment.empty() && std::isdigit(static_cast<unsigned char>(segment.front()));
        route += "/" + (numeric ? std::string(":id") : segment);
        start = end + 1;
    }
    return route;
}

TEST_F(FullRoadTest, AFreelancerSetsUpTheirBusinessAndKeepsTheirInvoicesOnTheBackEnd)
{
    // Sign-up; the same address again, in other case, is taken.
    EXPECT_EQ(createAccount(kEmail, "1234"), "ok");
    // The address is matched without regard to case, so the second sign-up is refused and the
    // back-end still holds one freelancer.
    EXPECT_EQ(createAccount("ADA@example.com", "5678"), "exists");
    ASSERT_EQ(backend().freelancers()->size(), 1u);
    // The id the back-end gave the account, which log-in must copy into the local record.
    Value accountId = backend().freelancers()->first().dictionary()->get("id");

    // Log-in: the user's id lands in the record, which becomes the signed-in freelancer, and the token in
    // the session.
    Freelancer ada = freelancer(kEmail);
    ASSERT_EQ(logIn(ada, "1234"), "ok");
    EXPECT_EQ(ada.identifier(), accountId);
    ASSERT_TRUE(Freelancer::loggedInFreelancer());
    EXPECT_EQ(Freelancer::loggedInFreelancer()->record(), ada.record());
    const std::string signedInToken = token();
    ASSERT_FALSE(signedInToken.empty());

    // The company search goes through the same session, so the token reaches it too.
    OutcomeLog search;
    // The search goes through the shared repositories, so it must send the same token that log-in
    // stored.
    Repositories::sharedInstance().companiesHouse()->searchWithTerm(
        "joinery", search.list(), search.failure());
    settle(search);
    ASSERT_EQ(search.only(), "ok");
    EXPECT_EQ(search.answer.array()->size(), 1u);
    // The header must hold exactly the token, with nothing added before it.
    EXPECT_EQ(backend().lastRequest()->header("Authorization"), signedInToken);

    // No business yet; then one is created and read back.
    OutcomeLog missing;
    // Before any business exists, the read reports only notFound.
    ada.business(missing.typed<Business>(), missing.note("notFound"), missing.failure());
    settle(missing);
    EXPECT_EQ(missing.only(), "notFound");
    auto created = createBusiness(ada,
        Business::withName("Ada Lovelace Design", "", "1 Engine Row", "", "London", "", "N1 9GU", "England"));
    ASSERT_TRUE(created);
    // createChild stores the created record under the freelancer's "business" key, so the accessor
    // returns that same dictionary.
    EXPECT_EQ(ada.business()->record(), created->record());
    ASSERT_EQ(backend().businesses()->size(), 1u);
    auto stored = backend().businesses()->first().dictionary();
    // The back-end links the business to its owner by "freelancerId" and stores the post code
    // under "post_code".
    EXPECT_EQ(stored->get("freelancerId"), accountId);
    EXPECT_EQ(stored->get("post_code"), Value("N1 9GU"));

    OutcomeLog read;
    // A read stores the server's answer under the key, so this Business views a new record with
    // the same identifier as the created one.
    ada.business(read.typed<Business>(), read.note("notFound"), read.failure());
    settle(read);
    ASSERT_EQ(read.only(), "ok");
    ASSERT_TRUE(ada.business());
    Business business = *ada.business();
    EXPECT_EQ(business.identifier(), created->identifier());
    EXPECT_EQ(business.town(), "London");

    // VAT registration and bank account: created once, refused a second time, read back from the server.
    OutcomeLog vat;
    business.createVATRegistration(VATRegistration::withIsRegistered(true, "GB123456789"),
        vat.typed<VATRegistration>(), vat.note("exists"), vat.failure());
    settle(vat);
    EXPECT_EQ(vat.only(), "ok");
    OutcomeLog vatAgain;
    // A second registration is refused as "exists", and the stored number stays the first one
    // (checked below).
    business.createVATRegistration(VATRegistration::withIsRegistered(false, "GB000000000"),
        vatAgain.typed<VATRegistration>(), vatAgain.note("exists"), vatAgain.failure());
    settle(vatAgain);
    EXPECT_EQ(vatAgain.only(), "exists");
    OutcomeLog bank;
    business.createBankAccount(BankAccount::withAccountNumber("12345678", "12-34-56"),
        bank.typed<BankAccount>(), bank.note("exists"), bank.failure());
    settle(bank);
    EXPECT_EQ(bank.only(), "ok");
    stored = backend().businesses()->first().dictionary();
    EXPECT_EQ(stored->get("vat-registration").dictionary()->get("registration_number"), Value("GB123456789"));
    EXPECT_EQ(stored->get("bank-account").dictionary()->get("sort_code"), Value("12-34-56"));

    // Dropping the local copies makes the reads that follow fill the record again from the server.
    business.record()->remove("vat-registration");
    business.record()->remove("bank-account");
    OutcomeLog vatRead;
    business.vatRegistration(vatRead.typed<VATRegistration>(), vatRead.note("notFound"), vatRead.failure());
    settle(vatRead);
    EXPECT_EQ(vatRead.only(), "ok");
    ASSERT_TRUE(business.vatRegistration());
    EXPECT_TRUE(business.vatRegistration()->isRegistered());
    EXPECT_EQ(business.vatRegistration()->registrationNumber(), "GB123456789");
    OutcomeLog bankRead;
    business.bankAccount(bankRead.typed<BankAccount>(), bankRead.note("notFound"), bankRead.failure());
    settle(bankRead);
    EXPECT_EQ(bankRead.only(), "ok");
    ASSERT_TRUE(business.bankAccount());
    EXPECT_EQ(business.bankAccount()->accountNumber(), "12345678");

    // The invoice list starts empty; a read stores it whole.
    EXPECT_EQ(readInvoices(business).outcomes, (Events { "setting", "ok" }));
    EXPECT_EQ(idsOf(business.invoices()), Ids {});

    // Three invoices, sent an hour apart: each goes to the top of the list, its "sent" the clock's time.
    Invoice withItems = invoiceFrom(business, "Workshop fit-out", "INV-002", std::nullopt, std::nullopt);
    // This invoice has no net or gross of its own, so its totals come from its items. Shelving is
    // 3 × 111 = 333 net and 399 gross at 20%. Labour is 2 × 2500 = 5000 at 0%. Together that gives
    // net 5333 and gross 5399.
    withItems.setLineItems(
        Array::make({ lineItem("Shelving", 3, 111, 20).record(), lineItem("Labour", 2, 2500, 0).record() }));
    const std::vector<Invoice> toSend { invoiceFrom(business, "Kitchen cabinets", "INV-001", 50000, 60000),
        withItems, invoiceFrom(business, "Repairs", "INV-003", 12000, 14400) };
    Ids sentIds;
    std::vector<platform::foundation::Date> sentDates;
    for (auto& invoice : toSend) {
        SCOPED_TRACE(invoice.reference());
        // An hour between sends gives each invoice a different "sent", which the server sets from
        // the clock.
        platform::foundation::mainQueue().advance(3600);
        auto sent = send(business, invoice);
        // Each created invoice goes to index 0 of the list, and ok runs after the observers hear
        // the insertion.
        ASSERT_EQ(sent.outcomes, (Events { "insertion 0", "ok" }));
        Invoice answer(sent.answer.dictionary());
        // The expected ids and dates are kept newest first, to match the list.
        sentIds.insert(sentIds.begin(), answer.identifier().integerValue());
        sentDates.insert(sentDates.begin(), platform::foundation::now());
        EXPECT_EQ(idsOf(business.invoices()), sentIds);
        // The list holds the answer's own dictionary, not the invoice that was passed in.
        EXPECT_EQ(business.invoices()->first().dictionary(), answer.record());
        EXPECT_EQ(answer.sent(), platform::foundation::now());
        EXPECT_EQ(answer.reference(), invoice.reference());
        // The sender's business goes without its own invoice list.
        auto sender = storedInvoice(sentIds.front())->get("from").dictionary()->get("business").dictionary();
        EXPECT_EQ(sender->get("name"), Value("Ada Lovelace Design"));
        EXPECT_FALSE(sender->contains("invoices"));
    }
    EXPECT_EQ(business.invoices()->size(), 3u);

    // A reference used already is refused: the list stays and its observers hear nothing.
    EXPECT_EQ(send(business, invoiceFrom(business, "Again", "INV-002", 1, 1)).outcomes, Events { "exists" });
    EXPECT_EQ(idsOf(business.invoices()), sentIds);
    EXPECT_EQ(backend().invoices()->size(), 3u);
    // So is a send that the server fails.
    backend().failRoute("POST", "/api/freelancers/:freelancer/business/:business/invoices", 500, 1);
    auto failed = send(business, invoiceFrom(business, "Failed", "INV-004", 1, 1));
    // A server error reaches only the error block, with its status code, and leaves the list
    // unchanged.
    EXPECT_EQ(failed.outcomes, Events { "error" });
    EXPECT_EQ(failed.error.statusCode(), 500);
    EXPECT_EQ(idsOf(business.invoices()), sentIds);

    // Read back: newest first, as sent, all to do.
    EXPECT_EQ(readInvoices(business).outcomes, (Events { "setting", "ok" }));
    ArrayRef list = business.invoices();
    ASSERT_EQ(idsOf(list), sentIds);
    for (std::size_t index = 0; index < list->size(); ++index) {
        Invoice invoice(list->at(index).dictionary());
        EXPECT_EQ(invoice.sent(), sentDates[index]);
        ASSERT_TRUE(invoice.to() && invoice.to()->business());
        EXPECT_EQ(invoice.to()->business()->name(), "Amberly Joinery Ltd");
        EXPECT_EQ(invoice.repository(), nullptr);
    }
    // Newest first means index 1 holds INV-002, the invoice with line items.
    Invoice itemised(list->at(1).dictionary());
    EXPECT_EQ(itemised.descriptionOfWork(), "Workshop fit-out");
    ASSERT_EQ(itemised.lineItems()->size(), 2u);
    EXPECT_EQ(LineItem(itemised.lineItems()->first().dictionary()).grossAmount(), 399);
    EXPECT_EQ(itemised.netAmount(), 333 + 5000);
    EXPECT_EQ(itemised.grossAmount(), 399 + 5000);
    // INV-001, at index 2, keeps the gross it was given.
    EXPECT_EQ(Invoice(list->at(2).dictionary()).grossAmount(), 60000);
    EXPECT_EQ(TodoFilter().filterInvoices(list)->size(), 3u);
    EXPECT_TRUE(DoneFilter().filterInvoices(list)->empty());

    // Move the middle one to Done and back: the invoice is refilled in place, the list keeps its order and
    // announces nothing.
    EXPECT_EQ(move(business, itemised, "done").outcomes, Events { "ok" });
    EXPECT_EQ(idsOf(business.invoices()), sentIds);
    EXPECT_EQ(business.invoices()->at(1).dictionary(), itemised.record());
    // Moving adds an entry to "folders" rather than replacing one, so the history grows to two
    // entries and then to three.
    EXPECT_EQ(itemised.folders()->size(), 2u);
    // The filters read the same array as before, and it now shows the change because the element
    // itself was updated.
    EXPECT_EQ(idsOf(DoneFilter().filterInvoices(list)), Ids { sentIds[1] });
    EXPECT_EQ(idsOf(TodoFilter().filterInvoices(list)), (Ids { sentIds[0], sentIds[2] }));
    auto storedFolders = storedInvoice(sentIds[1])->get("folders").array();
    ASSERT_EQ(storedFolders->size(), 2u);
    EXPECT_EQ(storedFolders->last().dictionary()->get("name"), Value("done"));
    EXPECT_EQ(itemised.record()->get("folders"), Value(storedFolders));

    EXPECT_EQ(move(business, itemised, "todo").outcomes, Events { "ok" });
    EXPECT_EQ(itemised.folders()->size(), 3u);
    EXPECT_EQ(idsOf(TodoFilter().filterInvoices(business.invoices())), sentIds);
    EXPECT_EQ(storedInvoice(sentIds[1])->get("folders").array()->size(), 3u);

    // Delete the middle one: it leaves the list at its index, and the back-end marks it deleted.
    EXPECT_EQ(remove(business, itemised).outcomes, (Events { "removal 1", "ok" }));
    EXPECT_EQ(idsOf(business.invoices()), (Ids { sentIds[0], sentIds[2] }));
    EXPECT_EQ(storedInvoice(sentIds[1])->get("is_deleted"), Value(true));
    // A second delete of the same invoice reports notFound, and a fresh read leaves it out.
    EXPECT_EQ(remove(business, itemised).outcomes, Events { "notFound" });
    EXPECT_EQ(readInvoices(business).outcomes, (Events { "setting", "ok" }));
    EXPECT_EQ(idsOf(business.invoices()), (Ids { sentIds[0], sentIds[2] }));

    // The token went with every request on a freelancer's routes, and the road used every one of them.
    std::set<std::string> routes;
    for (auto& request : backend().requests()) {
        // Only a freelancer's routes are checked. Log-in is left out, as is any path outside
        // "/api/freelancers/".
        if (!request.path.starts_with("/api/freelancers/") || request.path == "/api/freelancers/login")
            continue;
        EXPECT_EQ(request.header("Authorization"), signedInToken) << request.method << " " << request.path;
        // Reduces each request to its method and route, so repeated calls on different ids count
        // once.
        routes.insert(request.method + " " + routeOf(request.path));
    }
    // The set must match exactly, so any route that is added or no longer used fails the test.
    EXPECT_EQ(routes,
        (std::set<std::string> {
            "GET /api/freelancers/:id/business",
            "POST /api/freelancers/:id/business",
            "GET /api/freelancers/:id/business/:id/vat-registration",
            "POST /api/freelancers/:id/business/:id/vat-registration",
            "GET /api/freelancers/:id/business/:id/bank-account",
            "POST /api/freelancers/:id/business/:id/bank-account",
            "GET /api/freelancers/:id/business/:id/invoices",
            "POST /api/freelancers/:id/business/:id/invoices",
            "PUT /api/freelancers/:id/business/:id/invoices/:id",
            "DELETE /api/freelancers/:id/business/:id/invoices/:id",
        }));
}

}
}
