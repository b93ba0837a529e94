#include "Zorvik/Views/CurrencyControls/CurrencyTextField/CurrencyTextField.h"
#include "Zorvik/Views/SendInvoiceResultView/SendInvoiceResultView.h"
#include "Zorvik/tests/CreateInvoiceFixture.h"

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
    driver.type("99999999999");
    ASSERT_EQ(form->amountTextField()->amount(), 999999999) << "the most the editor takes";
    tap("add VAT");
    tap("Next");
    driver.type("Website design");
    screen->companyConfirmed(recipient());
    layout();
    driver.type("accounts@bloggs.example");
    tap("Send");
    ASSERT_TRUE(waitUntil([&] { return !form->resultView()->isHidden(); }));
    ASSERT_EQ(form->resultView()->text(), "Sent");
    driver.wait(1.5);
    layout();

    const std::string amount = "\"£11,999,999.98\"";
    auto row = driver.screen();
    EXPECT_THAT(row, HasSubstr("CurrencyLabel (214, 36, 94, 26) " + amount)) << row;
    EXPECT_THAT(row, Not(HasSubstr(amount + " cut to")));

    tap("Summary");
    driver.wait(1.0);
    layout();
    auto summary = driver.screen();
    EXPECT_THAT(summary, HasSubstr(amount)) << summary;
    EXPECT_THAT(summary, Not(HasSubstr(amount + " cut to")));
}

}
}
