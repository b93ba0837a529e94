#include "Zorvik/ViewControllers/FoldersViewController/FoldersViewControllerObjc.h"

#include "Zorvik/DeviceStorage/DeviceSettingsStore.h"
#include "Zorvik/Events/AnalyticsEvents.h"
#include "Zorvik/ViewControllers/CompanySettingsViewController.h"
#include "Zorvik/ViewControllers/CreateInvoiceViewController.h"
#include "Zorvik/ViewControllers/InvoiceSummaryViewController/InvoiceSummaryViewController.h"
#include "Zorvik/ViewControllers/ReadOnlyInvoiceViewController.h"
#include "Zorvik/ViewControllers/Transitions/Animations/HorizontalViewControllerTransition.h"
#include "Zorvik/ViewControllers/Transitions/Animations/VerticalViewControllerTransition.h"
#include "Zorvik/Views/FolderView/EmptyFolderViewObjc.h"
#include "Zorvik/Views/FolderView/FolderViewObjc.h"
#include "Zorvik/Views/FolderView/InvoiceTableCellViewProviders.h"
#include "Zorvik/Views/FoldersView/FoldersView.h"
#include "Zorvik/Views/TwoButtonDialogView/TwoButtonDialogView.h"
#include "ZorvikAPI/filters/DoneFilter.h"
#include "ZorvikAPI/filters/TodoFilter.h"
#include "ZorvikAPI/foundation_categories/ServerDate.h"
#include "ZorvikAPI/models/Business.h"
#include "ZorvikAPI/models/Invoice.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NotificationScheduler.h"

namespace zorvik {

using platform::foundation::Array;
using platform::foundation::ArrayRef;
using platform::foundation::Dictionary;
using platform::foundation::DictionaryRef;

// Hears the business's "invoices" for the screen that owns it; the business holds it weakly, so it lapses
// with the screen.
class FoldersViewControllerObjc::InvoicesObserver : public platform::foundation::Observer {
public:
    // Holds the screen by plain reference and owns nothing; the screen's destructor unregisters
    // it.
    explicit InvoicesObserver(FoldersViewControllerObjc& screen)
        : m_screen(screen)
    {
    }

    void observeValue(Dictionary&, const std::string&, const platform::foundation::Change& change) override
    {
        m_screen.invoicesChanged(change);
    }

private:
    FoldersViewControllerObjc& m_screen;
};

namespace {

const platform::foundation::Log& foldersLog()
{
    // Built once, on first use.
    static const platform::foundation::Log log("[Folders]");
    return log;
}

// The screens that come up over the home screen like sheets, of these classes or their subclasses.
bool isHomeSheet(const std::shared_ptr<platform::ui::ViewController>& screen)
{
    return std::dynamic_pointer_cast<CompanySettingsViewController>(screen)
        || std::dynamic_pointer_cast<CreateInvoiceViewController>(screen)
        || std::dynamic_pointer_cast<InvoiceSummaryViewController>(screen);
}

}

// Made without a freelancer: no observer is registered, and businessInvoices() gives null.
FoldersViewControllerObjc::FoldersViewControllerObjc() = default;

FoldersViewControllerObjc::FoldersViewControllerObjc(api::Freelancer freelancer)
    : m_freelancer(std::move(freelancer))
    , m_observer(std::make_shared<InvoicesObserver>(*this))
{
    // The observer is registered only when a business exists at construction time.
    if (auto business = m_freelancer->business())
        business->record()->addObserver(m_observer, "invoices");
}

FoldersViewControllerObjc::~FoldersViewControllerObjc()
{
    // A default-made screen never registered, so there is nothing to remove.
    if (!m_freelancer)
        return;
    if (auto business = m_freelancer->business())
        business->record()->removeObserver(m_observer.get(), "invoices");
}

ArrayRef FoldersViewControllerObjc::businessInvoices() const
{
    if (!m_freelancer)
        return nullptr;
    auto business = m_freelancer->business();
    // Null when the freelancer has no business.
    return business ? business->invoices() : nullptr;
}

void FoldersViewControllerObjc::loadView()
{
    auto self = std::static_pointer_cast<FoldersViewControllerObjc>(shared_from_this());
    auto todo = FolderViewObjc::make(EmptyFolderSentViewObjc::make(),
        std::make_shared<SentInvoiceTableCellViewProviderObjc>(self), std::make_shared<api::TodoFilter>());
    todo->setDelegate(self);
    auto done = FolderViewObjc::make(EmptyFolderDoneViewObjc::make(),
        std::make_shared<PaidInvoiceTableCellViewProviderObjc>(self), std::make_shared<api::DoneFilter>());
    done->setDelegate(self);
    // Without a freelancer, the view gets one built from an empty dictionary, so it always has one
    // to show.
    auto view = FoldersView::make(m_freelancer.value_or(api::Freelancer(Dictionary::make())), todo, done);
    view->setController(self);
    // Reminders and the badge are brought up to date before the view is installed.
    setInvoices(businessInvoices());
    setView(view);
    m_foldersView = view;
}

void FoldersViewControllerObjc::setInvoices(const ArrayRef& invoices)
{
    m_invoices = invoices;
    scheduleReminders();
    // The badge is cleared on every call, whatever the list holds.
    m_badgeNotification.setBadgeNumberWithNumber(0);
}

void FoldersViewControllerObjc::scheduleReminders()
{
    m_invoiceNotification.createMissingLocalNotifications(m_invoices);
}

void FoldersViewControllerObjc::invoicesChanged(const platform::foundation::Change& change)
{
    m_invoices = businessInvoices();
    // A Removal becomes INVOICE_DELETED_ACTION, and every other change kind becomes
    // INVOICE_SENT_ACTION. For example, a new invoice made on the create screen arrives as an
    // insertion and gives INVOICE_SENT_ACTION.
    m_animateFolderUpdatesOnViewDidAppearAction = change.kind == platform::foundation::Change::Kind::Removal
        ? INVOICE_DELETED_ACTION
        : INVOICE_SENT_ACTION;
}

void FoldersViewControllerObjc::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    switch (m_animateFolderUpdatesOnViewDidAppearAction) {
    case INVOICE_DELETED_ACTION:
        m_foldersView->invoiceDeleted(m_invoices);
        break;
    case INVOICE_SENT_ACTION:
        m_foldersView->invoiceSent(m_invoices);
        break;
    default:
        // With nothing pending, the lists are loaded only on first appearance or when the screen
        // is being added to its parent. A return from a pushed screen with no change keeps the
        // lists as they are.
        if (isMovingToParent() || !m_listsLoaded)
            m_foldersView->loadInvoices(m_invoices);
        break;
    }
    m_listsLoaded = true;
    // Each recorded change is played once; it is cleared only after popAnimation() has already
    // read it during the pop.
    m_animateFolderUpdatesOnViewDidAppearAction = NO_ACTION;
}

void FoldersViewControllerObjc::moveInvoice(const DictionaryRef& record, const std::string& folder)
{
    if (!m_freelancer || !record)
        return;
    auto business = m_freelancer->business();
    if (!business)
        return;
    auto self = std::static_pointer_cast<FoldersViewControllerObjc>(shared_from_this());
    std::weak_ptr<FoldersViewControllerObjc> weakSelf = self;
    // The new history entry is the target folder stamped with the current time in the server's
    // date format.
    auto entry = Dictionary::make(
        { { "name", folder }, { "date", api::toServerDateString(platform::foundation::now()) } });
    api::Invoice invoice(record);
    // Both the failure callback and the error callback undo the move, and only while the screen is
    // alive.
    auto rollBack = [weakSelf, record, entry, folder] {
        if (auto screen = weakSelf.lock())
            screen->rollBackMove(record, entry, folder);
    };
    // The move is shown at once, without waiting: the request goes out and the local record
    // changes straight away.
    business->moveInvoice(
        invoice, folder, [folder] { foldersLog().write("Invoice moved to " + folder); }, rollBack,
        [rollBack](const platform::http::HttpError&) { rollBack(); });
    auto history = invoice.folders();
    // A record with no "folders" history is given an empty one, which is stored on it before the
    // entry is appended.
    if (!history) {
        history = Array::make();
        record->set("folders", history);
    }
    history->append(entry);
    m_foldersView->invoiceMoved(businessInvoices());
    m_invoiceNotification.invoiceMoved(invoice, folder);
}

void FoldersViewControllerObjc::rollBackMove(
    const DictionaryRef& record, const DictionaryRef& entry, const std::string& folder)
{
    api::Invoice invoice(record);
    if (auto history = invoice.folders()) {
        // The entry is found by identity rather than by equal contents, so another entry with the
        // same name and date stays.
        if (auto index = history->indexOfIdentical(entry))
            history->removeAt(*index);
    }
    // The view is refreshed only if it exists.
    if (m_foldersView)
        m_foldersView->invoiceMoved(businessInvoices());
    m_invoiceNotification.invoiceMoved(invoice, folder == "done" ? "todo" : "done");
}

void FoldersViewControllerObjc::createInvoice()
{
    // The analytics event is posted even when no screen is pushed.
    platform::foundation::NotificationCenter::defaultCenter().post(
        AnalyticsEvents::analyticsOpenedCreateInvoiceScreen);
    auto navigation = navigationController();
    if (navigation && m_freelancer)
        navigation->pushViewController(std::make_shared<CreateInvoiceViewController>(*m_freelancer), true);
}

void FoldersViewControllerObjc::showInvoice(const DictionaryRef& invoice)
{
    if (auto navigation = navigationController(); navigation && m_freelancer && invoice)
        navigation->pushViewController(
            std::make_shared<ReadOnlyInvoiceViewController>(*m_freelancer, invoice), true);
}

void FoldersViewControllerObjc::showSettings()
{
    if (auto navigation = navigationController())
        navigation->pushViewController(std::make_shared<CompanySettingsViewController>(), true);
}

void FoldersViewControllerObjc::showInvoiceSummary()
{
    if (auto navigation = navigationController())
        navigation->pushViewController(
            std::make_shared<InvoiceSummaryViewController>(businessInvoices()), true);
}

void FoldersViewControllerObjc::askUserIfTheyWouldLikeToReceiveAPNS()
{
    // Loads the view first so that m_foldersView exists when it is called on before the screen has
    // appeared.
    loadViewIfNeeded();
    m_foldersView->showNotificationInfoMessage("Alerts for late invoices?",
        "Zorvik can let you know when invoices are due. So, no need to track them yourself.", "Not now",
        "Yes, alert me", platform::ui::Image::named("DialogClockIcon"), 0);
    // The dialog's controller is this screen, whose negativeButtonPressed and
    // positiveButtonPressed handle its two buttons.
    m_foldersView->notificationInfoView()->setController(
        std::static_pointer_cast<FoldersViewControllerObjc>(shared_from_this()));
}

void FoldersViewControllerObjc::negativeButtonPressed(TwoButtonDialogView&)
{
    auto& store = DeviceSettingsStore::sharedStore();
    auto fetched = store.fetchDeviceSettings();
    // When the store cannot be read, nothing is recorded.
    if (!fetched.ok())
        return;
    // A device with no settings yet gets new ones, and the dialog is marked as shown on them.
    auto settings = fetched.value ? *fetched.value : store.createDeviceSettings();
    settings.setHasShownAPNSDialog(true);
    store.updateStore();
}

void FoldersViewControllerObjc::positiveButtonPressed(TwoButtonDialogView&)
{
    // Permission is asked for every notification kind before anything is scheduled.
    platform::ui::Application::shared().registerUserNotificationSettings(
        { platform::ui::UserNotificationSettings::All });
    auto shown = m_foldersView ? m_foldersView->invoices() : nullptr;
    // With no invoices shown, nothing is scheduled beyond the permission request.
    if (!shown || shown->empty())
        return;
    // Only the first invoice in the view gets a reminder here, and only if it does not already
    // have one.
    if (auto first = shown->first().dictionary()) {
        InvoiceNotifications notifications;
        if (!notifications.isNotificationScheduledForInvoice(api::Invoice(first)))
            notifications.createLocalNotificationForInvoice(api::Invoice(first));
    }
}

std::shared_ptr<platform::ui::TransitionAnimator> FoldersViewControllerObjc::pushAnimation(
    const std::shared_ptr<platform::ui::ViewController>& pushed)
{
    // isHomeSheet() uses dynamic casts, so subclasses of these screens also rise over the home
    // screen.
    if (isHomeSheet(pushed))
        return std::make_shared<VerticalViewControllerTransition>(
            VerticalViewControllerTransitionAction::RiseOver);
    return std::make_shared<HorizontalViewControllerTransition>(
        HorizontalViewControllerTransitionAction::SlideInFromRight);
}

std::shared_ptr<platform::ui::TransitionAnimator> FoldersViewControllerObjc::popAnimation(
    const std::shared_ptr<platform::ui::ViewController>& popped)
{
    if (isHomeSheet(popped)) {
        // After a send, the closing sheet rises away; any other closing sheet drops away.
        return std::make_shared<VerticalViewControllerTransition>(
            m_animateFolderUpdatesOnViewDidAppearAction == INVOICE_SENT_ACTION
                ? VerticalViewControllerTransitionAction::RiseAway
                : VerticalViewControllerTransitionAction::DropAway);
    }
    // A non-sheet screen, such as the read-only invoice, drops away when an invoice was deleted
    // while it was open.
    if (m_animateFolderUpdatesOnViewDidAppearAction == INVOICE_DELETED_ACTION)
        return std::make_shared<VerticalViewControllerTransition>(
            VerticalViewControllerTransitionAction::DropAway);
    return std::make_shared<HorizontalViewControllerTransition>(
        HorizontalViewControllerTransitionAction::SlideInFromLeft);
}

}
