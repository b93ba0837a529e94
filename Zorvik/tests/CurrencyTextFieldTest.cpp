/*
 * Checks the host screen's amount field. Each digit key shifts into the pence end, delete drops
 * the last digit, and the host counts each change notification in amountChanges. At most nine
 * digits of pence are held. Pastes are taken only if they consist wholly of decimal digits, from
 * any script, and stay within that limit. An amount set in code shows with thousands separators
 * until the next key is typed. A refused key or paste leaves both the text and the change count as
 * they were.
 */
#include "Zorvik/Views/CurrencyControls/CurrencyTextField/CurrencyTextField.h"

#include "Zorvik/tests/EditorHost.h"
#include "platform/foundation/DeviceEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zorvik::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

/// The amount field of the host screen, typed into through the screen driver.
class CurrencyTextFieldTest : public EditorHostTest {
protected:
    /// The amount as the screen shows it.
    std::string amountText() const { return host->amountTextField->text(); }

    void tapAmount() { tap("amount"); }
};

TEST_F(CurrencyTextFieldTest, TypedDigitsGoToTheEndOfThePenceAndDeleteDropsTheLast)
{
    tapAmount();
    EXPECT_THAT(screen(), HasSubstr("\"£0.00\" [editing]"));
    // Each digit shifts the earlier ones left by one place: 1 shows £0.01, 12 shows £0.12, 123
    // shows £1.23 and 1234 shows £12.34.
    for (auto [digit, shown] :
        { std::pair { "1", "£0.01" }, { "2", "£0.12" }, { "3", "£1.23" }, { "4", "£12.34" } }) {
        // type returns how many characters the field accepted.
        EXPECT_EQ(driver.type(digit), 1u) << "the field applies the key itself, and so takes it";
        EXPECT_EQ(amountText(), shown);
    }
    EXPECT_EQ(host->amountTextField->amount(), 1234);
    // One change per accepted key.
    EXPECT_EQ(host->amountChanges, 4);

    EXPECT_EQ(driver.deleteBackward(), 1u);
    EXPECT_EQ(amountText(), "£1.23");
    EXPECT_EQ(host->amountTextField->amount(), 123);
}

TEST_F(CurrencyTextFieldTest, AScriptTypesAnAmountAsAPersonDoes)
{
    tapAmount();
    // An empty result means every character was accepted; otherwise the driver reports how many
    // were taken.
    EXPECT_EQ(driver.execute("type 45000"), "") << "every digit was taken";
    EXPECT_EQ(amountText(), "£450.00");
    // Deleting two digits from 45000 leaves 450, shown as £4.50.
    EXPECT_EQ(driver.execute("delete 2"), "");
    EXPECT_EQ(amountText(), "£4.50");
    // 450 has three digits, so six more reach nine: 450123456 shows as £4501234.56.
    EXPECT_EQ(driver.execute("type 1234567"), "the field took 6 of 7 characters\n")
        << "the seventh digit would pass nine digits of pence";
    EXPECT_EQ(amountText(), "£4501234.56");
}

TEST_F(CurrencyTextFieldTest, DeleteOnNothingStillTellsTheScreen)
{
    tapAmount();
    driver.type("5");
    // The second delete has no digit left to remove, but it still counts as a change, giving 3:
    // one key and two deletes.
    driver.deleteBackward(2);
    EXPECT_EQ(amountText(), "£0.00");
    EXPECT_EQ(host->amountTextField->amount(), 0);
    EXPECT_EQ(host->amountChanges, 3);
}

TEST_F(CurrencyTextFieldTest, StopsAtNineDigitsOfPence)
{
    tapAmount();
    EXPECT_EQ(driver.type("123456789"), 9u);
    EXPECT_EQ(amountText(), "£1234567.89");
    int changes = host->amountChanges;

    // A tenth digit is refused: zero characters taken and no notification.
    EXPECT_EQ(driver.type("1"), 0u);
    EXPECT_EQ(amountText(), "£1234567.89");
    EXPECT_EQ(host->amountChanges, changes) << "a refused digit sends nothing";

    driver.deleteBackward();
    // Dropping the last digit of 123456789 leaves 12345678, shown as £123456.78.
    EXPECT_EQ(amountText(), "£123456.78");
    EXPECT_EQ(host->amountChanges, changes + 1);
}

TEST_F(CurrencyTextFieldTest, AnAmountSetInCodeIsGroupedUntilTheNextKey)
{
    // Set in code, 123456 pence shows grouped as "£1,234.56".
    host->amountTextField->setAmount(123456);
    EXPECT_THAT(screen(), HasSubstr("\"£1,234.56\""));
    tap("£1,234.56");
    driver.type("7");
    // The next key switches to ungrouped text: 1234567 pence shows as £12345.67.
    EXPECT_EQ(amountText(), "£12345.67");

    host->amountTextField->setAmount(123456789);
    EXPECT_EQ(amountText(), "£1,234,567.89");
    driver.type("1");
    // 123456789 is already nine digits, so the extra digit is refused and the grouped text stays.
    EXPECT_EQ(amountText(), "£1,234,567.89") << "a grouped text of 13 characters takes no digit";
    driver.deleteBackward();
    // After a delete the text is ungrouped again.
    EXPECT_EQ(amountText(), "£123456.78");
}

TEST_F(CurrencyTextFieldTest, RefusesPastesThatAreNotPenceOrTooLarge)
{
    tapAmount();
    driver.type("42");
    int changes = host->amountChanges;
    // A letter, a currency sign, a decimal point, a leading space, and eight digits that would
    // bring the 2 held up to ten.
    for (const char* paste : { "12a", "£5", "1.50", " 7", "99999999" }) {
        SCOPED_TRACE(paste);
        EXPECT_FALSE(driver.paste(paste));
        EXPECT_EQ(amountText(), "£0.42");
        EXPECT_EQ(host->amountTextField->amount(), 42);
    }
    EXPECT_EQ(host->amountChanges, changes);

    // A pasted string of digits is appended whole, leading zeros included: 42 then 0015 gives
    // 420015, shown as £4200.15.
    EXPECT_TRUE(driver.paste("0015"));
    EXPECT_EQ(amountText(), "£4200.15");
}

TEST_F(CurrencyTextFieldTest, APhoneWhoseKeypadTypesItsOwnDigitsEntersAnAmount)
{
    // Switches locale and time zone for this test only; the previous settings come back when the
    // scope ends.
    platform::foundation::ScopedDeviceEnvironment egypt("ar_EG", "Africa/Cairo");
    tapAmount();
    EXPECT_EQ(driver.type("\u0661\u0662\u0663\u0664"), 4u) << "Arabic-Indic 1 2 3 4, key by key";
    EXPECT_EQ(amountText(), "£12.34");
    EXPECT_EQ(host->amountTextField->amount(), 1234);
    EXPECT_EQ(host->amountChanges, 4);

    // Digits from other scripts are appended as their values: 1234 followed by 50 gives 123450,
    // shown as £1234.50.
    EXPECT_TRUE(driver.paste("\u06F5\u0966")) << "Persian 5 and Devanagari 0";
    EXPECT_EQ(amountText(), "£1234.50");
    int changes = host->amountChanges;
    for (const char* refused : { "\u066B", "\u0665a", "\u00BD", "\u2167" }) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(driver.paste(refused)) << "a separator, a letter, a fraction, a numeral";
    }
    EXPECT_EQ(amountText(), "£1234.50");
    EXPECT_EQ(host->amountChanges, changes);
}

}
}
