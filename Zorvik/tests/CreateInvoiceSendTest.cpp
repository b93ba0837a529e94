/*
 * Sends the fixture's filled-in form and checks what follows: the posted body, the Sent or Oops
 * overlay, the return to the folders screen, and the analytics notification counted by an observer
 * set up in SetUp. A table of back-end failures checks that each one leaves the form whole and
 * sendable. Further tests cover a retry after a server error and the question about bank details
 * that comes when the business has no bank account.
 */
#include "Zorvik/DeviceStorage/UserStore.h"
#include "Zorvik/Events/AnalyticsEvents.h"
#include "Zorvik/Views/CurrencyControls/CurrencyTextField/CurrencyTextField.h"
#include "Zorvik/Views/LoadingView/LoadingView.h"
#include "Zorvik/Views/MenuView/MenuView.h"
#include "Zorvik/Views/NavigationBar/NavigationBar.h"
#include "Zorvik/Views/SendInvoiceResultView/SendInvoiceResultView.h"
#include "Zorvik/tests/CreateInvoiceFixture.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zorvik::test {
namespace {

/// A filled-in form whose business has a complete bank account, and the analytics notifications heard.
class CreateInvoiceSendTest : public CreateInvoiceTest {
protected:
    void SetUp() override
    {
        CreateInvoiceTest::SetUp();
        // Each analytics sent-invoice notification raises sentNotifications. The callback captures
        // this fixture, so its token is reset in TearDown before the base teardown runs.
        m_token = platform::foundation::NotificationCenter::defaultCenter().addObserver(
            AnalyticsEvents::analyticsSentInvoice, nullptr,
            [this](const platform::foundation::Notification&) { ++sentNotifications; });
    }

    void TearDown() override
    {
        m_token.reset();
        CreateInvoiceTest::TearDown();
    }

    bool showing(const std::string& word) const
    {
        return !form->resultView()->isHidden() && form->resultView()->text() == word;
    }

    // Taps Send and waits for the overlay of the outcome.
    void send(const std::string& expected)
    {
        tap("Send");
        ASSERT_TRUE(waitUntil([&] { return showing(expected); })) << "no \"" << expected << "\" overlay";
    }

    std::size_t invoicesHeld() const
    {
        // A business that has not yet read its invoices may hold no list, and that case counts as
        // zero.
        auto invoices = freelancer().business()->invoices();
        return invoices ? invoices->size() : 0;
    }

    // This counts the analytics sent-invoice notifications heard since SetUp.
    int sentNotifications { 0 };

private:
    platform::foundation::ObserverToken m_token;
};

TEST_F(CreateInvoiceSendTest, PostsTheFormInWholePenceShowsSentThenReturnsToTheFolders)
{
    addBankAccount("12345678", "12-34-56");
    open();
    fillIn(true);

    send("Sent");

    auto body = backend().lastRequest()->json().dictionary();
    ASSERT_TRUE(body);
    EXPECT_EQ(body->get("description"), "Website design");
    EXPECT_EQ(body->get("reference"), "001");
    // With VAT on, 1234 pence gains 20 percent: 1234 + 246.8 = 1480.8, posted as 1480 whole pence.
    EXPECT_EQ(body->get("net_amount"), 1234);
    EXPECT_EQ(body->get("gross_amount"), 1480);
    EXPECT_EQ(body->get("payment_term"), 30);
    // The amount was typed straight into the form, so no line items are posted.
    EXPECT_FALSE(body->contains("line-items"));
    EXPECT_EQ(body->get("to").dictionary()->get("contact"), "accounts@bloggs.example");
    EXPECT_EQ(sentNotifications, 0) << "not before the overlay has gone";
    // While the Sent overlay shows, the form takes no touches, so nothing can be edited or sent
    // again.
    EXPECT_FALSE(form->isUserInteractionEnabled());

    // These two waits let the overlay finish and the screen pop. Only then is the notification
    // posted and the folders screen on top.
    driver.wait(1.0);
    driver.wait(0.5);

    EXPECT_EQ(sentNotifications, 1);
    EXPECT_EQ(navigation->topViewController(), folders);
    EXPECT_EQ(invoicesHeld(), 1u);
}

TEST_F(CreateInvoiceSendTest, EveryFailureShowsOopsAndGivesTheFormBackWhole)
{
    struct Case {
        const char* name;
        std::function<void(::testing::Backend&)> hook;
    };
    const std::string route = "/api/freelancers/:freelancer/business/:business/invoices";
    // Each hook alters only the next POST to the invoices route. The last case answers after 3 s,
    // past the 1 s request timeout set below, so the phone gives up first.
    const Case cases[] {
        { "reference taken (422)", [&](auto& b) { b.failRoute("POST", route, 422, 1); } },
        { "not found (404)", [&](auto& b) { b.failRoute("POST", route, 404, 1); } },
        { "server error (500)", [&](auto& b) { b.failRoute("POST", route, 500, 1); } },
        { "dropped", [&](auto& b) { b.dropRoute("POST", route, 1); } },
        { "timed out before the server acted",
            [&](auto& b) {
                b.answerRoute("POST", route, ::testing::ServerResponse::empty(500).delayed(3), 1);
            } },
    };
    addBankAccount("12345678", "12-34-56");
    setRequestTimeout(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the hooks stops an earlier case's failure, if it was never used, from adding to
        // this case's failure.
        backend().clearHooks();
        c.hook(backend());
        open();
        fillIn();

        send("Oops");

        EXPECT_TRUE(form->navigationBar()->loadingView()->isHidden())
            << "the spinner goes before the overlay";
        driver.wait(1.0);
        // After one second the Oops overlay has gone, and the form is editable again with
        // everything typed in it kept.
        EXPECT_TRUE(form->resultView()->isHidden());
        EXPECT_TRUE(form->isUserInteractionEnabled());
        EXPECT_TRUE(form->contentHolder()->isUserInteractionEnabled());
        EXPECT_EQ(form->descriptionTextField()->text(), "Website design");
        EXPECT_EQ(form->amountTextField()->amount(), 1234);
        EXPECT_TRUE(form->sendButton()->isEnabled());
        EXPECT_EQ(navigation->topViewController(), screen);
        EXPECT_EQ(invoicesHeld(), 0u);
        EXPECT_EQ(sentNotifications, 0);
    }
}

TEST_F(CreateInvoiceSendTest, AfterAServerErrorARetryPostsOnceAndSends)
{
    addBankAccount("12345678", "12-34-56");
    // Only the first POST fails. The retry reaches the back-end normally.
    backend().failRoute("POST", "/api/freelancers/:freelancer/business/:business/invoices", 500, 1);
    open();
    fillIn();
    send("Oops");
    driver.wait(1.0);
    // Clearing the request log here means posts() counts only the retry and the direct call below.
    backend().clearRequests();

    send("Sent");
    // This calls the screen's send directly, with the form's own invoice, straight after the Sent
    // overlay appears.
    screen->sendInvoice(form->invoice());

    EXPECT_EQ(posts(), 1u) << "a second send while one runs is ignored";
    EXPECT_EQ(invoicesHeld(), 1u);
}

TEST_F(CreateInvoiceSendTest, TheBankQuestionComesOncePerUserAndYesOpensTheMenuWithoutSending)
{
    // The app's resources supply the dialog's bank icon, which the screen dump names below.
    useAppResources();
    open();
    fillIn();
    tap("Send");

    EXPECT_THAT(driver.screen(), testing::HasSubstr("Let's get paid!"));
    EXPECT_THAT(driver.screen(), testing::HasSubstr("image \"DialogBankIcon\""));
    // The shown-dialog flag is already set while the question is still open. This is why the later
    // Send goes through without asking again.
    EXPECT_TRUE(UserStore::sharedStore().fetchActiveUser()->hasShownBankAccountDetailsDialog())
        << "stored before the answer";
    tap("Yes, add info");
    EXPECT_TRUE(form->menuView());
    // Answering yes opens the menu to add details, and nothing is posted.
    EXPECT_EQ(posts(), 0u);

    form->menuView()->closePressed();
    driver.wait(0.5);
    send("Sent");
    EXPECT_THAT(driver.screen(), testing::Not(testing::HasSubstr("Let's get paid!")));
    EXPECT_EQ(posts(), 1u);
}

TEST_F(CreateInvoiceSendTest, WithoutAnActiveUserTheQuestionIsAskedAndNothingIsStored)
{
    auto& store = UserStore::sharedStore();
    // The active user is marked inactive and the store updated, so fetchActiveUser finds none. The
    // question still comes, but the shown-dialog flag has no user to be stored on.
    store.fetchActiveUser()->setIsActiveUser(false);
    store.updateStore();
    open();
    fillIn();
    tap("Send");

    EXPECT_THAT(driver.screen(), testing::HasSubstr("Let's get paid!"));
    tap("No, send now");
    ASSERT_TRUE(waitUntil([&] { return showing("Sent"); }));
    EXPECT_FALSE(store.fetchActiveUser().has_value());
}

}
}
