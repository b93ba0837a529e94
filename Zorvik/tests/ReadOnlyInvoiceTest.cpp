/*
 * Tests the screen of an already sent invoice, pushed over the folders screen. The tests cover its
 * title and date taken from the folder history, its locked fields, the bar colours a business logo
 * brings, and the amount and VAT for each stored shape. They also cover the read-only screens it
 * opens and the transitions they use, duplication with the next reference counter, and deletion
 * through a confirmation question, with its busy state, failures and a repeated tap. When a test
 * needs the back-end and the business's list to hold the invoice, send goes through the library
 * first. Each show builds a fresh navigation stack, so a later show replaces the screens of an
 * earlier one.
 */
#include "Zorvik/Controls/EmailTextField.h"
#include "Zorvik/Events/Notifications/InvoiceNotifications.h"
#include "Zorvik/ViewControllers/InvoicePreviewViewController/InvoicePreviewViewController.h"
#include "Zorvik/ViewControllers/InvoiceRecipientViewControllerObjc.h"
#include "Zorvik/ViewControllers/InvoiceReferenceNumberViewController/InvoiceReferenceNumberViewController.h"
#include "Zorvik/ViewControllers/LineItemsViewController.h"
#include "Zorvik/ViewControllers/ReadOnlyInvoiceViewController.h"
#include "Zorvik/Views/CreateInvoiceView/ReadOnlyInvoiceView.h"
#include "Zorvik/Views/CurrencyControls/CurrencyTextField/CurrencyTextField.h"
#include "Zorvik/Views/InlineVATView/InlineVATView.h"
#include "Zorvik/Views/LoadingView/LoadingView.h"
#include "Zorvik/Views/MenuView/MenuItem.h"
#include "Zorvik/Views/MenuView/MenuView.h"
#include "Zorvik/Views/NavigationBar/NavigationBar.h"
#include "Zorvik/Views/SendInvoiceResultView/SendInvoiceResultView.h"
#include "Zorvik/tests/AnimatorDescription.h"
#include "Zorvik/tests/CreateInvoiceFixture.h"
#include "ZorvikAPI/foundation_categories/ServerDate.h"
#include "ZorvikAPI/models/Contact.h"
#include "ZorvikAPI/models/Invoice.h"
#include "ZorvikAPI/models/LineItem.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Json.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace zorvik::test {
namespace {

using platform::foundation::Array;
using platform::foundation::Dictionary;
using platform::foundation::DictionaryRef;

/// A sent invoice's screen pushed over the folders screen, as the folders screen pushes it.
class ReadOnlyInvoiceTest : public CreateInvoiceTest {
protected:
    /// A sent invoice to Bloggs & Sons: "ACME" 041, £10.00 (with £2.00 VAT), "Logo design".
    static DictionaryRef stored()
    {
        return json(R"({"id": 77, "description": "Logo design", "reference": "ACME041",
            "reference_components": {"prefix": "ACME", "counter": "041"},
            "net_amount": 1000, "gross_amount": 1200, "payment_term": 30,
            "sent": "2026-05-01T09:00:00.000Z", "folders": [],
            "to": {"contact": "accounts@bloggs.example", "business": {"name": "Bloggs & Sons"}}})");
    }

    /// Sends `invoice` through the library (so the back-end and the business's list hold it) and returns
    /// the business's record of it.
    DictionaryRef send(const DictionaryRef& invoice)
    {
        // The sender is set on the invoice before sending. log collects the success, exists and
        // failure callbacks, and only ok may arrive.
        api::Invoice(invoice).setFrom(api::Contact::withEmail(kEmail, business()));
        ::testing::OutcomeLog log;
        business().sendInvoice(
            api::Invoice(invoice), log.typed<api::Invoice>(), log.note("exists"), log.failure());
        EXPECT_TRUE(::testing::settle(log));
        EXPECT_EQ(log.only(), "ok");
        // Reads the first entry of the business's list, so callers get the business's own record
        // of the send rather than the dictionary they passed in.
        return business().invoices()->values().front().dictionary();
    }

    /// Shows `invoice` on its screen over the folders screen.
    void show(const DictionaryRef& invoice)
    {
        // Fresh controllers on every call, with folders beneath the read-only screen so that a pop
        // lands on the folders screen.
        folders = std::make_shared<FoldersViewControllerObjc>(freelancer());
        readOnly = std::make_shared<ReadOnlyInvoiceViewController>(freelancer(), invoice);
        navigation = showScreens({ folders, readOnly });
        view = readOnly->readOnlyInvoiceView();
    }

    /// The class of the screen on top, once any transition has ended.
    std::string top()
    {
        // Half a second lets a push or pop animation end before the top controller is read.
        driver.wait(0.5);
        layout();
        return navigation->topViewController()->className();
    }

    std::size_t deletes()
    {
        std::size_t count = 0;
        // Each recorded DELETE adds one, the bool counting as 0 or 1.
        for (const auto& request : backend().requests())
            count += request.method == "DELETE";
        return count;
    }

    bool showing(const std::string& word) const
    {
        // True only while the result view is visible and shows exactly this word.
        return !view->resultView()->isHidden() && view->resultView()->text() == word;
    }

    /// Taps Delete and answers the question "Yes" (the answer runs once the question has gone).
    void deleteAndConfirm()
    {
        tap("Delete");
        driver.wait(0.5);
        driver.pickAlertAction("Yes");
        driver.wait(0.5);
    }

    std::shared_ptr<ReadOnlyInvoiceViewController> readOnly;
    std::shared_ptr<ReadOnlyInvoiceView> view;
};

TEST_F(ReadOnlyInvoiceTest, TheTitleFollowsTheFolderCountAndTheDateIsTheLastMove)
{
    struct Case {
        int moves;
        const char* title;
        const char* date;
    };
    const Case cases[] {
        { 0, "Paid invoice", "01 May 2026" },
        { 1, "Outstanding invoice", "02 May 2026" },
        { 2, "Paid invoice", "03 May 2026" },
        { 3, "Outstanding invoice", "04 May 2026" },
    };
    for (const auto& c : cases) {
        auto invoice = stored();
        auto history = Array::make();
        for (int move = 1; move <= c.moves; ++move)
            history->append(Dictionary::make({ { "name", move % 2 ? "todo" : "done" },
                { "date", "2026-05-0" + std::to_string(move + 1) + "T10:00:00.000Z" } }));
        invoice->set("folders", history);
        show(invoice);
        EXPECT_EQ(view->navigationBar()->text(), c.title) << c.moves << " moves";
        EXPECT_EQ(view->dateLabel()->text(), c.date) << c.moves << " moves";
    }
}

TEST_F(ReadOnlyInvoiceTest, ShowsTheInvoicesOwnReferenceAndFieldsLocked)
{
    // Sending first puts ACME041 into the business's list, so a next free counter would no longer
    // match the invoice's own reference.
    send(stored());
    show(stored());

    EXPECT_EQ(view->referenceLabel()->text(), "ACME041") << "its own, not the next free one";
    EXPECT_EQ(view->descriptionTextField()->text(), "Logo design");
    EXPECT_EQ(view->companyNameTextField()->text(), "Bloggs & Sons");
    EXPECT_EQ(view->recipientEmail(), "accounts@bloggs.example");
    // Each editable field must be disabled, judged through its platform::ui::Control base.
    for (auto field : { std::static_pointer_cast<platform::ui::Control>(view->amountTextField()),
             std::static_pointer_cast<platform::ui::Control>(view->descriptionTextField()),
             std::static_pointer_cast<platform::ui::Control>(view->companyNameTextField()),
             std::static_pointer_cast<platform::ui::Control>(view->recipientEmailTextField()) })
        EXPECT_FALSE(field->isEnabled());
    EXPECT_TRUE(view->navigationBar()->positiveButtonHidden()) << "nothing to send";
    EXPECT_TRUE(view->deleteButton()->isEnabled());
    EXPECT_FALSE(view->deleteLabel()->isHidden());
    // With no logo the back arrow is the white one, as in the logo test below.
    EXPECT_EQ(view->navigationBar()->negativeButton()->image()->name(), "BtnLessThanWhite");
}

TEST_F(ReadOnlyInvoiceTest, TheBusinesssLogoTurnsTheBarDarkOnLightAndNoLogoIsAddedHere)
{
    useAppResources();
    struct Shown {
        std::string statusBar;
        platform::ui::Color title;
        std::string back;
    };
    // Reads the status bar style, title colour and back image name together, so each logo state
    // can be compared as a whole.
    auto seen = [this] {
        return Shown { readOnly->preferredStatusBarStyle() == platform::ui::StatusBarStyle::Default
                ? "default"
                : "light content",
            view->navigationBar()->titleColour(), view->navigationBar()->negativeButton()->image()->name() };
    };

    show(stored());
    auto without = seen();
    EXPECT_EQ(without.statusBar, "light content");
    EXPECT_EQ(without.back, "BtnLessThanWhite");
    // The driver throws when no control with that text is on screen, so the throw means no Add
    // logo button is shown.
    EXPECT_THROW(tap("Add logo"), platform::ui::ScreenDriverError) << "no logo is added here";

    // The logo is added through the invoice form opened here, and show then rebuilds the read-only
    // screen so it picks the logo up.
    open();
    ASSERT_NO_FATAL_FAILURE(addLogo(*form));
    ASSERT_TRUE(business().logo() && !business().logo()->empty());
    show(stored());
    auto with = seen();
    EXPECT_EQ(with.statusBar, "default");
    EXPECT_EQ(with.title, platform::ui::Color::black());
    EXPECT_EQ(with.back, "BtnBlackLessThan");
    EXPECT_THROW(tap("Add logo"), platform::ui::ScreenDriverError) << "nor changed";

    // With the record's logo field cleared, a rebuilt screen goes back to the light bar and white
    // arrow.
    business().record()->set("logo", "");
    show(stored());
    EXPECT_EQ(seen().back, "BtnLessThanWhite") << "a picture on the phone without the business's logo";
    EXPECT_EQ(seen().statusBar, "light content");
}

TEST_F(ReadOnlyInvoiceTest, AmountAndVATForEachStoredShape)
{
    struct Case {
        const char* shape;
        std::function<void(const DictionaryRef&)> make;
        std::int64_t amount;
        bool addVat;
        std::int64_t vat;
    };
    // With no VAT, gross equals net at 1000. With VAT on the amount, stored gross 1200 over net
    // 1000 leaves 200. With line items the expected total is 2961 + 500 = 3461 and the VAT 493,
    // the whole part of 20% of 2 × 1234 = 2468, which is 493.6.
    const Case cases[] {
        { "no VAT", [](auto& i) { i->set("gross_amount", 1000); }, 1000, false, 0 },
        { "VAT on the amount", [](auto&) {}, 1000, true, 200 },
        { "line items with VAT",
            [](auto& i) {
                i->set("line-items", Array::make({ item("Logo", 1234, 2, 20), item("Hosting", 500, 1, 0) }));
            },
            2961 + 500, true, 493 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        auto invoice = stored();
        c.make(invoice);
        show(invoice);
        EXPECT_EQ(view->amountTextField()->amount(), c.amount);
        EXPECT_EQ(view->vatView()->addVat(), c.addVat);
        EXPECT_THAT(driver.screen(), testing::Not(testing::HasSubstr("\"add VAT\"")))
            << "the editing prompt has no place on a sent invoice";
        if (!c.addVat)
            continue;
        // With line items the VAT is read from the margin; otherwise it is total minus net.
        auto vat = invoice->contains("line-items") ? view->vatView()->marginAmount()
                                                   : view->vatView()->total() - view->vatView()->netAmount();
        EXPECT_EQ(vat, c.vat);
    }
}

TEST_F(ReadOnlyInvoiceTest, TheRecipientReferenceAndLineItemsOpenReadOnly)
{
    auto invoice = stored();
    invoice->set("line-items", Array::make({ item("Logo", 1234, 2, 20) }));
    show(invoice);

    // Tapping the recipient name pushes the recipient screen, which must be read-only and worded
    // for a sent invoice.
    tap("Bloggs & Sons");
    EXPECT_EQ(top(), "InvoiceRecipientViewControllerObjc");
    auto recipient
        = std::dynamic_pointer_cast<InvoiceRecipientViewControllerObjc>(navigation->topViewController());
    EXPECT_TRUE(recipient->isReadOnly());
    EXPECT_THAT(driver.screen(), testing::HasSubstr("Invoice sent to"));
    navigation->popViewController(true);
    EXPECT_EQ(top(), "ReadOnlyInvoiceViewController");

    // The reference screen is presented over the current context rather than pushed, so it is
    // dismissed instead of popped.
    tap("ACME041");
    auto reference = readOnly->presentedViewController();
    ASSERT_TRUE(reference);
    EXPECT_EQ(reference->className(), "ReadOnlyInvoiceReferenceNumberViewController");
    EXPECT_EQ(reference->modalPresentationStyle(), platform::ui::ModalPresentationStyle::OverCurrentContext);
    readOnly->dismissViewController(false);

    // The line items button is labelled by its count, one item giving 1 item, and the screen it
    // presents must be read-only.
    tap("1 item");
    auto items = std::dynamic_pointer_cast<LineItemsViewController>(readOnly->presentedViewController());
    ASSERT_TRUE(items);
    EXPECT_TRUE(items->readOnly());
    EXPECT_EQ(items->lineItems()->size(), 1u);
}

TEST_F(ReadOnlyInvoiceTest, TheMenuDuplicatesWithTheNextCounterAndPreviewsTheStoredInvoice)
{
    auto sent = send(stored());
    show(sent);

    tap("More");
    const auto& rows = view->menuView()->menuItems();
    // The menu must hold exactly three rows in this order: Duplicate, Delete, Preview.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->itemDescription()->text(), "Duplicate");
    EXPECT_EQ(rows[1]->itemDescription()->text(), "Delete");
    EXPECT_EQ(rows[2]->itemDescription()->text(), "Preview");
    tap("Preview");
    EXPECT_EQ(top(), "InvoicePreviewViewController");
    auto preview = std::dynamic_pointer_cast<InvoicePreviewViewController>(navigation->topViewController());
    // The preview must show the very record the business stored after the send.
    EXPECT_EQ(preview->invoice(), sent) << "the invoice as stored";
    EXPECT_EQ(describeAnimator(readOnly->pushAnimation(preview)), "SlideInFromRight");
    navigation->popViewController(true);
    EXPECT_EQ(top(), "ReadOnlyInvoiceViewController");

    tap("Duplicate");
    EXPECT_EQ(top(), "CreateInvoiceViewController");
    auto duplicate = std::dynamic_pointer_cast<CreateInvoiceViewController>(navigation->topViewController());
    EXPECT_EQ(describeAnimator(readOnly->pushAnimation(duplicate)), "RiseOver");
    EXPECT_EQ(describeAnimator(readOnly->popAnimation(duplicate)), "DropAway");
    // The duplicate keeps the prefix ACME, takes counter 041 + 1 = 042 with its three digits, and
    // copies the description.
    EXPECT_EQ(duplicate->createInvoiceView()->referenceLabel()->text(), "ACME042");
    EXPECT_EQ(duplicate->createInvoiceView()->descriptionTextField()->text(), "Logo design");
    EXPECT_TRUE(view->menuView()->superview() == nullptr) << "the menu went away";
}

TEST_F(ReadOnlyInvoiceTest, ADuplicateKeepsThePrefixAndTakesTheNextCounterAfterItsNewest)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> newer;
        const char* reference;
    };
    // Newer invoices are inserted at the front, so the list runs newest first and the duplicated
    // invoice is last. Only the newest counter under the same prefix counts: INV-050 is passed
    // over, and with ACME045 newest a duplicate of ACME041 gets ACME046.
    const Case cases[] {
        { "the only invoice", {}, "ACME042" },
        { "a newer invoice under another prefix", { { "INV-", "050" } }, "ACME042" },
        { "a newer counter of the same prefix", { { "INV-", "050" }, { "ACME", "045" } }, "ACME046" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto invoices = business().invoices();
        invoices->removeAll();
        invoices->append(stored());
        for (const auto& [prefix, counter] : c.newer) {
            auto other = api::Invoice::invoice();
            other.setReferencePrefix(prefix, counter);
            invoices->insert(0, other.record());
        }
        show(invoices->values().back().dictionary());
        tap("More");
        tap("Duplicate");
        ASSERT_EQ(top(), "CreateInvoiceViewController");
        auto duplicate
            = std::static_pointer_cast<CreateInvoiceViewController>(navigation->topViewController());
        EXPECT_EQ(duplicate->createInvoiceView()->referenceLabel()->text(), c.reference);
    }
}

TEST_F(ReadOnlyInvoiceTest, EachOpenedScreenComesAndGoesWithItsOwnTransition)
{
    // Only exactly a New Invoice screen rises over this one; a subclass of it slides like any other.
    class OwnCreateInvoice : public CreateInvoiceViewController {
    public:
        using CreateInvoiceViewController::CreateInvoiceViewController;
    };
    struct Case {
        const char* name;
        std::shared_ptr<platform::ui::ViewController> opened;
        const char* push;
        const char* pop;
    };
    const Case cases[] {
        { "duplicate", std::make_shared<CreateInvoiceViewController>(freelancer(), stored()), "RiseOver",
            "DropAway" },
        { "a New Invoice screen's subclass", std::make_shared<OwnCreateInvoice>(freelancer(), stored()),
            "SlideInFromRight", "SlideInFromLeft" },
        { "recipient details",
            std::make_shared<InvoiceRecipientViewControllerObjc>(
                Dictionary::make({ { "name", "Bloggs" } }), true),
            "SlideInFromRight", "SlideInFromLeft" },
        { "preview", std::make_shared<InvoicePreviewViewController>(stored()), "SlideInFromRight",
            "SlideInFromLeft" },
        { "line items", std::make_shared<LineItemsViewController>(), "SlideInFromRight", "SlideInFromLeft" },
    };
    // Each case's screen is only asked for its animators, never pushed, so one shown screen serves
    // all the cases.
    show(stored());
    for (const auto& c : cases) {
        EXPECT_EQ(describeAnimator(readOnly->pushAnimation(c.opened)), c.push) << c.name;
        EXPECT_EQ(describeAnimator(readOnly->popAnimation(c.opened)), c.pop) << c.name;
    }
}

TEST_F(ReadOnlyInvoiceTest, NoOnTheDeleteQuestionChangesNothing)
{
    auto sent = send(stored());
    show(sent);
    tap("Delete");
    driver.wait(0.5);
    // The question must appear as an action sheet before it is answered.
    EXPECT_THAT(driver.screen(), testing::HasSubstr("\"Delete this invoice?\" [action sheet]"));
    driver.pickAlertAction("No");

    EXPECT_EQ(top(), "ReadOnlyInvoiceViewController");
    // Answering No sends no DELETE, and the business's list keeps the invoice.
    EXPECT_EQ(deletes(), 0u);
    EXPECT_EQ(business().invoices()->size(), 1u);
}

TEST_F(ReadOnlyInvoiceTest, ADeletionShowsDeletedPopsAndCancelsTheReminder)
{
    // The answer is held until the busy state has been seen while the request runs.
    ::testing::Gate answer;
    backend().holdRoute(
        "DELETE", "/api/freelancers/:freelancer/business/:business/invoices/:invoice", answer);
    auto sent = send(stored());
    // A reminder is scheduled first, so the deletion can be shown to cancel it.
    InvoiceNotifications().createLocalNotificationForInvoice(api::Invoice(sent));
    ASSERT_TRUE(InvoiceNotifications().isNotificationScheduledForInvoice(api::Invoice(sent)));
    show(sent);

    deleteAndConfirm();
    EXPECT_FALSE(view->navigationBar()->loadingView()->isHidden()) << "busy for the whole request";
    EXPECT_FALSE(view->isUserInteractionEnabled());
    // Opening the gate lets the answer through. Deleted must then show, the list empties and the
    // reminder is gone.
    answer.open();
    ASSERT_TRUE(waitUntil([&] { return showing("Deleted"); }));
    EXPECT_EQ(deletes(), 1u);
    EXPECT_EQ(business().invoices()->size(), 0u);
    EXPECT_FALSE(InvoiceNotifications().isNotificationScheduledForInvoice(api::Invoice(sent)));

    // After a further second the screen pops back to the folders screen beneath it.
    driver.wait(1.0);
    EXPECT_EQ(top(), "FoldersViewControllerObjc");
}

TEST_F(ReadOnlyInvoiceTest, AFailedDeletionShowsOopsAndKeepsTheScreenAndTheList)
{
    struct Case {
        const char* name;
        int status;
    };
    const std::string route = "/api/freelancers/:freelancer/business/:business/invoices/:invoice";
    auto sent = send(stored());
    // For each status the hooks are cleared and the screens rebuilt, so the next case starts from
    // a fresh screen.
    for (const auto& c : { Case { "server error", 500 }, Case { "not found", 404 } }) {
        SCOPED_TRACE(c.name);
        backend().clearHooks();
        backend().failRoute("DELETE", route, c.status, 1);
        show(sent);

        deleteAndConfirm();
        ASSERT_TRUE(waitUntil([&] { return showing("Oops"); }));
        EXPECT_TRUE(view->navigationBar()->loadingView()->isHidden());
        // A second after Oops the result hides again and the form takes touches once more, on the
        // same screen with the list intact.
        driver.wait(1.0);
        EXPECT_TRUE(view->resultView()->isHidden());
        EXPECT_TRUE(view->isUserInteractionEnabled());
        EXPECT_EQ(top(), "ReadOnlyInvoiceViewController");
        EXPECT_EQ(business().invoices()->size(), 1u);
    }
    backend().clearRequests();
    // This last try runs on the screen from the final case.
    deleteAndConfirm();
    ASSERT_TRUE(waitUntil([&] { return showing("Deleted"); })) << "a later try may delete";
}

TEST_F(ReadOnlyInvoiceTest, TwoTapsSendOneDeletion)
{
    const std::string route = "/api/freelancers/:freelancer/business/:business/invoices/:invoice";
    ::testing::Gate answer;
    backend().holdRoute("DELETE", route, answer);
    show(send(stored()));

    deleteAndConfirm();
    // While the first deletion waits at the gate, Delete cannot be tapped, and calling
    // deleteInvoice directly brings no second question.
    EXPECT_THROW(tap("Delete"), platform::ui::ScreenDriverError) << "the form is locked";
    view->deleteInvoice();
    EXPECT_EQ(readOnly->presentedViewController(), nullptr) << "no second question";
    answer.open();
    ASSERT_TRUE(waitUntil([&] { return showing("Deleted"); }));
    // Once the held answer comes, only one DELETE request is recorded.
    EXPECT_EQ(deletes(), 1u);
}

}
}
