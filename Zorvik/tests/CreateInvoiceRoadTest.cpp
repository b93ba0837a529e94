/*
 * Drives a whole invoice through the app's screens as a person would, by taps and typing on the
 * driver, against the test back-end and a device address book written afresh for each test. SetUp
 * hands that address book to the driver and grants access to it. The helpers pick a recipient from
 * the company register, wait for text to appear, and fill in every part of the form before tapping
 * Send. The tests then check the posted body, the screen left on top and the form's fields. They
 * cover a clean send, a reference the server already holds, the e-mail that a picked recipient
 * brings, and a bank-account save that fails.
 */
#include "Zorvik/ViewControllers/ReadOnlyInvoiceViewController.h"
#include "Zorvik/Views/ContentView/FormViewObjc.h"
#include "Zorvik/Views/CreateInvoiceView/ReadOnlyInvoiceView.h"
#include "Zorvik/Views/CurrencyControls/CurrencyTextField/CurrencyTextField.h"
#include "Zorvik/Views/InlineVATView/InlineVATView.h"
#include "Zorvik/Views/NavigationBar/NavigationBar.h"
#include "Zorvik/Views/OneButtonDialogView/OneButtonDialogView.h"
#include "Zorvik/Views/SendInvoiceResultView/SendInvoiceResultView.h"
#include "Zorvik/tests/CreateInvoiceFixture.h"
#include "ZorvikAPI/models/Contact.h"
#include "ZorvikAPI/models/Invoice.h"
#include "ZorvikAPI/models/LineItem.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "platform/ui/Button.h"
#include "platform/ui/ContactsStore.h"
#include "platform/ui/Label.h"
#include "testing/TemporaryDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace zorvik::test {
namespace {

/// The device's address book of these tests.
constexpr const char* kAddressBook = R"([
    {"givenName": "Mary", "familyName": "Hollins", "emailAddresses": ["accounts@bramblewick.example"]},
    {"givenName": "Mark", "familyName": "Bramble", "emailAddresses": ["mark@bramble.example"]}
])";

/// A person writing an invoice from the folders screen through every screen the New Invoice screen opens:
/// the company register searched in the recipient picker, the address book searched in the contact
/// e-mail picker, the line-items and reference editors typed into.
class CreateInvoiceRoadTest : public CreateInvoiceTest {
protected:
    void SetUp() override
    {
        CreateInvoiceTest::SetUp();
        // Resetting the device first means the contacts and access state that an earlier test left
        // behind cannot leak into this one.
        platform::ui::ContactsStore::resetDevice();
        auto file = m_folder.path() / "contacts.json";
        ASSERT_TRUE(platform::foundation::Files::writeText(file, kAddressBook));
        // The driver reads the JSON file as the device's address book. Access is then marked
        // authorized, so the contact e-mail picker can search it without asking.
        driver.execute("contacts " + file.string());
        driver.execute("contacts-access authorized");
    }

    void TearDown() override
    {
        // Resetting the device again here leaves no contacts behind for the next test.
        platform::ui::ContactsStore::resetDevice();
        CreateInvoiceTest::TearDown();
    }

    /// The class of the screen on top, once any transition has ended.
    std::string top()
    {
        // The pause lets a push or pop finish. Without it, topViewController could still name the
        // screen that is leaving.
        driver.wait(0.5);
        layout();
        return navigation->topViewController()->className();
    }

    /// Lets time pass, a tenth of a second at a time for five seconds, until `text` shows on screen: answers
    /// from the back-end and the address book arrive meanwhile, and on a busy machine may come after the
    /// five seconds are over. False when it never shows.
    bool waitToSee(const std::string& text)
    {
        // The screen dump quotes each text. Matching the quoted form means, for example, that
        // "Logo" is not found inside a longer label.
        const std::string shown = "\"" + text + "\"";
        auto seen = [&] { return driver.screen().find(shown) != std::string::npos; };
        // Each tick lets 0.1 s of app time pass and then polls for up to 100 ms, so the loop
        // covers about five seconds of app time. The final waitUntil, with its default timeout,
        // gives a slow machine one more chance.
        for (int tick = 0; tick < 50; ++tick) {
            driver.wait(0.1);
            if (waitUntil(seen, std::chrono::milliseconds(100)))
                return true;
        }
        return waitUntil(seen);
    }

    /// Taps the company name, searches the register for `term` and confirms the hit `company`.
    void pickRecipient(const std::string& term, const std::string& company)
    {
        tap("Company name");
        // Tapping the company name pushes the recipient picker, which searches the register as
        // `term` is typed.
        EXPECT_EQ(top(), "SelectInvoiceRecipientViewController");
        driver.type(term);
        ASSERT_TRUE(waitToSee(company)) << driver.screen();
        tap(company);
        // Tapping the hit alone only selects it. "done" confirms the choice and pops back to the
        // form.
        tap("done");
        EXPECT_EQ(top(), "CreateInvoiceViewController");
    }

    /// The way through every screen: amount and description typed, the recipient picked in the register,
    /// the e-mail picked in the address book, a line item typed (2 × £15.00 with VAT), the reference
    /// typed as `prefix` and `counter`; then Send.
    void writeAndSend(const std::string& prefix, const std::string& counter)
    {
        tap("£0.00");
        driver.type("1234");
        tap("Next");
        driver.type("Website design");

        // The recipient is picked from the register rather than handed to companyConfirmed, so the
        // posted business carries the register's own record.
        pickRecipient("bramble", "Bramblewick Bakery Limited");
        if (HasFatalFailure())
            return;

        tap("Contacts");
        EXPECT_EQ(top(), "SearchAddressBookContactViewController");
        // An entry that the coming search would filter out is waited for first. This shows the
        // whole book was read before the search narrows it.
        ASSERT_TRUE(waitToSee("mark@bramble.example")) << "the address book is read";
        // The search narrows the list to a single entry. Tapping that entry's address returns to
        // the form with it filled in.
        driver.type("holl");
        ASSERT_TRUE(waitToSee("Mary Hollins")) << driver.screen();
        tap("accounts@bramblewick.example");
        EXPECT_EQ(top(), "CreateInvoiceViewController");
        EXPECT_EQ(form->recipientEmail(), "accounts@bramblewick.example");

        // The 1234 typed earlier shows as £12.34 in pence. Tapping the amount is how this path
        // reaches the "+ add items" button.
        tap("£12.34");
        tap("+ add items");
        tap("1. add item description");
        driver.type("Logo");
        tap("item 1 price");
        driver.type("1500");
        // Tapping "more" once raises item 1 from one to the two units that the test later expects.
        tap("item 1 more");
        tap("save");
        tap("done");
        driver.wait(0.5);
        EXPECT_EQ(form->addLineItemsButton()->currentTitle(), "1 item");

        // The reference label is tapped by whatever it currently reads, such as "001" on a fresh
        // business, so the helper does not depend on the proposed value.
        tap(form->referenceLabel()->text().value_or(""));
        driver.wait(0.3);
        tap("change");
        tap("prefix");
        driver.type(prefix);
        // The counter field is found by its proposed "001". Its three characters are deleted
        // before typing, so prefix "INV-" and counter "007" make "INV-007".
        tap("001");
        driver.deleteBackward(3);
        driver.type(counter);
        tap("save");
        tap("done");
        driver.wait(0.3);
        EXPECT_EQ(form->referenceLabel()->text(), prefix + counter);

        tap("Send");
    }

    bool showing(const std::string& word) const
    {
        return !form->resultView()->isHidden() && form->resultView()->text() == word;
    }

private:
    ::testing::TemporaryDirectory m_folder;
};

TEST_F(CreateInvoiceRoadTest, WriteSendAndOpenTheSentInvoice)
{
    // Giving the business a bank account lets Send post at once. The send tests show that without
    // one, a question about bank details comes first.
    addBankAccount("12345678", "12-34-56");
    open();
    writeAndSend("INV-", "007");
    ASSERT_TRUE(waitUntil([&] { return showing("Sent"); })) << driver.screen();

    // This is the body of the POST that produced the Sent overlay, read once the overlay shows.
    auto body = backend().lastRequest()->json().dictionary();
    ASSERT_TRUE(body);
    EXPECT_EQ(body->get("reference"), "INV-007");
    auto components = body->get("reference_components").dictionary();
    EXPECT_EQ(components->get("prefix"), "INV-");
    EXPECT_EQ(components->get("counter"), "007");
    EXPECT_EQ(body->get("description"), "Website design");
    EXPECT_EQ(body->get("net_amount"), 0) << "line items carry the amounts";
    auto to = body->get("to").dictionary();
    EXPECT_EQ(to->get("contact"), "accounts@bramblewick.example");
    auto recipient = to->get("business").dictionary();
    EXPECT_EQ(recipient->get("name"), "Bramblewick Bakery Limited");
    EXPECT_EQ(recipient->get("registration_number"), "06655120") << "the register's record";
    auto items = body->get("line-items").array();
    ASSERT_EQ(items->size(), 1u);
    api::LineItem logo(items->at(0).dictionary());
    EXPECT_EQ(logo.descriptionOfWork(), "Logo");
    // One item at 1500 pence × 2 is 3000 net. Tax of 20 percent adds 600, which is the 3600 gross
    // and 600 VAT that the read-only screen shows below.
    EXPECT_EQ(logo.unitPrice(), 1500);
    EXPECT_EQ(logo.quantity(), 2);
    EXPECT_EQ(logo.tax(), 20);

    // The 1.5 s wait lets the Sent overlay finish and the New Invoice screen pop back to the
    // folders screen.
    driver.wait(1.5);
    EXPECT_EQ(top(), "FoldersViewControllerObjc");

    // The invoice just sent heads the business's list. Opening it read-only checks what was
    // stored, not just what was posted.
    auto sent = business().invoices()->values().front().dictionary();
    auto readOnly = std::make_shared<ReadOnlyInvoiceViewController>(freelancer(), sent);
    navigation->pushViewController(readOnly, true);
    EXPECT_EQ(top(), "ReadOnlyInvoiceViewController");
    auto view = readOnly->readOnlyInvoiceView();
    EXPECT_EQ(view->navigationBar()->text(), "Outstanding invoice");
    EXPECT_EQ(view->referenceLabel()->text(), "INV-007");
    EXPECT_EQ(view->amountTextField()->amount(), 3600);
    EXPECT_EQ(view->vatView()->marginAmount(), 600);
    EXPECT_EQ(view->companyNameTextField()->text(), "Bramblewick Bakery Limited");
    EXPECT_EQ(view->recipientEmail(), "accounts@bramblewick.example");
}

TEST_F(CreateInvoiceRoadTest, AReusedReferenceGivesTheFormBackWholeWithTheNextFreeReference)
{
    addBankAccount("12345678", "12-34-56");
    // The earlier invoice uses the same prefix and counter that writeAndSend will type, so the
    // second send clashes with it on the server.
    auto earlier
        = api::Invoice::invoiceWithDescription("Earlier", api::Reference::referenceWithPrefix("INV-", "007"),
            500, 500, 30, api::Contact::withEmail(kEmail, business()), std::nullopt);
    ::testing::OutcomeLog log;
    business().sendInvoice(earlier, log.typed<api::Invoice>(), log.note("exists"), log.failure());
    ASSERT_TRUE(::testing::settle(log));
    // Sent from another phone: the back-end holds INV-007, this phone's list does not.
    business().invoices()->removeAt(0);

    open();
    writeAndSend("INV-", "007");
    ASSERT_TRUE(waitUntil([&] { return showing("Oops"); })) << driver.screen();
    driver.wait(1.0);

    EXPECT_EQ(top(), "CreateInvoiceViewController");
    EXPECT_EQ(form->amountTextField()->amount(), 3600);
    EXPECT_EQ(form->descriptionTextField()->text(), "Website design");
    EXPECT_EQ(form->companyNameTextField()->text(), "Bramblewick Bakery Limited");
    EXPECT_EQ(form->recipientEmail(), "accounts@bramblewick.example");
    EXPECT_EQ(form->lineItems()->size(), 1u);
    // After the clash, the counter moves to the next free number, 007 → 008, and keeps the typed
    // prefix.
    EXPECT_EQ(form->referenceLabel()->text(), "INV-008");
    EXPECT_TRUE(form->sendButton()->isEnabled());
    EXPECT_EQ(business().invoices()->size(), 1u) << "the server's list, read again";
}

TEST_F(CreateInvoiceRoadTest, APickedRecipientTakesTheNewestEarlierEmailButATypedOneStays)
{
    // Two earlier invoices go to the same company name, old address first and new one second, so
    // "newest" means the one sent last. Each address doubles as its invoice's reference so the two
    // do not clash.
    for (const char* email : { "old@bramblewick.example", "new@bramblewick.example" }) {
        auto earlier = api::Invoice::invoiceWithDescription("Earlier", std::string(email), 500, 500, 30,
            api::Contact::withEmail(kEmail, business()),
            api::Contact::withEmail(
                std::string(email), api::Business(recipient("Bramblewick Bakery Limited"))));
        ::testing::OutcomeLog log;
        business().sendInvoice(earlier, log.typed<api::Invoice>(), log.note("exists"), log.failure());
        ASSERT_TRUE(::testing::settle(log));
    }
    struct Case {
        const char* name;
        const char* typed;
        const char* term;
        const char* company;
        const char* email;
    };
    // The cases are: an empty e-mail field is filled from the newest earlier invoice to that name;
    // an address typed before picking is kept; a company with no earlier invoice leaves the field
    // empty.
    const Case cases[] {
        { "the newest earlier invoice to that name", "", "bramble", "Bramblewick Bakery Limited",
            "new@bramblewick.example" },
        { "a typed address stays", "me@typed.example", "bramble", "Bramblewick Bakery Limited",
            "me@typed.example" },
        { "no earlier invoice to that name", "", "amberly", "Amberly Joinery Ltd", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens a fresh screen, so fields from the previous case do not carry over.
        open();
        if (*c.typed) {
            tap("Email address");
            driver.type(c.typed);
        }
        pickRecipient(c.term, c.company);
        EXPECT_EQ(form->companyNameTextField()->text(), c.company);
        EXPECT_EQ(form->recipientEmail(), c.email);
    }
}

TEST_F(CreateInvoiceRoadTest, AFormsSaveTheServerCannotFindEndsInItsFailureMessage)
{
    // Every PUT to a path under the business answers 404, so the bank account's save is refused.
    backend().failRoute("PUT", "/api/freelancers/:freelancer/business/*", 404);
    open();
    tap("More");
    tap("Bank account");
    EXPECT_EQ(top(), "BankAccountViewController");
    tap("8 digits");
    driver.type("12345678");
    tap("00-00-00");
    driver.type("123456");
    tap("save");
    // The bank screen is held before polling, so its view is checked even if the top screen
    // changes.
    auto bank = navigation->topViewController();
    ASSERT_TRUE(waitUntil([&] {
        // The failure message counts as shown only when the error view exists and is attached to a
        // superview.
        auto error = std::dynamic_pointer_cast<FormViewObjc>(bank->view())->errorView();
        return error && error->superview();
    })) << "the form shows its failure message, never a hang";
    // A failed save keeps the bank screen open instead of popping it.
    EXPECT_EQ(top(), "BankAccountViewController");
}

}
}
