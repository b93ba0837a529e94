/*
 * Checks that the largest amount the editors accept is drawn whole, never truncated. The first
 * test sends the largest invoice through the create-invoice fixture and reads the folder row and
 * the summary. The second reads the VAT fields while the amount is typed, and the third reads the
 * line-items editor's title through the editor host. Each test reads the driver's text dump of the
 * screen, where " cut to" after a label's text is what these tests treat as truncation.
 */
#include "Zorvik/ViewControllers/LineItemsViewController.h"
#include "Zorvik/Views/CreateInvoiceView/CreateInvoiceView.h"
#include "Zorvik/Views/CurrencyControls/CurrencyTextField/CurrencyTextField.h"
#include "Zorvik/Views/CurrencyControls/LineItemAmountView/LineItemsAmountView.h"
#include "Zorvik/Views/InlineVATView/InlineVATView.h"
#include "Zorvik/Views/LineItemsView/LineItemsView.h"
#include "Zorvik/Views/NavigationBar/NavigationBar.h"
#include "Zorvik/Views/SendInvoiceResultView/SendInvoiceResultView.h"
#include "Zorvik/tests/CreateInvoiceFixture.h"
#include "Zorvik/tests/EditorHost.h"
#include "ZorvikAPI/models/LineItem.h"
#include "platform/foundation/Array.h"
#include "platform/ui/Label.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace zorvik::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using LargestAmountTest = CreateInvoiceTest;

TEST_F(LargestAmountTest, TheLargestAmountShowsWholeInItsRowAndOnTheSummary)
{
    addBankAccount("12345678", "12-34-56");
    open();
    tap("£0.00");
    // Eleven nines are typed, but the amount stops at 999,999,999 pence (£9,999,999.99), so the
    // extra digits are dropped.
    driver.type("99999999999");
    ASSERT_EQ(form->amountTextField()->amount(), 999999999) << "the most the editor takes";
    // VAT at 20% on 999,999,999 pence is 199,999,999.8. The form shows £1,999,999.99 of VAT, so
    // the total reads £11,999,999.98.
    tap("add VAT");
    tap("Next");
    driver.type("Website design");
    screen->companyConfirmed(recipient());
    layout();
    driver.type("accounts@bloggs.example");
    tap("Send");
    // Sending completes later. The result view becoming visible marks the end, and it must read
    // "Sent" before the folders are inspected.
    ASSERT_TRUE(waitUntil([&] { return !form->resultView()->isHidden(); }));
    ASSERT_EQ(form->resultView()->text(), "Sent");
    driver.wait(1.5);
    layout();

    // The amount is quoted the way the dump writes label text, so matching it proves the whole
    // string was drawn.
    const std::string amount = "\"£11,999,999.98\"";
    auto row = driver.screen();
    // The expected frame pins the row's currency label to its laid-out size, which the whole
    // amount must fit.
    EXPECT_THAT(row, HasSubstr("CurrencyLabel (214, 36, 94, 26) " + amount)) << row;
    EXPECT_THAT(row, Not(HasSubstr(amount + " cut to")));

    tap("Summary");
    driver.wait(1.0);
    layout();
    auto summary = driver.screen();
    EXPECT_THAT(summary, HasSubstr(amount)) << summary;
    EXPECT_THAT(summary, Not(HasSubstr(amount + " cut to")));
}

TEST_F(LargestAmountTest, TheVATRowsShowTheLargestAmountWholeWhileItIsTyped)
{
    open();
    tap("£0.00");
    driver.type("99999999999");
    tap("add VAT");
    layout();

    auto vat = form->vatView();
    ASSERT_FALSE(vat->vatMarginView()->isHidden()) << "the VAT row shows while the amount is typed";
    auto shown = driver.screen();
    for (const auto& field : { vat->marginTextField(), vat->totalTextField() }) {
        SCOPED_TRACE(field->text());
        EXPECT_EQ(field->drawnText(), field->text());
        EXPECT_THAT(shown, HasSubstr("\"" + field->text() + "\""));
    }
    EXPECT_EQ(vat->marginTextField()->text(), "£1,999,999.99");
    EXPECT_THAT(shown, Not(HasSubstr(" cut to "))) << shown;
}

// `count` line items of `quantity` at `unitPrice` pence, with VAT.
platform::foundation::ArrayRef largestItems(int count, std::int64_t quantity, std::int64_t unitPrice)
{
    auto list = platform::foundation::Array::make();
    for (int index = 0; index < count; ++index) {
        // Every item carries VAT at 20, so the titles below include it.
        auto item = api::LineItem::lineItem();
        item.setDescriptionOfWork("Logo");
        item.setTax(20);
        item.setUnitPrice(unitPrice);
        item.setQuantity(quantity);
        list->append(item.record());
    }
    return list;
}

using LargestLineItemsTest = EditorHostTest;

TEST_F(LargestLineItemsTest, TheEditorsTitleShowsTheLargestTotalWhole)
{
    struct Case {
        int count;
        std::int64_t quantity;
        std::int64_t unitPrice;
        const char* title;
    };
    // For 12 items of 33,893 pence, VAT of 6,778.6 counts as 6,778 per item. Each item is then
    // 40,671 pence, and twelve make 488,052, or £4,880.52. Taking VAT on the 406,716 sum would
    // give 488,059 instead. The title writes no thousands separators.
    const Case cases[] {
        { 1, 1, CurrencyTextField::maximumAmount, "1 item : £11999999.98" },
        { 12, 1, 33893, "12 items : £4880.52" },
        { 40, LineItemsAmountView::maximumQuantity, CurrencyTextField::maximumAmount,
            "40 items : £47519999952.40" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        auto editor = host->openLineItems(largestItems(c.count, c.quantity, c.unitPrice));
        layout();

        auto title = editor->lineItemsView()->navigationBar()->titleLabel();
        EXPECT_EQ(title->text(), c.title);
        EXPECT_EQ(title->drawnText(), c.title);
        auto shown = screen();
        // The title's line in the dump must end right after the quoted title.
        EXPECT_THAT(shown, HasSubstr("\"" + std::string(c.title) + "\"\n")) << shown;
        EXPECT_THAT(shown, Not(HasSubstr(" cut to "))) << shown;

        // The editor is dismissed and settled so that each case opens a new editor over a clear
        // host.
        host->dismissViewController(false);
        settle();
    }
}

}
}
