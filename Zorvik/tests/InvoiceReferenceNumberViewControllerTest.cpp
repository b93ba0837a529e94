/*
 * Exercises the invoice reference editor end to end through a host screen that already holds
 * invoices for two prefixes. The fixture's open() presents the editor, runs the virtual clock past
 * the slide-up and lays out. Its helpers read the panel's two info labels and the save button's
 * enabled state, which the tests treat as the editor's verdict on the current input. Tests then
 * drive taps, typing and pastes, which land in whichever field is being edited. They check the
 * preview, the messages, the saved references and how long dismissal takes.
 */
#include "Zorvik/ViewControllers/InvoiceReferenceNumberViewController/InvoiceReferenceNumberViewController.h"

#include "Zorvik/Views/InvoiceReferenceNumberView/InvoiceReferenceNumberFormView.h"
#include "Zorvik/Views/InvoiceReferenceNumberView/InvoiceReferenceNumberView.h"
#include "Zorvik/Views/InvoiceReferenceNumberView/InvoiceReferenceTextFields.h"
#include "Zorvik/Views/NavigationBar/NavigationBar.h"
#include "Zorvik/Views/UIView/ViewHolder.h"
#include "Zorvik/tests/EditorHost.h"
#include "ZorvikAPI/models/Invoice.h"
#include "platform/foundation/Array.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/TextField.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zorvik::test {
namespace {

using platform::foundation::Array;
using platform::foundation::ArrayRef;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

/// Invoices numbered by (prefix, counter), newest first.
ArrayRef invoices(std::initializer_list<std::pair<const char*, const char*>> references)
{
    auto list = Array::make();
    for (const auto& [prefix, counter] : references) {
        auto invoice = api::Invoice::invoice();
        invoice.setReferencePrefix(prefix, counter);
        list->append(invoice.record());
    }
    return list;
}

/// The reference editor opened from the host screen over a business whose invoices are A/005 (newest)
/// and B/002.
class InvoiceReferenceNumberViewControllerTest : public EditorHostTest {
protected:
    // Each call overwrites editor. TheNextNumberKeepsTheCounterWidth therefore dismisses the
    // previous editor and waits out its slide before calling open() again.
    void open(const char* prefix, const char* counter, bool readOnly = false)
    {
        editor = host->openReference(api::Reference::referenceWithPrefix(prefix, counter),
            invoices({ { "A", "005" }, { "B", "002" } }), readOnly);
        // Advancing 0.3 seconds lets the presentation finish before layout, so tests see end
        // values such as the shadow alpha of 0.5. Closing takes the same 0.3 seconds:
        // ATouchOnTheDimmedAreaClosesTheEditor finds the editor still presented at 0.29 and gone
        // at 0.30.
        advance(0.3);
        layout();
    }

    InvoiceReferenceNumberFormView& panel() { return *editor->invoiceReferenceNumberView()->panel(); }
    std::string editingMessage() { return panel().editingViewInfoLabel()->text().value_or(""); }
    std::string restingMessage() { return panel().nonEditingViewInfoLabel()->text().value_or(""); }
    bool canSave() { return panel().navigationBar()->positiveButton()->isEnabled(); }

    /// Replaces the text of the field being edited.
    void retype(const std::string& text)
    {
        // Twelve backward deletes clear either field, because the counter holds at most 9
        // characters and the prefix at most 10 (see FieldsTakeNothingPastTheirLimits). An empty
        // text then leaves the field empty.
        driver.deleteBackward(12);
        driver.type(text);
    }

    std::shared_ptr<InvoiceReferenceNumberViewController> editor;
};

// The preview joins prefix and counter with no separator, and the resting message names the
// counter plus one, so 006 gives A007.
TEST_F(InvoiceReferenceNumberViewControllerTest, SlidesUpOverTheDimmedScreenAndShowsTheNextNumber)
{
    open("A", "006");
    EXPECT_DOUBLE_EQ(
        platform::ui::Animation::presentationAlpha(*editor->invoiceReferenceNumberView()->shadowView()), 0.5);
    EXPECT_EQ(editor->invoiceReferenceNumberView()->formView()->frame().maxY(), 568);
    EXPECT_EQ(panel().navigationBar()->text(), "Invoice number");
    EXPECT_EQ(panel().referencePreviewTextField()->text(), "A006");
    EXPECT_EQ(restingMessage(), "The next invoice number after this: \n#A007");
    EXPECT_TRUE(panel().editingView()->isHidden());
}

TEST_F(InvoiceReferenceNumberViewControllerTest, TheNextNumberKeepsTheCounterWidth)
{
    // 0041 becomes 0042 with its four digits kept, while 99 grows to 100 rather than wrapping.
    for (auto [counter, next] : { std::pair { "0041", "#INV-0042" }, { "99", "#INV-100" } }) {
        open("INV-", counter);
        EXPECT_THAT(restingMessage(), HasSubstr(next));
        tap("dimmed area");
        advance(0.3);
    }
}

TEST_F(InvoiceReferenceNumberViewControllerTest, ChecksEveryKeyAgainstTheInvoices)
{
    open("A", "006");
    // change reveals the editing view with the counter focused, and tapping A moves focus to the
    // prefix field that shows A.
    tap("change");
    EXPECT_FALSE(panel().editingView()->isHidden());
    EXPECT_TRUE(panel().isEditing());
    tap("A");
    struct Step {
        const char* field;
        const char* text;
        bool valid;
        const char* message;
    };
    // Worked trace: the unused prefix C starts its counter at 001, so next is C002. Counter 0 is
    // accepted and the next number keeps one digit, C1. Switching to B sets the counter one past
    // B's highest, 003, so next is B004. Then 2 and 001 are rejected because by value they do not
    // exceed 002, while 012 does. An empty counter is rejected with the bare prefix in the
    // message.
    const Step steps[] = {
        { "prefix", "C", true, "The next invoice number after this: \n#C002" },
        { "counter", "0", true, "The next invoice number after this: \n#C1" },
        { "prefix", "B", true, "The next invoice number after this: \n#B004" },
        { "counter", "2", false, "B2 has already been used. Please choose a number higher than #B002." },
        { "counter", "001", false, "B001 has already been used. Please choose a number higher than #B002." },
        { "counter", "012", true, "The next invoice number after this: \n#B013" },
        { "counter", "", false, "B has already been used. Please choose a number higher than #B002." },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.field) + " " + step.text);
        auto field = std::string(step.field) == "prefix"
            ? std::static_pointer_cast<platform::ui::TextField>(panel().referencePrefixTextField())
            : std::static_pointer_cast<platform::ui::TextField>(panel().referenceNumberTextField());
        if (!field->isFirstResponder())
            field->becomeFirstResponder();
        retype(step.text);
        EXPECT_EQ(canSave(), step.valid);
        EXPECT_EQ(editingMessage(), step.message);
    }
    EXPECT_EQ(panel().referenceNumberTextField()->text(), "");
}

TEST_F(InvoiceReferenceNumberViewControllerTest, AnUnusedPrefixStartsAtOne)
{
    open("A", "006");
    tap("change");
    tap("A");
    // No invoice uses the prefix NEW, so the counter is reset to 001 and saving is allowed.
    retype("NEW");
    EXPECT_EQ(panel().referencePrefixTextField()->text(), "NEW");
    EXPECT_EQ(panel().referenceNumberTextField()->text(), "001");
    EXPECT_TRUE(canSave());
}

TEST_F(InvoiceReferenceNumberViewControllerTest, TheEditMenuOverTheFieldsGoesAwayAsSoonAsItShows)
{
    auto& menu = platform::ui::MenuController::shared();
    // MenuController::shared() is one object for the whole process, so it is reset here and at the
    // end to keep its state out of other tests.
    menu.reset();
    open("A", "006");
    tap("change");
    auto& counter = *panel().referenceNumberTextField();
    ASSERT_TRUE(menu.showMenu(counter));
    EXPECT_THAT(menu.items(), ElementsAre("Cut", "Copy", "Paste", "Select", "Select All"))
        << "the field answers its own commands, the panel answers no others";
    EXPECT_TRUE(menu.isMenuVisible()) << "it shows for the moment the question takes";
    // advance(0) runs the work queued for the current turn, which is when the panel hides the
    // menu. The menu is visible right after showMenu and gone without any time passing.
    advance(0);
    EXPECT_FALSE(menu.isMenuVisible());
    EXPECT_EQ(menu.hideRequestCount(), 2u) << "once for each question that reached the panel";

    // A field outside the panel keeps its menu.
    auto elsewhere = std::make_shared<platform::ui::TextField>(platform::ui::Rect { 0, 0, 100, 30 });
    elsewhere->setText(std::string("12"));
    ASSERT_TRUE(menu.showMenu(*elsewhere));
    advance(0);
    EXPECT_TRUE(menu.isMenuVisible());
    menu.reset();
}

TEST_F(InvoiceReferenceNumberViewControllerTest, FieldsTakeNothingPastTheirLimits)
{
    open("A", "006");
    tap("change");
    driver.type("abc");
    EXPECT_FALSE(driver.paste("12a"));
    EXPECT_EQ(panel().referenceNumberTextField()->text(), "006") << "the counter takes digits only";
    // type reports how many characters it accepted. Six of the seven digits fit, bringing the
    // counter to nine characters, after which even a one-digit paste is refused whole.
    EXPECT_EQ(driver.type("1234567"), 6u);
    EXPECT_EQ(panel().referenceNumberTextField()->text(), "006123456");
    EXPECT_FALSE(driver.paste("7"));
    EXPECT_EQ(panel().referenceNumberTextField()->text(), "006123456");

    tap("A");
    // A is one character, so pasting ten more would make eleven. Pasting nine makes exactly ten
    // and is accepted.
    EXPECT_FALSE(driver.paste("ABCDEFGHIJ")) << "a paste past 10 characters";
    EXPECT_TRUE(driver.paste("BCDEFGHIJ"));
    EXPECT_EQ(panel().referencePrefixTextField()->text(), "ABCDEFGHIJ");
    EXPECT_EQ(driver.deleteBackward(), 1u);
}

TEST_F(InvoiceReferenceNumberViewControllerTest, SaveHandsTheReferenceOnAndKeepsThePanel)
{
    open("A", "006");
    tap("change");
    retype("010");
    tap("save");
    // Each saved reference is recorded as prefix, a bar, then counter. Saving keeps the editor
    // presented and returns the panel to its resting view with the new preview.
    EXPECT_THAT(host->savedReferences, ElementsAre("A|010"));
    EXPECT_EQ(host->presentedViewController(), editor);
    EXPECT_FALSE(panel().isEditing());
    EXPECT_TRUE(panel().editingView()->isHidden());
    EXPECT_EQ(panel().referencePreviewTextField()->text(), "A010");

    tap("change");
    retype("020");
    // Cancel restores the last saved reference, 010, not the one the editor opened with, and the
    // resting message follows it.
    tap("cancel");
    EXPECT_EQ(panel().referenceNumberTextField()->text(), "010") << "back to the last saved reference";
    EXPECT_EQ(restingMessage(), "The next invoice number after this: \n#A011");
    EXPECT_THAT(host->savedReferences, ElementsAre("A|010"));

    tap("done");
    advance(0.15);
    EXPECT_EQ(host->presentedViewController(), editor) << "still sliding away";
    advance(0.15);
    EXPECT_FALSE(host->presentedViewController());
    EXPECT_THAT(host->savedReferences, ElementsAre("A|010")) << "closing sends nothing";
}

TEST_F(InvoiceReferenceNumberViewControllerTest, ATouchOnTheDimmedAreaClosesTheEditor)
{
    open("A", "006");
    tap("dimmed area");
    advance(0.29);
    EXPECT_EQ(host->presentedViewController(), editor);
    advance(0.01);
    EXPECT_FALSE(host->presentedViewController());
    EXPECT_TRUE(host->savedReferences.empty());
}

TEST_F(InvoiceReferenceNumberViewControllerTest, TheReadOnlyEditorOnlyShowsTheReference)
{
    // Read-only mode hides the next-number message and disables the change button, so tapping it
    // through the driver throws instead of opening the editing view.
    open("A", "005", true);
    EXPECT_EQ(panel().referencePreviewTextField()->text(), "A005");
    EXPECT_TRUE(panel().nonEditingViewInfoLabel()->isHidden());
    EXPECT_FALSE(panel().showEditingViewButton()->isEnabled());
    EXPECT_THROW(driver.tap("change"), platform::ui::ScreenDriverError);
    tap("done");
    advance(0.3);
    EXPECT_FALSE(host->presentedViewController());
}

}
}
