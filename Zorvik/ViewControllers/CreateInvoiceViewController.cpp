/*
 * Runs the New Invoice screen by answering its form's delegate calls: it builds the form in
 * loadView(), opens the editors, pickers and previews the form asks for, and sends the finished
 * invoice. A send goes through sendInvoice(). When the back end reports any failure, confirmSend()
 * reads the business's invoice list, and the result ends in either sendSucceeded() or
 * sendFailed(). m_sending is set for the whole of that path, so only one send runs at a time.
 * Every asynchronous callback holds the screen weakly and does nothing once the screen has gone.
 */
#include "Zorvik/ViewControllers/CreateInvoiceViewController.h"

#include "Zorvik/Events/AnalyticsEvents.h"
#include "Zorvik/ViewControllers/FoldersViewController/FoldersViewControllerObjc.h"
#include "Zorvik/ViewControllers/InvoicePreviewViewController/InvoicePreviewViewController.h"
#include "Zorvik/ViewControllers/InvoiceReferenceNumberViewController/InvoiceReferenceNumberViewController.h"
#include "Zorvik/ViewControllers/LineItemsViewController.h"
#include "Zorvik/ViewControllers/ProfileForms/BankAccountViewController.h"
#include "Zorvik/ViewControllers/ProfileForms/CompanyProfileViewController.h"
#include "Zorvik/ViewControllers/ProfileForms/VATRegistrationViewController.h"
#include "Zorvik/ViewControllers/SearchCompaniesViewControllers/SearchAddressBookContactViewController.h"
#include "Zorvik/ViewControllers/SearchCompaniesViewControllers/SelectInvoiceRecipientViewController.h"
#include "Zorvik/ViewControllers/Transitions/Animations/HorizontalViewControllerTransition.h"
#include "Zorvik/ViewControllers/Transitions/Animations/VerticalViewControllerTransition.h"
#include "Zorvik/Views/CreateInvoiceView/CreateInvoiceView.h"
#include "ZorvikAPI/models/Business.h"
#include "ZorvikAPI/models/Invoice.h"
#include "ZorvikAPI/models/Invoices.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/ContactsStore.h"
#include "platform/ui/NavigationController.h"

#include <typeinfo>

namespace zorvik {

using platform::foundation::ArrayRef;
using platform::foundation::DictionaryRef;

namespace {

// The screens that come up over the editor like sheets: exactly these classes, not their subclasses.
bool isEditorSheet(const std::shared_ptr<platform::ui::ViewController>& screen)
{
    // A null screen is never a sheet; the check must come first because the next line dereferences
    // it.
    if (!screen)
        return false;
    // typeid of the dereferenced object gives its dynamic type, so a subclass of either editor
    // does not match, unlike the folders screen's check, which uses dynamic casts.
    const auto& type = typeid(*screen);
    return type == typeid(LineItemsViewController) || type == typeid(InvoicePreviewViewController);
}

// The one exit question of the program, replaced each time it is asked.
std::shared_ptr<platform::ui::AlertController>& exitQuestion()
{
    // A function-local static: it is built on first use, and it keeps the last exit question alive
    // after navigateBack() returns.
    static std::shared_ptr<platform::ui::AlertController> question;
    return question;
}

}

CreateInvoiceViewController::CreateInvoiceViewController(api::Freelancer sender, DictionaryRef duplicate)
    : m_from(std::move(sender))
    , m_duplicate(std::move(duplicate))
{
}

std::shared_ptr<CreateInvoiceViewController> CreateInvoiceViewController::self()
{
    // shared_from_this() returns a pointer to the base class; the static cast holds because the
    // object is a CreateInvoiceViewController.
    return std::static_pointer_cast<CreateInvoiceViewController>(shared_from_this());
}

void CreateInvoiceViewController::loadView()
{
    // With a duplicate, the form starts as a copy of that invoice; otherwise it starts blank for
    // the sender.
    m_createInvoiceView
        = m_duplicate ? CreateInvoiceView::make(m_from, m_duplicate) : CreateInvoiceView::make(m_from);
    // The form is given weak pointers, so it does not keep its own controller alive.
    m_createInvoiceView->setController(std::weak_ptr<ContentViewController>(self()));
    m_createInvoiceView->setDelegate(std::weak_ptr<CreateInvoiceViewDelegate>(self()));
    setView(m_createInvoiceView);
}

void CreateInvoiceViewController::viewDidLoad()
{
    // The base class makes the logo store first; determineWhichLogoViewToShow() then works on the
    // form that loadView() set as the view.
    ContentViewController::viewDidLoad();
    setNeedsStatusBarAppearanceUpdate();
    determineWhichLogoViewToShow();
}

void CreateInvoiceViewController::viewWillAppear(bool animated)
{
    ContentViewController::viewWillAppear(animated);
    // A screen pushed over this one may have changed business, VAT or bank details, so the menu is
    // rebuilt each time the form comes back.
    m_createInvoiceView->updateMenu();
}

void CreateInvoiceViewController::viewWillDisappear(bool animated)
{
    ContentViewController::viewWillDisappear(animated);
    m_createInvoiceView->resignFirstResponder();
}

void CreateInvoiceViewController::logoAdded()
{
    ContentViewController::logoAdded();
    m_createInvoiceView->applyNavigationBarThemeForLogo();
}

std::shared_ptr<platform::ui::TransitionAnimator> CreateInvoiceViewController::pushAnimation(
    const std::shared_ptr<platform::ui::ViewController>& pushed)
{
    // Editor sheets rise over the form and every other screen slides in from the right. For
    // example, the preview rises, while the business details form slides in.
    if (isEditorSheet(pushed))
        return std::make_shared<VerticalViewControllerTransition>(
            VerticalViewControllerTransitionAction::RiseOver);
    return std::make_shared<HorizontalViewControllerTransition>(
        HorizontalViewControllerTransitionAction::SlideInFromRight);
}

std::shared_ptr<platform::ui::TransitionAnimator> CreateInvoiceViewController::popAnimation(
    const std::shared_ptr<platform::ui::ViewController>& popped)
{
    if (isEditorSheet(popped))
        return std::make_shared<VerticalViewControllerTransition>(
            VerticalViewControllerTransitionAction::DropAway);
    return std::make_shared<HorizontalViewControllerTransition>(
        HorizontalViewControllerTransitionAction::SlideInFromLeft);
}

void CreateInvoiceViewController::showNativeAddressBookContactAccessRequest()
{
    std::weak_ptr<CreateInvoiceViewController> weak = self();
    // The access answer may arrive off the main queue, so the result hops to the main queue before
    // touching the UI. A denial, and the error text, are dropped without a message.
    platform::ui::ContactsStore().requestAccess([weak](bool granted, const std::optional<std::string>&) {
        platform::foundation::mainQueue().async([weak, granted] {
            auto screen = weak.lock();
            // The screen may have been popped while the system asked; in that case nothing is
            // pushed.
            if (screen && granted)
                screen->goToContactSearchView();
        });
    });
}

void CreateInvoiceViewController::goToInvoiceReferenceNumberViewWithReferenceSystem(
    const api::SequentialReferenceComponentSystem& referenceSystem)
{
    auto editor = std::make_shared<InvoiceReferenceNumberViewController>(
        m_createInvoiceView->referenceNumber(), referenceSystem);
    editor->setDelegate(std::weak_ptr<InvoiceReferenceNumberDelegate>(self()));
    // OverCurrentContext keeps the form visible beneath the reference editor.
    editor->setModalPresentationStyle(platform::ui::ModalPresentationStyle::OverCurrentContext);
    presentViewController(editor, false);
}

void CreateInvoiceViewController::goToInvoicePreviewViewWithInvoice(const DictionaryRef& invoice)
{
    push(std::make_shared<InvoicePreviewViewController>(invoice));
}

void CreateInvoiceViewController::selectCompany()
{
    push(std::make_shared<SelectInvoiceRecipientViewController>(
        std::weak_ptr<SelectInvoiceRecipientSummaryControllerDelegate>(self()),
        m_createInvoiceView->recipient(), std::weak_ptr<platform::ui::ViewController>(self())));
}

void CreateInvoiceViewController::goToContactSearchView()
{
    auto picker
        = std::make_shared<SearchAddressBookContactViewController>(m_createInvoiceView->recipientEmail());
    picker->setDelegate(std::weak_ptr<AddressBookContactSearchViewDelegate>(self()));
    push(picker);
}

void CreateInvoiceViewController::showBusinessInfo()
{
    push(std::make_shared<CompanyProfileViewController>());
}

void CreateInvoiceViewController::showVATInfo()
{
    push(std::make_shared<VATRegistrationViewController>());
}

void CreateInvoiceViewController::showBankAccountInfo()
{
    push(std::make_shared<BankAccountViewController>());
}

void CreateInvoiceViewController::push(std::shared_ptr<platform::ui::ViewController> screen)
{
    // Without a navigation controller the screen is dropped and nothing is shown.
    if (auto navigation = navigationController())
        navigation->pushViewController(std::move(screen), true);
}

void CreateInvoiceViewController::navigateBack()
{
    auto navigation = navigationController();
    // An empty form has nothing to lose, so it leaves without asking.
    if (m_createInvoiceView->isEmpty()) {
        if (navigation)
            navigation->popViewController(true);
        return;
    }
    auto question = std::make_shared<platform::ui::AlertController>(
        std::string("Discard this invoice?"), std::nullopt, platform::ui::AlertControllerStyle::ActionSheet);
    question->addAction(
        std::make_shared<platform::ui::AlertAction>("No", platform::ui::AlertActionStyle::Cancel));
    std::weak_ptr<CreateInvoiceViewController> weak = self();
    question->addAction(std::make_shared<platform::ui::AlertAction>(
        "Yes", platform::ui::AlertActionStyle::Default, [weak](platform::ui::AlertAction&) {
            // The cancel event is posted even when the screen has already gone, because the user
            // did confirm.
            platform::foundation::NotificationCenter::defaultCenter().post(
                AnalyticsEvents::analyticsCancelledCreateInvoice);
            auto screen = weak.lock();
            if (auto stack = screen ? screen->navigationController() : nullptr)
                stack->popViewController(true);
        }));
    // Stores the question in exitQuestion(), replacing any earlier one, before presenting it.
    exitQuestion() = question;
    presentViewController(question, true);
}

void CreateInvoiceViewController::invoiceIsValid()
{
    m_createInvoiceView->enableSend();
}

void CreateInvoiceViewController::invoiceIsInvalid()
{
    m_createInvoiceView->disableSend();
}

void CreateInvoiceViewController::addLineItems()
{
    auto editor = std::make_shared<LineItemsViewController>();
    editor->setDelegate(std::weak_ptr<LineItemsViewControllerDelegate>(self()));
    // The editor covers the form: the keyboard must not go on typing into the field beneath it.
    m_createInvoiceView->resignFirstResponder();
    presentViewController(editor, false);
    // The editor receives the form's items after it has been presented.
    editor->setLineItems(m_createInvoiceView->lineItems());
    setNeedsStatusBarAppearanceUpdate();
}

void CreateInvoiceViewController::sendInvoice(const DictionaryRef& invoice)
{
    // A second tap while a send is running is ignored, so the same invoice is never posted twice
    // at once.
    if (m_sending)
        return;
    auto business = m_from.business();
    // When the freelancer has no business, nothing is sent and m_sending stays false, so the user
    // can try again.
    if (!business)
        return;
    m_sending = true;
    m_createInvoiceView->showLoadingView();
    m_createInvoiceView->setUserInteractionEnabled(false);
    std::weak_ptr<CreateInvoiceViewController> weak = self();
    // Both failure callbacks end here: the one with no argument, and the error callback through
    // the generic lambda, which ignores its error. Neither is taken as final until confirmSend()
    // has checked the server.
    auto inDoubt = [weak, invoice] {
        if (auto screen = weak.lock())
            screen->confirmSend(api::Invoice(invoice));
    };
    business->sendInvoice(
        api::Invoice(invoice),
        [weak](const api::Invoice&) {
            if (auto screen = weak.lock())
                screen->sendSucceeded();
        },
        inDoubt, [inDoubt](const auto&) { inDoubt(); });
}

// A failed send may still have made the invoice: the answer can be lost on its way back or come after the
// time-out, and a 422 may be about this very invoice, made by a send whose answer was lost. The server's
// invoice list, read once, settles it before the user is told anything; it then also numbers the form, so
// that a reference another invoice holds gives way to the next free one.
void CreateInvoiceViewController::confirmSend(const api::Invoice& invoice)
{
    auto business = m_from.business();
    // With no business left, the invoice list cannot be read, so the send counts as failed at
    // once.
    if (!business) {
        sendFailed();
        return;
    }
    std::weak_ptr<CreateInvoiceViewController> weak = self();
    auto failed = [weak] {
        if (auto screen = weak.lock())
            screen->sendFailed();
    };
    business->invoices(
        [weak, invoice](const ArrayRef& invoices) {
            auto screen = weak.lock();
            if (!screen)
                return;
            // The server already holds the invoice, so the earlier answer was lost and the send
            // counts as made.
            if (api::Invoices(invoices).sameInvoiceAs(invoice)) {
                screen->sendSucceeded();
                return;
            }
            // The form is renumbered before the failure is shown, so the next attempt does not
            // reuse a reference that another invoice holds.
            screen->m_createInvoiceView->renumber();
            screen->sendFailed();
        },
        failed, [failed](const auto&) { failed(); });
}

void CreateInvoiceViewController::sendSucceeded()
{
    std::weak_ptr<CreateInvoiceViewController> weak = self();
    // m_sending is never cleared on this path, so no further send can start from this form while
    // it waits to leave.
    m_createInvoiceView->showInvoiceSentView([weak] {
        platform::foundation::NotificationCenter::defaultCenter().post(AnalyticsEvents::analyticsSentInvoice);
        // The sent event is posted even if the screen has already gone.
        if (auto screen = weak.lock())
            screen->popBackToFoldersViewController();
    });
}

void CreateInvoiceViewController::sendFailed()
{
    m_createInvoiceView->hideLoadingView();
    std::weak_ptr<CreateInvoiceViewController> weak = self();
    m_createInvoiceView->showFailedView([weak] {
        auto screen = weak.lock();
        if (!screen)
            return;
        // The form stays locked, and m_sending stays true, until the failed view's callback runs,
        // so a retry cannot start while "Oops" is showing.
        screen->m_createInvoiceView->setUserInteractionEnabled(true);
        screen->m_sending = false;
    });
}

void CreateInvoiceViewController::popBackToFoldersViewController()
{
    // This strong reference keeps the controller alive for the rest of the call, even if popping
    // takes away the stack's hold on it.
    auto self = shared_from_this();
    auto navigation = navigationController();
    if (!navigation)
        return;
    for (const auto& screen : navigation->viewControllers()) {
        // The stack is scanned from the bottom, and the dynamic cast also matches subclasses of
        // the folders screen.
        if (std::dynamic_pointer_cast<FoldersViewControllerObjc>(screen)) {
            navigation->popToViewController(*screen, true);
            return;
        }
    }
}

void CreateInvoiceViewController::companyConfirmed(const DictionaryRef& business)
{
    m_createInvoiceView->setRecipient(business);
    // An address the user has already entered or picked is never overwritten.
    if (!m_createInvoiceView->recipientEmail().empty())
        return;
    auto sender = m_from.business();
    // When the sender has no business, a null invoice list is searched, which gives no address.
    auto email = api::Invoices(sender ? sender->invoices() : nullptr)
                     .lastEmailAddressForBusiness(api::Business(business));
    if (email)
        m_createInvoiceView->setRecipientEmail(*email);
}

void CreateInvoiceViewController::addContactEmailFromSearch(const std::string& email)
{
    m_createInvoiceView->setRecipientEmail(email);
}

ArrayRef CreateInvoiceViewController::lineItems() const
{
    return m_createInvoiceView->lineItems();
}

void CreateInvoiceViewController::setLineItems(const ArrayRef& lineItems)
{
    m_createInvoiceView->setLineItems(lineItems);
}

void CreateInvoiceViewController::invoiceReferenceNumberUpdated(const api::Reference& reference)
{
    m_createInvoiceView->updateReferenceNumber(reference);
}

}
