/*
 * Runs sign-up as a chain of asynchronous server calls, each passing its callbacks through
 * `whileShown` so they reach the screen only while it lives and sign the session out otherwise. A
 * confirm checks the configuration, then makes or reuses the account and logs in; the business,
 * VAT registration, bank account and invoices follow, each step calling the next from its success
 * callback. Four endings (finish, refused, fail, accountTaken) clear m_running. The m_*Made flags
 * are set as each record is confirmed, and a later confirm reads those records instead of posting
 * them again.
 */
#include "Zorvik/ViewControllers/CompanySummaryViewControllers/SignupWithCompanyViewController.h"

#include "Zorvik/DeviceStorage/SignedInUser.h"
#include "Zorvik/Models/OstrelSingleton.h"
#include "Zorvik/Models/Version.h"
#include "Zorvik/ViewControllers/SearchCompaniesViewControllers/RegisterCompanyViewController.h"
#include "Zorvik/ViewControllers/WebViewController/WebViewController.h"
#include "Zorvik/ViewControllers/WelcomeViewController.h"
#include "Zorvik/Views/CompanySummaryView/CompanySummaryView.h"
#include "ZorvikAPI/models/BankAccount.h"
#include "ZorvikAPI/models/Business.h"
#include "ZorvikAPI/models/Freelancer.h"
#include "ZorvikAPI/models/VATRegistration.h"
#include "ZorvikAPI/repositories/Repositories.h"
#include "ZorvikAPI/repositories/Repository.h"
#include "platform/foundation/Dictionary.h"
#include "platform/outside/APIConfiguration.h"
#include "platform/outside/Configuration.h"
#include "platform/ui/NavigationController.h"

namespace zorvik {

using api::BankAccount;
using api::Business;
using api::Freelancer;
using api::VATRegistration;
using platform::foundation::Dictionary;
using platform::foundation::DictionaryRef;
using platform::http::HttpError;

SignupWithCompanyViewController::SignupWithCompanyViewController(
    DictionaryRef credentials, DictionaryRef business)
    : m_credentials(std::move(credentials))
    , m_business(std::move(business))
{
}

void SignupWithCompanyViewController::loadView()
{
    auto view = CompanySummaryView::make(m_business);
    // The view holds this screen only through a weak pointer, as a ContentViewController.
    view->setController(std::weak_ptr<ContentViewController>(
        std::static_pointer_cast<ContentViewController>(shared_from_this())));
    setView(view);
    showViewWithoutLogo();
}

void SignupWithCompanyViewController::viewDidLoad()
{
    ContentViewController::viewDidLoad();
    setNeedsStatusBarAppearanceUpdate();
}

platform::ui::StatusBarStyle SignupWithCompanyViewController::preferredStatusBarStyle() const
{
    return platform::ui::StatusBarStyle::LightContent;
}

std::shared_ptr<CompanySummaryViewProtocol> SignupWithCompanyViewController::summaryView() const
{
    return std::dynamic_pointer_cast<CompanySummaryViewProtocol>(viewIfLoaded());
}

// A missing or non-string "email" gives an empty string; password() below does the same for
// "password".
std::string SignupWithCompanyViewController::email() const
{
    auto value = m_credentials->get("email");
    auto text = value.string();
    return text ? *text : std::string();
}

std::string SignupWithCompanyViewController::password() const
{
    auto value = m_credentials->get("password");
    auto text = value.string();
    return text ? *text : std::string();
}

// Runs `step` on this screen while it lives; a chain whose screen has gone stops, closing any session it
// had opened.
template<class Function> auto SignupWithCompanyViewController::whileShown(Function step)
{
    // Callbacks hold the screen weakly, so a pending request does not keep a closed screen alive.
    auto weak = std::weak_ptr<SignupWithCompanyViewController>(
        std::static_pointer_cast<SignupWithCompanyViewController>(shared_from_this()));
    // The wrapper takes any arguments, so one form fits success callbacks with a value, the
    // no-argument second callbacks and the error callbacks; each value is passed on after the
    // screen.
    return [weak, step](const auto&... values) {
        auto self = weak.lock();
        if (!self) {
            // No screen is left to carry the chain on, so a session opened along the way is
            // closed.
            Freelancer::logOut();
            return;
        }
        step(*self, values...);
    };
}

void SignupWithCompanyViewController::companyConfirmed(const DictionaryRef&)
{
    // A second confirm while a chain runs does nothing; only the four ending methods clear
    // m_running.
    if (m_running)
        return;
    m_running = true;
    summaryView()->showLoadingView();
    OstrelSingleton::apiConfig()->fetchConfiguration(
        whileShown([](SignupWithCompanyViewController& screen,
                       const platform::outside::Configuration& configuration) {
            // An app version the configuration refuses leads to its redirect page instead of the
            // account.
            if (configuration.isOk(Version::appShortVersion()))
                screen.createAccount();
            else
                screen.refused(configuration.redirectUrl());
        }),
        whileShown([](SignupWithCompanyViewController& screen, const HttpError&) { screen.fail(); }));
}

void SignupWithCompanyViewController::createAccount()
{
    auto& repositories = api::Repositories::sharedInstance();
    // The account exists from an earlier attempt: log in by e-mail with the typed PIN and go on
    // from the first record not made.
    if (m_accountMade) {
        logIn(Freelancer::withEmail(
                  email(), repositories.freelancersRepository(), repositories.authenticationMechanism()),
            [](SignupWithCompanyViewController& screen, const Freelancer& freelancer) {
                screen.resume(freelancer);
            });
        return;
    }
    // The second callback, with no value, is taken to mean the address already has an account.
    repositories.freelancersRepository()->create(m_credentials,
        whileShown([](SignupWithCompanyViewController& screen, const platform::foundation::Value& created) {
            auto record = created.dictionary();
            // An answer that is not a dictionary cannot become a Freelancer, so it counts as a
            // failure.
            if (!record) {
                screen.fail();
                return;
            }
            // Set before log-in, so a failed log-in followed by a retry does not post the account
            // again.
            screen.m_accountMade = true;
            Freelancer freelancer(record);
            freelancer.setAuthentication(api::Repositories::sharedInstance().authenticationMechanism());
            screen.logIn(
                freelancer, [](SignupWithCompanyViewController& screen, const Freelancer& freelancer) {
                    screen.createBusiness(freelancer);
                });
        }),
        whileShown([](SignupWithCompanyViewController& screen) { screen.existingAccount(); }),
        whileShown([](SignupWithCompanyViewController& screen, const HttpError&) { screen.fail(); }));
}

void SignupWithCompanyViewController::logIn(const Freelancer& freelancer, FreelancerStep next)
{
    // `next` gets the freelancer captured here, not the log-in's answer; the no-argument callback
    // and an error both fail.
    freelancer.loginWithPassword(password(),
        whileShown([freelancer, next](SignupWithCompanyViewController& screen, const DictionaryRef&) {
            next(screen, freelancer);
        }),
        whileShown([](SignupWithCompanyViewController& screen) { screen.fail(); }),
        whileShown([](SignupWithCompanyViewController& screen, const HttpError&) { screen.fail(); }));
}

// The address has an account: the typed PIN tells whether it is this person's unfinished sign-up.
void SignupWithCompanyViewController::existingAccount()
{
    auto& repositories = api::Repositories::sharedInstance();
    // The typed PIN decides: log-in succeeds and no business exists means an unfinished sign-up; a
    // business already there, or a refused log-in, means someone else's account.
    auto freelancer = Freelancer::withEmail(
        email(), repositories.freelancersRepository(), repositories.authenticationMechanism());
    freelancer.loginWithPassword(password(),
        whileShown([freelancer](SignupWithCompanyViewController& screen, const DictionaryRef&) {
            // Inside this callback only `screen` is at hand, so the nested callbacks are wrapped
            // through it.
            freelancer.business(screen.whileShown([](SignupWithCompanyViewController& screen,
                                                      const Business&) { screen.accountTaken(); }),
                screen.whileShown([freelancer](SignupWithCompanyViewController& screen) {
                    screen.m_accountMade = true;
                    screen.createBusiness(freelancer);
                }),
                screen.whileShown(
                    [](SignupWithCompanyViewController& screen, const HttpError&) { screen.fail(); }));
        }),
        whileShown([](SignupWithCompanyViewController& screen) { screen.accountTaken(); }),
        whileShown([](SignupWithCompanyViewController& screen, const HttpError&) { screen.fail(); }));
}

void SignupWithCompanyViewController::resume(const Freelancer& freelancer)
{
    // A business already on the server is read rather than posted twice.
    if (m_businessMade)
        readBusiness(freelancer);
    else
        createBusiness(freelancer);
}

void SignupWithCompanyViewController::createBusiness(const Freelancer& freelancer)
{
    // The no-argument callback means the server already has a business, which is then read and
    // used.
    freelancer.createBusiness(Business(m_business),
        whileShown([freelancer](SignupWithCompanyViewController& screen, const Business& business) {
            screen.m_businessMade = true;
            screen.vatRegistration(freelancer, business);
        }),
        whileShown(
            [freelancer](SignupWithCompanyViewController& screen) { screen.readBusiness(freelancer); }),
        whileShown([](SignupWithCompanyViewController& screen, const HttpError&) { screen.fail(); }));
}

void SignupWithCompanyViewController::readBusiness(const Freelancer& freelancer)
{
    freelancer.business(
        whileShown([freelancer](SignupWithCompanyViewController& screen, const Business& business) {
            screen.m_businessMade = true;
            screen.vatRegistration(freelancer, business);
        }),
        whileShown([](SignupWithCompanyViewController& screen) { screen.fail(); }),
        whileShown([](SignupWithCompanyViewController& screen, const HttpError&) { screen.fail(); }));
}

void SignupWithCompanyViewController::vatRegistration(const Freelancer& freelancer, const Business& business)
{
    // Success marks the registration made and moves on to the bank account.
    auto next
        = whileShown([freelancer, business](SignupWithCompanyViewController& screen, const VATRegistration&) {
              screen.m_vatRegistrationMade = true;
              screen.bankAccount(freelancer, business);
          });
    auto failed = whileShown([](SignupWithCompanyViewController& screen) { screen.fail(); });
    // HttpError callbacks are adapted to the same failure, which is already wrapped by
    // `whileShown`.
    auto error = [failed](const HttpError&) { failed(); };
    // Reading the existing registration serves both a retry and create's second callback, which
    // reports one already there.
    auto read = [business, next, failed, error] { business.vatRegistration(next, failed, error); };
    if (m_vatRegistrationMade)
        read();
    else
        business.createVATRegistration(VATRegistration(Dictionary::make()), next, read, error);
}

void SignupWithCompanyViewController::bankAccount(const Freelancer& freelancer, const Business& business)
{
    auto next
        = whileShown([freelancer, business](SignupWithCompanyViewController& screen, const BankAccount&) {
              screen.m_bankAccountMade = true;
              screen.invoices(freelancer, business);
          });
    auto failed = whileShown([](SignupWithCompanyViewController& screen) { screen.fail(); });
    auto error = [failed](const HttpError&) { failed(); };
    auto read = [business, next, failed, error] { business.bankAccount(next, failed, error); };
    if (m_bankAccountMade)
        read();
    else
        business.createBankAccount(BankAccount(Dictionary::make()), next, read, error);
}

void SignupWithCompanyViewController::invoices(const Freelancer& freelancer, const Business& business)
{
    auto failed = whileShown([](SignupWithCompanyViewController& screen) { screen.fail(); });
    // The invoice list is fetched but not used; any answer that arrives finishes the sign-up.
    business.invoices(whileShown([freelancer](SignupWithCompanyViewController& screen,
                                     const platform::foundation::ArrayRef&) { screen.finish(freelancer); }),
        failed, [failed](const HttpError&) { failed(); });
}

void SignupWithCompanyViewController::finish(const Freelancer& freelancer)
{
    // Steps run in this order: the chain is marked done, the loading view hidden, the user saved,
    // the PIN forgotten, then the welcome screen pushed without animation.
    m_running = false;
    summaryView()->hideLoadingView();
    saveFreelancer(freelancer);
    forgetPin();
    if (auto navigation = navigationController())
        navigation->pushViewController(std::make_shared<WelcomeViewController>(), false);
}

// The session holds its token now: the PIN is needed no more, here or on the company search beneath, which
// stay on the stack for the whole session.
void SignupWithCompanyViewController::forgetPin()
{
    // Only the PIN leaves the credentials; the e-mail stays for email(), while password() now
    // returns an empty string.
    m_credentials->remove("password");
    auto navigation = navigationController();
    if (!navigation)
        return;
    // Each company search screen on the stack forgets its own copy of the PIN.
    for (const auto& screen : navigation->viewControllers()) {
        if (auto search = std::dynamic_pointer_cast<RegisterCompanyViewController>(screen))
            search->forgetPin();
    }
}

void SignupWithCompanyViewController::refused(const std::string& redirectUrl)
{
    m_running = false;
    summaryView()->hideLoadingView();
    if (auto navigation = navigationController())
        navigation->pushViewController(std::make_shared<WebViewController>(redirectUrl), false);
}

void SignupWithCompanyViewController::fail()
{
    m_running = false;
    // Signing out first means a retry starts from a fresh log-in; the message's event 0 leaves the
    // screen as it is.
    Freelancer::logOut();
    summaryView()->hideLoadingView();
    summaryView()->showInfoMessage(kProblemText, "OK", 0);
}

void SignupWithCompanyViewController::accountTaken()
{
    m_running = false;
    Freelancer::logOut();
    summaryView()->hideLoadingView();
    // Event 1 makes infoViewDismissed pop back to the root screen.
    summaryView()->showInfoMessage(kAccountExistsText, "Start again", 1);
}

void SignupWithCompanyViewController::navigateBack()
{
    if (auto navigation = navigationController())
        navigation->popViewController(true);
}

void SignupWithCompanyViewController::infoViewDismissed(int event)
{
    if (event != 1)
        return;
    if (auto navigation = navigationController())
        navigation->popToRootViewController(true);
}

void SignupWithCompanyViewController::saveFreelancer(const Freelancer& freelancer)
{
    // The e-mail the server returned wins; without one, the typed address is saved.
    SignedInUser::save(freelancer.email().value_or(email()));
}

}
