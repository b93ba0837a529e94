// The send's outcome as a person sees it: the "Sent" or "Oops" overlay stays on screen for its second,
// however long the back-end took to answer, or if it never did. On the virtual clock the back-end holds its
// answer while the clock stands for the wait, so minutes of the app's time take none of the machine's; the
// zorvik program, on the real clock, shows the outcome of a late answer too.

#include "Zorvik/Views/SendInvoiceResultView/SendInvoiceResultView.h"
#include "Zorvik/tests/CreateInvoiceFixture.h"
#include "Zorvik/tests/ZorvikRun.h"

#include "platform/foundation/Dictionary.h"
#include "testing/TemporaryDirectory.h"
#include "testing/backend/Backend.h"
#include "testing/server/Gate.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace zorvik::test {
namespace {

constexpr const char* kInvoicePosts = "/api/freelancers/:freelancer/business/:business/invoices";

/// A back-end that keeps the app waiting for its answer to the invoice, and the outcome the app then shows.
struct SlowAnswer {
    const char* name;
    /// The app's time, in seconds, that passes while the back-end holds its answer.
    double held;
    /// Whether the answer comes then; otherwise the connection closes without one.
    bool answers;
    const char* word;

    friend std::ostream& operator<<(std::ostream& out, const SlowAnswer& answer) { return out << answer.name; }
};

/// A filled-in form whose business has a bank account, so that Send sends at once, and the back-end's answer
/// held until the test lets it go.
class SendOutcomeTest : public CreateInvoiceTest, public ::testing::WithParamInterface<SlowAnswer> {
protected:
    void SetUp() override
    {
        CreateInvoiceTest::SetUp();
        if (HasFatalFailure())
            return;
        addBankAccount("12345678", "12-34-56");
        backend().holdRoute("POST", kInvoicePosts, gate);
        if (!GetParam().answers)
            backend().dropRoute("POST", kInvoicePosts);
        open();
        fillIn();
    }

    bool showing(const std::string& word) const
    {
        return !form->resultView()->isHidden() && form->resultView()->text() == word;
    }

    ::testing::Gate gate;
};

TEST_P(SendOutcomeTest, TheOutcomeOfASlowSendStaysOnScreenForItsSecond)
{
    const auto& answer = GetParam();

    tap("Send");
    driver.wait(answer.held);
    EXPECT_TRUE(form->resultView()->isHidden()) << "no outcome while the back-end holds its answer";
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return showing(answer.word); })) << "no \"" << answer.word << "\" overlay";

    driver.wait(0.9);
    EXPECT_TRUE(showing(answer.word)) << "the overlay goes before its second is out";
    driver.wait(0.2);
    EXPECT_TRUE(form->resultView()->isHidden()) << "the overlay stays past its second";
    driver.wait(0.5);
    // Sent goes back to the folders; Oops leaves the form to send again.
    if (answer.answers)
        EXPECT_EQ(navigation->topViewController(), folders);
    else
        EXPECT_EQ(navigation->topViewController(), screen);
}

INSTANTIATE_TEST_SUITE_P(SlowAnswers, SendOutcomeTest,
    ::testing::Values(SlowAnswer { "AnAnswerAfter20Seconds", 20, true, "Sent" },
        // Nothing was made, so the check after the lost connection finds nothing.
        SlowAnswer { "NoAnswerInAMinute", 60, false, "Oops" }),
    [](const auto& info) { return std::string(info.param.name); });

/// The screen the program printed after the command `command`, up to the next command.
std::string screenAfter(const std::string& output, const std::string& command)
{
    auto at = output.find("> " + command + "\n");
    if (at == std::string::npos)
        return "";
    at = output.find("\nscreen ", at);
    return at == std::string::npos ? "" : output.substr(at, output.find("\n> ", at) - at);
}

TEST(SendOutcomeProgramTest, TheProgramShowsTheOutcomeOfALateAnswerForItsSecond)
{
    ::testing::Backend backend;
    ::testing::TemporaryDirectory home;
    ASSERT_TRUE(backend.state().addAccount(
        "slow@zorvik.test", "1234", platform::foundation::Dictionary::make({ { "name", "Slow Ltd" } })));
    backend.delayRoute("POST", kInvoicePosts, 2);
    // Logs in, fills in an invoice to a client of the company register and sends it; each answer of the
    // back-end is waited for by what it brings on screen.
    const std::string commands = "tap Log in\n"
                                 "wait 0.5\n"
                                 "type slow@zorvik.test\n"
                                 "tap Next\n"
                                 "wait 0.5\n"
                                 "tap 1\ntap 2\ntap 3\ntap 4\n"
                                 "expect New invoice\n"
                                 "wait 0.5\n"
                                 "tap New invoice\n"
                                 "wait 0.5\n"
                                 "tap £0.00\n"
                                 "type 45000\n"
                                 "tap Next\n"
                                 "type Website design\n"
                                 "return\n"
                                 "wait 0.5\n"
                                 "type quillon\n"
                                 "expect Quillon Legal Services Ltd\n"
                                 "tap Quillon Legal Services Ltd\n"
                                 "wait 0.5\n"
                                 "tap done\n"
                                 "wait 0.5\n"
                                 "type accounts@quillon.example\n"
                                 "return\n"
                                 "tap Send\n"
                                 "wait 0.5\n"
                                 "tap No, send now\n"
                                 "expect Sent\n"
                                 "wait 2\n"
                                 "screen\n";

    auto run = runZorvik({ "--backend", backend.baseUrl(), "--home", home.path(), "--echo" }, commands);

    // A failed command stops the script: the overlay showed when the program exits with 0.
    EXPECT_EQ(run.status, 0) << run.output;
    auto after = screenAfter(run.output, "wait 2");
    EXPECT_EQ(after.find(") \"Sent\"\n"), std::string::npos) << "the overlay stays past its second:\n" << after;
    EXPECT_NE(after.find("top: FoldersViewControllerObjc"), std::string::npos) << after;
}

}
}
