/*
 * Tests the last sign-up step, where tapping Confirm on a business summary runs a chain of
 * back-end calls: version check, account, log-in, business, VAT registration, bank account and
 * invoices. The fixture opens the screen over a plain root ViewController with credentials and a
 * business record, confirm() taps and waits until a message or another screen is on top, and
 * helpers read the back-end's records and requests, the device's stores and the session. startOver
 * resets sign-in, hooks, requests and stack but keeps the back-end's records, so one test can sign
 * up several people in turn, each under its own email. A failing step must end in a message,
 * signed out with nothing on the device, and a retry must not post a record the first attempt
 * already made.
 */
#include "Zorvik/ViewControllers/CompanySummaryViewControllers/ConfirmBusinessViewController.h"
#include "Zorvik/ViewControllers/CompanySummaryViewControllers/SignupWithCompanyViewController.h"

#include "Zorvik/DeviceStorage/FileStore.h"
#include "Zorvik/DeviceStorage/SignedInUser.h"
#include "Zorvik/DeviceStorage/UserStore.h"
#include "Zorvik/Views/CompanySummaryView/CompanySummaryView.h"
#include "Zorvik/Views/ConfirmBusinessView/ConfirmBusinessView.h"
#include "Zorvik/Views/OneButtonDialogView/OneButtonDialogView.h"
#include "Zorvik/tests/OnboardingFixture.h"
#include "ZorvikAPI/models/BankAccount.h"
#include "ZorvikAPI/models/Business.h"
#include "ZorvikAPI/models/Freelancer.h"
#include "ZorvikAPI/models/VATRegistration.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"
#include "platform/http/SessionManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zorvik::test {
namespace {

using platform::foundation::Dictionary;
using platform::foundation::DictionaryRef;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kSignupEmail = "ann@copperfinch.example";
constexpr const char* kSignupPin = "2468";
// Expected dialog() strings: the message and the button's text joined by " / ".
const std::string kProblem = "There was a problem during sign up. Please try again. / OK";
const std::string kTaken = "A user with that email address already exists. / Start again";

/// A new user at the end of the sign-up road: the start screen stand-in at the root, the summary of the
/// register's "Copperfinch Ltd" on top, nothing on the back-end yet.
class SignupWithCompanyTest : public OnboardingTest {
protected:
    void SetUp() override
    {
        OnboardingTest::SetUp();
        show(std::make_shared<platform::ui::ViewController>());
        // open() passes this dictionary to the screen, so a change made to it before open, as the
        // wrong-PIN case makes, reaches that screen.
        credentials = Dictionary::make({ { "email", kSignupEmail }, { "password", kSignupPin } });
    }

    /// The same phone and back-end for another person: `email`, signed out, a fresh stack, no hooks.
    void startOver(const std::string& email)
    {
        // Hooks and requests are cleared so faults and post counts from the previous person do not
        // reach the next; the stack is replaced without animation and settled before the next
        // open.
        api::Freelancer::logOut();
        SignedInUser::clear();
        backend().clearHooks();
        backend().clearRequests();
        navigation->setViewControllers({ std::make_shared<platform::ui::ViewController>() }, false);
        settle();
        credentials = Dictionary::make({ { "email", email }, { "password", kSignupPin } });
    }

    // Read from the credentials, so after startOver it is the new person's address, which
    // theBusiness and the device checks search for.
    std::string email() const { return credentials->get("email").stringValue(); }

    DictionaryRef registered() const
    {
        // A registered company with number 09876543 and an empty second address line, which the
        // summary must show as blank.
        return api::Business::withName(
            "Copperfinch Ltd", "09876543", "4 Mill Lane", "", "Bath", "Somerset", "BA1 4AB", "United Kingdom")
            .record();
    }

    // Screen must convert to SignupWithCompanyViewController to be stored in screen; view is null
    // unless the screen's view is a SignupBusinessView, and the helpers below dereference it.
    template<class Screen = SignupWithCompanyViewController> void open(DictionaryRef business)
    {
        screen = std::make_shared<Screen>(credentials, business);
        show(screen);
        view = std::dynamic_pointer_cast<SignupBusinessView>(screen->view());
    }

    /// Taps "Confirm" and waits for the chain's end: a message, or another screen on top.
    void confirm()
    {
        // The version check, first in the chain, is held at the back-end until the screen has been looked
        // at: over loopback a quick failure further on could otherwise end the chain while the tap is still
        // being settled.
        ::testing::Gate versionCheck;
        backend().holdRoute("GET", "/", versionCheck);
        driver.tap("Confirm");
        // Checked while the version check is still held, so the chain cannot have finished before
        // the busy state is looked at.
        EXPECT_TRUE(busy()) << "busy while the chain runs";
        versionCheck.open();
        // A failed chain leaves this screen on top with a message; success pushes the welcome
        // screen and a refused version the update page, both of which change the top.
        EXPECT_TRUE(
            waitUntil([this] { return dialog() != "" || navigation->topViewController() != screen; }));
    }

    // Busy needs both the button hidden and touches off; either alone does not count.
    bool busy() const { return view->button()->isHidden() && !view->isUserInteractionEnabled(); }

    /// The message on screen as "message / button", or "".
    std::string dialog() const
    {
        // The message counts only while attached; a missing message or button text becomes an
        // empty part, giving for example " / OK".
        auto shown = view->infoView();
        if (!shown || !shown->superview())
            return "";
        return shown->message().value_or("") + " / " + shown->buttonText().value_or("");
    }

    // Counts POSTs recorded since the last clearRequests whose path ends in suffix:
    // "/api/freelancers" matches the account post but not "/api/freelancers/login", and
    // "/business" matches the business post but not the VAT one below it.
    std::size_t posts(const std::string& suffix)
    {
        std::size_t count = 0;
        for (const auto& request : backend().requests()) {
            if (request.method == "POST" && request.path.size() >= suffix.size()
                && request.path.compare(request.path.size() - suffix.size(), suffix.size(), suffix) == 0)
                ++count;
        }
        return count;
    }

    /// The back-end's one business of this person, or null; a second account or business fails the test.
    DictionaryRef theBusiness()
    {
        // Every account with this email is collected; with none, found stays null, and with more
        // than one the EXPECT fails and only the first id is used.
        std::vector<std::int64_t> ids;
        auto freelancers = backend().freelancers();
        for (const auto& freelancer : *freelancers) {
            if (freelancer.dictionary()->get("email").stringValue() == email())
                ids.push_back(freelancer.dictionary()->get("id").integerValue());
        }
        EXPECT_EQ(ids.size(), 1u) << "one account";
        DictionaryRef found;
        auto businesses = backend().businesses();
        for (const auto& business : *businesses) {
            auto record = business.dictionary();
            if (!ids.empty() && record->get("freelancerId").integerValue() == ids.front()) {
                // A second business of the same account fails the test; the last one seen is
                // returned.
                EXPECT_FALSE(found) << "one business";
                found = record;
            }
        }
        return found;
    }

    /// One account with one business holding one VAT registration and one bank account.
    void expectOneOfEach()
    {
        auto business = theBusiness();
        // The ASSERT returns from this helper only; the calling test goes on.
        ASSERT_TRUE(business);
        EXPECT_TRUE(business->get("vat-registration").dictionary());
        EXPECT_TRUE(business->get("bank-account").dictionary());
    }

    void expectSignedUp()
    {
        // Exactly three screens: the root, the confirm screen kept below, and the welcome screen
        // pushed over it.
        EXPECT_EQ(stack(),
            (std::vector<std::string> { "ViewController", screen->className(), "WelcomeViewController" }));
        EXPECT_EQ(FileStore {}.readFromFile("user"), email());
        EXPECT_TRUE(UserStore::sharedStore().fetchActiveUser());
        auto freelancer = api::Freelancer::loggedInFreelancer();
        ASSERT_TRUE(freelancer);
        ASSERT_TRUE(freelancer->business());
        EXPECT_TRUE(freelancer->business()->vatRegistration());
        EXPECT_TRUE(freelancer->business()->bankAccount());
        // Invoices are fetched last in the chain, so their presence shows the whole chain ran.
        EXPECT_TRUE(freelancer->business()->invoices());
    }

    void expectNothingOnTheDevice()
    {
        // No saved user, the email nowhere in device storage, an empty session token and no
        // logged-in freelancer.
        EXPECT_EQ(FileStore {}.readFromFile("user"), std::nullopt);
        EXPECT_THAT(everythingOnTheDevice(), Not(HasSubstr(email())));
        EXPECT_EQ(token(), "") << "the session is signed out";
        EXPECT_FALSE(api::Freelancer::loggedInFreelancer());
    }

    DictionaryRef credentials;
    std::shared_ptr<SignupWithCompanyViewController> screen;
    std::shared_ptr<SignupBusinessView> view;
};

TEST_F(SignupWithCompanyTest, ConfirmingSignsUpAndWelcomesTheUser)
{
    open(registered());
    auto text = driver.screen();
    for (const char* shown :
        { "\"Copperfinch Ltd\"", "\"4 Mill Lane\"", "\"Somerset\"", "\"BA1 4AB\"", "\"09876543\"" })
        EXPECT_THAT(text, HasSubstr(shown));
    EXPECT_EQ(std::dynamic_pointer_cast<CompanySummaryView>(view)->addressLn2()->text().value_or(""), "")
        << "no second address line";
    confirm();
    expectSignedUp();
    expectOneOfEach();
    EXPECT_EQ(theBusiness()->get("registration_number").stringValue(), "09876543");
}

TEST_F(SignupWithCompanyTest, AFailingStepSaysSoSignsOutAndARetryGoesOnWithoutPostingARecordTwice)
{
    const std::string business = "/api/freelancers/:f/business";
    const std::string vat = business + "/:b/vat-registration";
    const std::string bank = business + "/:b/bank-account";
    struct Case {
        const char* name;
        std::function<void(::testing::Backend&)> fault;
        // How many of account, business, VAT registration and bank account the first attempt made.
        std::size_t made;
    };
    // Each fault hits one step, and made counts the steps before it; the version check (500 on GET
    // "/") and a refused account make 0, an invoices 404 makes all 4, and a dropped business post
    // counts as 1, as the refused business does.
    const std::vector<Case> cases {
        { "configuration", [](auto& b) { b.answerRoute("GET", "/", ::testing::ServerResponse::empty(500)); },
            0 },
        { "account refused", [](auto& b) { b.failRoute("POST", "/api/freelancers", 500); }, 0 },
        { "log-in 401", [](auto& b) { b.failRoute("POST", "/api/freelancers/login", 401); }, 1 },
        { "log-in 500", [](auto& b) { b.failRoute("POST", "/api/freelancers/login", 500); }, 1 },
        { "business 500", [&](auto& b) { b.failRoute("POST", business, 500); }, 1 },
        { "business 422", [&](auto& b) { b.failRoute("POST", business, 422); }, 1 },
        { "VAT 500", [&](auto& b) { b.failRoute("POST", vat, 500); }, 2 },
        { "VAT 422", [&](auto& b) { b.failRoute("POST", vat, 422); }, 2 },
        { "bank 500", [&](auto& b) { b.failRoute("POST", bank, 500); }, 3 },
        { "bank 422", [&](auto& b) { b.failRoute("POST", bank, 422); }, 3 },
        { "invoices 404", [&](auto& b) { b.failRoute("GET", business + "/:b/invoices", 404); }, 4 },
        { "business dropped", [&](auto& b) { b.dropRoute("POST", business); }, 1 },
    };
    int person = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startOver("person" + std::to_string(++person) + "@copperfinch.example");
        open(registered());
        // The fault is added after open and before confirm, so it acts on the first attempt only;
        // clearHooks below removes it before the retry.
        c.fault(backend());
        confirm();
        EXPECT_EQ(dialog(), kProblem);
        EXPECT_FALSE(busy());
        EXPECT_EQ(
            stack(), (std::vector<std::string> { "ViewController", "SignupWithCompanyViewController" }));
        expectNothingOnTheDevice();

        driver.tap("OK");
        settle();
        EXPECT_EQ(dialog(), "");
        backend().clearHooks();
        // Requests are cleared so posts() counts only the retry's calls.
        backend().clearRequests();
        confirm();
        expectSignedUp();
        expectOneOfEach();
        const char* routes[] = { "/api/freelancers", "/business", "/vat-registration", "/bank-account" };
        // Steps the first attempt made must not be posted again and the rest exactly once; for
        // "VAT 500", with made 2, the account and business posts count 0 and the VAT and bank
        // posts 1 each.
        for (std::size_t i = 0; i < std::size(routes); ++i)
            EXPECT_EQ(posts(routes[i]), i < c.made ? 0u : 1u) << routes[i] << " posted again";
    }
}

TEST_F(SignupWithCompanyTest, AnAnswerThatNeverComesEndsInTheMessage)
{
    open(registered());
    // With a 0.3-second timeout the business post, held by a gate that is never opened, times out
    // and must end the chain in the problem message.
    manager()->setTimeout(0.3);
    ::testing::Gate never;
    backend().holdRoute("POST", "/api/freelancers/:f/business", never);
    confirm();
    EXPECT_EQ(dialog(), kProblem);
    expectNothingOnTheDevice();
}

TEST_F(SignupWithCompanyTest, AnExistingAccountGoesOnOnlyWhenItIsThisPersonsUnfinishedSignUp)
{
    // The account alone, as a sign-up that stopped after it leaves it.
    ASSERT_EQ(createAccount(kSignupEmail, kSignupPin), "ok");
    // An existing account with the same email and PIN but no business lets the sign-up go on and
    // make the business.
    open(registered());
    confirm();
    expectSignedUp();
    EXPECT_TRUE(theBusiness());

    struct Case {
        const char* name;
        const char* pin;
    };
    for (const Case& c : { Case { "with a business", kSignupPin }, Case { "wrong PIN", "1111" } }) {
        SCOPED_TRACE(c.name);
        std::string address = std::string(c.pin) + "@plumbing.example";
        startOver(address);
        backend().state().addAccount(address, kSignupPin, Dictionary::make({ { "name", "Ann's Plumbing" } }));
        // The back-end account uses kSignupPin; in the wrong-PIN case the screen sends 1111
        // instead.
        credentials->set("password", c.pin);
        open(registered());
        confirm();
        EXPECT_EQ(dialog(), kTaken);
        expectNothingOnTheDevice();
        driver.tap("Start again");
        settle();
        EXPECT_EQ(stack(), std::vector<std::string> { "ViewController" });
    }
}

TEST_F(SignupWithCompanyTest, WhileBusyNoTouchGetsThroughAndBackPopsWhenIdle)
{
    open(registered());
    ::testing::Gate account;
    backend().holdRoute("POST", "/api/freelancers", account);
    driver.tap("Confirm");
    EXPECT_TRUE(busy());
    // While busy the driver refuses the second tap, so back is pressed on the view directly; the
    // stack must not change until the held account call is let through.
    EXPECT_THROW(driver.tap("Confirm"), platform::ui::ScreenDriverError);
    view->negativePressed();
    settle();
    EXPECT_EQ(stack(), (std::vector<std::string> { "ViewController", "SignupWithCompanyViewController" }));
    account.open();
    EXPECT_TRUE(waitUntil([this] { return navigation->topViewController() != screen; }));
    expectSignedUp();
}

TEST_F(SignupWithCompanyTest, AnUnregisteredBusinessIsConfirmedAsTypedAndBackLeaves)
{
    // A business known only by its typed name; the back-end record gets no registration number.
    open<ConfirmBusinessViewController>(api::Business::withName("Ann's Plumbing").record());
    EXPECT_THAT(driver.screen(), HasSubstr("\"Ann's Plumbing\""));
    confirm();
    expectSignedUp();
    auto business = theBusiness();
    EXPECT_EQ(business->get("name").stringValue(), "Ann's Plumbing");
    EXPECT_TRUE(business->get("registration_number").isNull());

    startOver("other@plumbing.example");
    open<ConfirmBusinessViewController>(api::Business::withName("Ann's Plumbing").record());
    // Once idle, back leaves the confirm screen and returns to the root.
    view->negativePressed();
    settle();
    EXPECT_EQ(stack(), std::vector<std::string> { "ViewController" });
}

TEST_F(SignupWithCompanyTest, ARefusedVersionShowsTheUpdatePageAndMakesNoAccount)
{
    // The back-end accepts only the version "0", so the version check refuses the app's version
    // before any account is made.
    backend().setAcceptedVersions({ "0" });
    open(registered());
    confirm();
    EXPECT_EQ(stack(),
        (std::vector<std::string> {
            "ViewController", "SignupWithCompanyViewController", "WebViewController" }));
    EXPECT_EQ(backend().freelancers()->size(), 0u);
    EXPECT_FALSE(busy());
}

}
}
