#include "Zorvik/Views/FolderView/FolderViewObjc.h"
#include "Zorvik/Views/FoldersView/FoldersView.h"
#include "Zorvik/Views/SendInvoiceResultView/SendInvoiceResultView.h"
#include "Zorvik/tests/CreateInvoiceFixture.h"
#include "ZorvikAPI/models/Contact.h"
#include "ZorvikAPI/models/Invoice.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "testing/backend/Backend.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zorvik::test {
namespace {

constexpr const char* kInvoices = "/api/freelancers/:freelancer/business/:business/invoices";

/// A filled-in form sent on a road where the answer may be lost, with what the back-end received and the
/// To-Do folder read afterwards.
class CreateInvoiceLostAnswerTest : public CreateInvoiceTest {
protected:
    void SetUp() override
    {
        CreateInvoiceTest::SetUp();
        if (HasFatalFailure())
            return;
        addBankAccount("12345678", "12-34-56");
        setRequestTimeout(1);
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

    std::size_t reads()
    {
        std::size_t count = 0;
        for (const auto& request : backend().requests())
            if (request.method == "GET" && request.path.ends_with("/invoices"))
                ++count;
        return count;
    }

    /// The references the To-Do folder lists, top first.
    std::vector<std::string> todo() const
    {
        std::vector<std::string> shown;
        for (const auto& invoice : *folders->foldersView()->sentView()->invoices())
            shown.push_back(api::Invoice(invoice.dictionary()).reference());
        return shown;
    }

    /// The reference a new form proposes.
    std::string nextReference()
    {
        open();
        return form->referenceLabel()->text().value_or("");
    }

    /// An invoice with `reference` that another phone sent: the back-end holds it, this phone's list not.
    void sentElsewhere(const std::string& reference)
    {
        auto earlier = api::Invoice::invoiceWithDescription(
            "Earlier", reference, 500, 500, 30, api::Contact::withEmail(kEmail, business()), std::nullopt);
        ::testing::OutcomeLog log;
        business().sendInvoice(earlier, log.typed<api::Invoice>(), log.note("exists"), log.failure());
        ASSERT_TRUE(::testing::settle(log));
        business().invoices()->removeAt(0);
    }
};

/// A road on which the server makes the invoice but the phone does not hear so, and the taps it takes.
struct LostAnswer {
    const char* name;
    std::function<void(::testing::Backend&)> hook;
    std::size_t taps;
};

class CreateInvoiceLostAnswerRoadTest : public CreateInvoiceLostAnswerTest,
                                        public ::testing::WithParamInterface<LostAnswer> { };

TEST_P(CreateInvoiceLostAnswerRoadTest, AnInvoiceTheServerMadeIsSentOnce)
{
    const auto& road = GetParam();
    road.hook(backend());
    open();
    fillIn();
    backend().clearRequests();

    if (road.taps == 2) {
        send("Oops");
        driver.wait(1.0);
        EXPECT_EQ(form->referenceLabel()->text(), "001") << "nothing says it is taken";
    }
    send("Sent");
    if (HasFatalFailure())
        return;
    driver.wait(1.0);
    driver.wait(0.5);

    EXPECT_EQ(navigation->topViewController(), folders);
    EXPECT_EQ(todo(), std::vector<std::string> { "001" });
    EXPECT_EQ(posts(), road.taps) << "one per tap";
    EXPECT_EQ(reads(), road.taps) << "one check per failed send";
    EXPECT_EQ(backend().invoices()->size(), 1u);
    EXPECT_EQ(nextReference(), "002");
}

INSTANTIATE_TEST_SUITE_P(Roads, CreateInvoiceLostAnswerRoadTest,
    ::testing::Values(LostAnswer { "AnswerDropped", [](auto& b) { b.dropAnswer("POST", kInvoices, 1); }, 1 },
        LostAnswer { "AnswerAfterTheTimeOut", [](auto& b) { b.delayRoute("POST", kInvoices, 3, 1); }, 1 },
        // The first tap cannot tell (its check fails too); the second is refused as a copy of the first.
        LostAnswer { "AnswerAndCheckDropped",
            [](auto& b) {
                b.dropAnswer("POST", kInvoices, 1);
                b.failRoute("GET", kInvoices, 500, 1);
            },
            2 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CreateInvoiceLostAnswerTest, AReferenceAnotherInvoiceHoldsGivesWayToTheNextFreeOneBeforeTheRetry)
{
    sentElsewhere("001");
    open();
    ASSERT_EQ(form->referenceLabel()->text(), "001") << "this phone does not know of it yet";
    fillIn();
    backend().clearRequests();

    send("Oops");
    if (HasFatalFailure())
        return;
    EXPECT_EQ(form->referenceLabel()->text(), "002");
    driver.wait(1.0);
    EXPECT_EQ(form->descriptionTextField()->text(), "Website design");
    EXPECT_TRUE(form->sendButton()->isEnabled());
    EXPECT_EQ(reads(), 1u);

    send("Sent");
    if (HasFatalFailure())
        return;
    driver.wait(1.5);
    EXPECT_EQ(posts(), 2u);
    EXPECT_EQ(todo(), (std::vector<std::string> { "002", "001" }));
    EXPECT_EQ(nextReference(), "003");
}

TEST_F(CreateInvoiceLostAnswerTest, ASendTheServerNeverSawFailsAndKeepsItsReference)
{
    backend().dropRoute("POST", kInvoices, 1);
    open();
    fillIn();
    backend().clearRequests();

    send("Oops");
    driver.wait(1.0);
    EXPECT_EQ(form->referenceLabel()->text(), "001");
    EXPECT_EQ(reads(), 1u);
    EXPECT_TRUE(backend().invoices()->empty());

    send("Sent");
    EXPECT_EQ(posts(), 2u);
    EXPECT_EQ(backend().invoices()->size(), 1u);
}

}
}
