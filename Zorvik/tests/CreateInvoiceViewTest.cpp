/*
 * Drives the new-invoice form through the CreateInvoiceTest fixture. Each test opens the form,
 * either empty or as a copy of an earlier invoice record. It then taps and types through the
 * screen driver and checks the fields, the send button, the VAT rows, the "More" menu and the
 * screens the form pushes. Taps find controls by the text the screen shows at that moment, so a
 * tapped label such as "£0.00", "Next" or "£10.00" must match the form's current state.
 */
#include "Zorvik/Controls/EmailTextField.h"
#include "Zorvik/ViewControllers/InvoicePreviewViewController/InvoicePreviewViewController.h"
#include "Zorvik/Views/CurrencyControls/CurrencyTextField/CurrencyTextField.h"
#include "Zorvik/Views/DoneKeyboardAccessoryView/DismissKeyboardAccesoryView.h"
#include "Zorvik/Views/InlineVATView/InlineVATView.h"
#include "Zorvik/Views/MenuView/MenuItem.h"
#include "Zorvik/Views/MenuView/MenuView.h"
#include "Zorvik/Views/NavigationBar/NavigationBar.h"
#include "Zorvik/tests/CreateInvoiceFixture.h"
#include "ZorvikAPI/models/Invoice.h"
#include "ZorvikAPI/models/LineItem.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Json.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ContactsStore.h"
#include "platform/ui/Label.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zorvik::test {
namespace {

using platform::foundation::Array;
using platform::foundation::DictionaryRef;
using platform::foundation::parseJson;

using CreateInvoiceFormTest = CreateInvoiceTest;

TEST_F(CreateInvoiceFormTest, ANewFormIsEmptyWithTheNextReferenceAndTodaysDate)
{
    open();

    // With no invoices stored in the fixture's business, the first reference shows as "001".
    EXPECT_TRUE(form->isEmpty());
    EXPECT_FALSE(form->sendButton()->isEnabled());
    EXPECT_EQ(form->referenceLabel()->text(), "001");
    // The expected date is built with the same day-month-year pattern from the current clock, so
    // the label must show today.
    EXPECT_EQ(form->dateLabel()->text(),
        platform::foundation::DateFormatter("dd MMM yyyy").format(platform::foundation::now()));
    EXPECT_EQ(form->navigationBar()->text(), "New Invoice");
}

// Send is enabled only once all four fields are filled: amount, description, recipient company and
// a well-formed e-mail address.
TEST_F(CreateInvoiceFormTest, SendFollowsTheFourFieldsAndAnAmountOfZeroCountsAsMissing)
{
    open();
    // "£0.00" is the amount field's text while it holds nothing, which is how the tap finds it.
    tap("£0.00");
    driver.type("1234");
    EXPECT_FALSE(form->sendButton()->isEnabled());
    // While other fields are still empty, the amount keyboard's accessory button reads "Next" and
    // not "Done".
    EXPECT_EQ(form->amountAccessory()->text(), "Next");

    tap("Next");
    driver.type("Website design");
    // Stands in for the recipient picker returning a chosen company; the form then puts the focus
    // in the e-mail field.
    screen->companyConfirmed(recipient());
    EXPECT_TRUE(form->recipientEmailTextField()->isEditing())
        << "the recipient moves the focus to the e-mail";
    driver.type("accounts@bloggs");
    EXPECT_FALSE(form->sendButton()->isEnabled()) << "not yet an e-mail address";
    driver.type(".example");
    EXPECT_TRUE(form->sendButton()->isEnabled());
    // Once every field is filled, the accessory changes to "Done".
    EXPECT_EQ(form->amountAccessory()->text(), "Done");

    // Setting the amount in code is followed by an explicit checkDocumentValid, so the button
    // reflects the zero amount before the check.
    form->amountTextField()->setAmount(0);
    form->checkDocumentValid();
    EXPECT_FALSE(form->sendButton()->isEnabled()) << "£0.00 is no amount";
}

TEST_F(CreateInvoiceFormTest, TheFieldsStateIconsAndTheMenusIconsAreDrawn)
{
    // Looks for an image line with that name in the driver's text dump of the screen.
    auto shows = [&](const char* icon) {
        EXPECT_THAT(driver.screen(), testing::HasSubstr("image \"" + std::string(icon) + "\""));
    };
    // Loads the app's resources so images can be found by their names.
    useAppResources();
    open();
    for (const char* icon : { "IconDescriptionEmpty", "IconCompanyNameEmpty", "IconEmailEmpty" })
        shows(icon);

    tap("More");
    for (const char* icon : { "IconCompanyDetail", "IconVATInfo", "IconPaymentInfo", "IconRightChevron" })
        shows(icon);
    // Closes the menu and waits half a second for it to go, so the following taps reach the form
    // beneath it.
    form->menuView()->closePressed();
    driver.wait(0.5);

    tap("£0.00");
    driver.type("1234");
    tap("Next");
    driver.type("Website design");
    screen->companyConfirmed(recipient());
    driver.type("accounts@bloggs.example");
    // Filling a field swaps its "Empty" state icon for the matching "Complete" one.
    for (const char* icon : { "IconDescriptionComplete", "IconCompanyNameComplete", "IconEmailComplete" })
        shows(icon);
}

TEST_F(CreateInvoiceFormTest, NextOnTheAmountSkipsFieldsThatHoldText)
{
    open();
    tap("Description of work");
    driver.type("Website design");
    tap("£0.00");
    driver.type("5");
    // The description already holds text and the company is picked rather than typed, so "Next"
    // goes straight to the recipient picker.
    tap("Next");

    EXPECT_TRUE(form->companyNameTextField()->text().empty());
    EXPECT_FALSE(form->descriptionTextField()->isEditing());
    EXPECT_FALSE(form->companyNameTextField()->isEditing()) << "the company is chosen, not typed";
    EXPECT_THAT(driver.screen(), testing::HasSubstr("top: SelectInvoiceRecipientViewController"));
}

TEST_F(CreateInvoiceFormTest, TheVATRowsPushTheFieldsBelowDownInsteadOfCoveringThem)
{
    // The bottom edge of the VAT view, which must never pass the top of the description field.
    auto vatBottom = [&] { return form->vatView()->frame().maxY(); };
    open();
    tap("£0.00");
    // 1000 pence shows as "£10.00", which is the text tapped further down to return to the amount.
    driver.type("1000");
    // Waits half a second so the layout animation has finished before frames are read.
    driver.wait(0.5);
    // The VAT prompt alone takes one row of 50 points; with VAT added the view grows to 100.
    EXPECT_EQ(form->vatView()->frame().height(), 50) << "one whole row";
    EXPECT_LE(vatBottom(), form->descriptionTextField()->frame().y());

    tap("add VAT");
    driver.wait(0.5);
    EXPECT_EQ(form->vatView()->frame().height(), 100) << "the VAT and total row uncovered";
    EXPECT_LE(vatBottom(), form->descriptionTextField()->frame().y()) << driver.screen();
    tap("Next");
    driver.type("Boiler repair");
    EXPECT_EQ(form->descriptionTextField()->text(), "Boiler repair");
    // The tap would throw if the description were hidden under the keyboard or under the VAT rows.
    EXPECT_NO_THROW(tap("Boiler repair")) << "in sight, above the keyboard";

    tap("£10.00");
    // Tapping "VAT" turns it off again, so the view shrinks back to its single prompt row.
    tap("VAT");
    driver.wait(0.5);
    EXPECT_EQ(form->vatView()->frame().height(), 50) << "VAT off: the prompt row alone";
    EXPECT_LE(vatBottom(), form->descriptionTextField()->frame().y());
}

TEST_F(CreateInvoiceFormTest, TheCompanyFieldNeverOpensAKeyboard)
{
    open();
    tap("Company name");

    EXPECT_FALSE(form->companyNameTextField()->isEditing());
    // The text being typed into is the picker's placeholder "Invoice recipient name" field, not
    // the form's company field.
    EXPECT_THAT(driver.screen(),
        testing::HasSubstr("typing into TextField (20, 72, 250, 40) placeholder "
                           "\"Invoice recipient name\""))
        << "the keyboard is the recipient picker's";
}

TEST_F(CreateInvoiceFormTest, ADuplicateTakesTheNextCounterTurnsVATOnAndCopiesItsItems)
{
    // An earlier invoice whose reference is split into prefix "ACME" and counter "007", with a
    // gross amount above its net amount.
    auto old = json(R"({"description": "Logo", "reference": "ACME007",
        "reference_components": {"prefix": "ACME", "counter": "007"},
        "net_amount": 1000, "gross_amount": 1200,
        "to": {"contact": "accounts@bloggs.example", "business": {"name": "Bloggs & Sons"}}})");
    // The old invoice is stored with the business's invoices before the copy is opened.
    business().invoices()->insert(0, old);

    open(old);

    // The copy keeps the prefix and takes the next counter, keeping three digits: "007" becomes
    // "008".
    EXPECT_EQ(form->referenceLabel()->text(), "ACME008");
    EXPECT_TRUE(form->vatView()->addVat());
    EXPECT_EQ(form->amountTextField()->amount(), 1000);
    EXPECT_EQ(form->recipientEmail(), "accounts@bloggs.example");
    EXPECT_TRUE(form->sendButton()->isEnabled());

    // A deep copy, so adding line items does not change the record opened above.
    auto withItems = old->deepCopy();
    withItems->set("line-items", Array::make({ item("Logo", 1234, 2, 20) }));
    open(withItems);
    auto copied = form->lineItems()->values().front().dictionary();
    auto original = withItems->get("line-items").array()->values().front().dictionary();
    // Compares the dictionary handles: the copy's line item must be a separate record, not the
    // same one.
    EXPECT_NE(copied, original) << "the copy's items are records of their own";
    // Changing the copy's quantity leaves the original's quantity at 2, so the duplicate shares no
    // records.
    api::LineItem(copied).setQuantity(5);
    EXPECT_EQ(api::LineItem(original).quantity(), 2);
}

TEST_F(CreateInvoiceFormTest, TheLineItemsSummaryDropsEmptyItemsAndRemovalResetsTheAmount)
{
    open();
    // An item with no description and no price is dropped, so the amount stays typeable and the
    // button keeps its prompt.
    form->setLineItems(Array::make({ item("", 0, 1, 0) }));
    EXPECT_EQ(form->lineItems()->size(), 0u);
    EXPECT_TRUE(form->amountTextField()->isUserInteractionEnabled());
    EXPECT_EQ(form->addLineItemsButton()->currentTitle(), "+ add items");

    // With real items, the button counts them and the amount is locked to their sum.
    form->setLineItems(Array::make({ item("Logo", 1234, 2, 20), item("Hosting", 500, 1, 0) }));
    EXPECT_EQ(form->addLineItemsButton()->currentTitle(), "2 items");
    EXPECT_FALSE(form->amountTextField()->isUserInteractionEnabled());
    // Written as the first item's 2961 plus the second's 500.
    EXPECT_EQ(form->amountTextField()->amount(), 2961 + 500);
    // With items present, the VAT view describes the amount as VAT-inclusive.
    EXPECT_EQ(form->vatView()->formatString(), "(including %@ VAT)");

    // Focus is dropped first, so the check below shows that clearing the items does not reopen the
    // keyboard.
    form->resignFirstResponder();
    // An empty list resets the amount to 0 and makes the field typeable again.
    form->setLineItems(Array::make());
    EXPECT_EQ(form->amountTextField()->amount(), 0);
    EXPECT_FALSE(form->amountTextField()->isEditing()) << "the keyboard stays closed";
    EXPECT_TRUE(form->amountTextField()->isUserInteractionEnabled());
}

TEST_F(CreateInvoiceFormTest, TheBankRowPromptsForTheMissingDetailAndFollowsTheBusinessName)
{
    // A bank account with an empty account number and a sort code.
    addBankAccount("", "12-34-56");
    open();
    tap("More");

    ASSERT_TRUE(form->menuView());
    const auto& rows = form->menuView()->menuItems();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0]->itemBottomExtraDetail()->text(), "Copperfinch Ltd");
    EXPECT_TRUE(rows[1]->isEmptyTextFieldForBottomExtraDetail()) << "not registered for VAT";
    // The missing account number is replaced by a prompt drawn at 40% opacity.
    EXPECT_EQ(rows[2]->itemTopExtraDetail()->text(), "add account no.");
    EXPECT_DOUBLE_EQ(rows[2]->itemTopExtraDetail()->alpha(), 0.4);
    EXPECT_EQ(rows[2]->itemBottomExtraDetail()->text(), "12-34-56");

    // Renaming the business record updates the first row's detail while the menu stays open.
    business().record()->set("name", "Copperfinch Studio Ltd");
    EXPECT_EQ(rows[0]->itemBottomExtraDetail()->text(), "Copperfinch Studio Ltd");
}

TEST_F(CreateInvoiceFormTest, ThePreviewRowPushesTheFormsRecordWithTheTimeOfThePreview)
{
    open();
    // Line items are set before the preview so the pushed record carries one item.
    form->setLineItems(Array::make({ item("Logo", 1234, 2, 20) }));
    tap("More");
    tap("Preview");
    // Waits out the push animation before reading the top controller.
    driver.wait(0.5);

    auto preview = std::dynamic_pointer_cast<InvoicePreviewViewController>(navigation->topViewController());
    ASSERT_TRUE(preview);
    api::Invoice shown(preview->invoice());
    EXPECT_EQ(preview->invoice()->get("net_amount"), 0);
    EXPECT_EQ(preview->invoice()->get("gross_amount"), 0);
    EXPECT_EQ(shown.lineItems()->size(), 1u);
    // The preview stamps the record with a sent time.
    EXPECT_TRUE(shown.sent().has_value());
    EXPECT_TRUE(business().record()->contains("invoices"));
    // The business stored in the preview's "from" side lacks the "invoices" list, while the
    // business record itself still holds it.
    ASSERT_TRUE(shown.from() && shown.from()->business());
    EXPECT_FALSE(shown.from()->business()->record()->contains("invoices"))
        << "the page carries no invoice list";
    // Nothing is posted to the server by opening a preview.
    EXPECT_EQ(posts(), 0u) << "a preview sends nothing";
}

TEST_F(CreateInvoiceFormTest, TheContactsButtonAsksAccordingToThePermission)
{
    struct Case {
        platform::ui::ContactsAuthorizationStatus status;
        const char* dialog;
        const char* press;
        std::size_t urlsOpened;
    };
    // Each case sets a contacts permission, the dialog it must bring up, the button to press and
    // how many URLs that press opens.
    const Case cases[] {
        { platform::ui::ContactsAuthorizationStatus::NotDetermined, "Use your phone contacts?", "Not Now",
            0 },
        { platform::ui::ContactsAuthorizationStatus::Denied, "Allow access to contacts", "Go to Settings",
            1 },
    };
    useAppResources();
    for (const auto& c : cases) {
        // Clears contacts state and the application's opened-URL list before each case, so counts
        // from earlier cases do not carry over.
        platform::ui::ContactsStore::resetDevice();
        platform::ui::ContactsStore::setAuthorizationStatus(c.status);
        platform::ui::Application::shared().reset();
        open();
        tap("Email address");
        tap("Contacts");
        EXPECT_THAT(driver.screen(), testing::HasSubstr(c.dialog));
        EXPECT_THAT(driver.screen(), testing::HasSubstr("image \"IconContacts\"")) << c.dialog;
        tap(c.press);
        EXPECT_THAT(driver.screen(), testing::Not(testing::HasSubstr(c.dialog)));
        // Only the denied case opens a URL, the one sent to the settings screen.
        EXPECT_EQ(platform::ui::Application::shared().openedURLs().size(), c.urlsOpened) << c.dialog;
    }
    // Because the application was reset before the last, denied case, the one URL left is the
    // settings link.
    EXPECT_EQ(platform::ui::Application::shared().openedURLs().front(), "app-settings:");
    // Resets the contacts device so later tests start with its default permission.
    platform::ui::ContactsStore::resetDevice();
}

}
}
