/*
 * Drives the new-invoice form. It binds the nib's fields, labels and buttons by name and numbers
 * the invoice from the sender business's existing invoices. After each relevant edit it tells its
 * delegate screen whether the form is complete. construct() runs the base construction, then sets
 * up a blank invoice, then copies the reference prefix, line items, amounts, description and
 * recipient from a record to duplicate, when one was given. Edits flow from control targets and
 * text-field delegate calls into checkDocumentValid(), which updates the field icons and the
 * keyboard button and reports validity; navigation and pickers are handed to the delegate.
 */
#include "Zorvik/Views/CreateInvoiceView/CreateInvoiceView.h"

#include "Zorvik/Controllers/TabOrderController/TabOrderObjc.h"
#include "Zorvik/Controls/EmailTextField.h"
#include "Zorvik/Views/Colours/ColoursObjc.h"
#include "Zorvik/Views/CurrencyControls/CurrencyTextField/CurrencyTextField.h"
#include "Zorvik/Views/DoneKeyboardAccessoryView/DismissKeyboardAccesoryView.h"
#include "Zorvik/Views/InlineVATView/InlineVATView.h"
#include "Zorvik/Views/KeyboardScrollView/KeyboardScrollView.h"
#include "Zorvik/Views/NavigationBar/NavigationBar.h"
#include "Zorvik/Views/SendInvoiceResultView/SendInvoiceResultView.h"
#include "Zorvik/Views/Styles/ControlStyles.h"
#include "ZorvikAPI/models/Business.h"
#include "ZorvikAPI/models/Invoice.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Dictionary.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace zorvik {

using platform::foundation::DictionaryRef;
using platform::ui::Color;
using platform::ui::ControlEvent;
using platform::ui::Image;

namespace {

// Returns the sender's business, if any; with none, the reference systems below are built from
// nullptr.
std::optional<api::Business> businessOf(const api::Freelancer& sender)
{
    return sender.business();
}

}

CreateInvoiceView::CreateInvoiceView(api::Freelancer sender, DictionaryRef invoiceToDuplicate)
    : ContentViewObjc(sender.business() ? sender.business()->record() : nullptr)
    , m_sender(std::move(sender))
    , m_invoiceToDuplicate(std::move(invoiceToDuplicate))
{
    // These names must match the outlets and actions in the nib; each action ignores the view that
    // sent it.
    declareOutlet("addLineItemsButton", m_addLineItemsButton);
    declareOutlet("amountTextField", m_amountTextField);
    declareOutlet("vatView", m_vatView);
    declareOutlet("moreButton", m_moreButton);
    declareOutlet("descriptionTextField", m_descriptionTextField);
    declareOutlet("companyNameTextField", m_companyNameTextField);
    declareOutlet("recipientEmailTextField", m_recipientEmailTextField);
    declareOutlet("resultView", m_resultView);
    declareOutlet("dateLabel", m_dateLabel);
    declareOutlet("referenceLabel", m_referenceLabel);
    declareOutlet("descriptionImage", m_descriptionImage);
    declareOutlet("companyNameImage", m_companyNameImage);
    declareOutlet("emailImage", m_emailImage);
    declareOutlet("deleteIcon", m_deleteIcon);
    declareOutlet("deleteLabel", m_deleteLabel);
    declareOutlet("deleteButton", m_deleteButton);
    declareOutlet("addContactFromAddressBookButton", m_addContactFromAddressBookButton);
    declareOutlet("addContactFromAddressBookImage", m_addContactFromAddressBookImage);
    declareAction(
        "showInvoiceReferenceNumberView", [this](platform::ui::View&) { showInvoiceReferenceNumberView(); });
    declareAction("showAddContactFromAddressBookView",
        [this](platform::ui::View&) { showAddContactFromAddressBookView(); });
    declareAction("addLineItems", [this](platform::ui::View&) { addLineItems(); });
    declareAction("showMoreMenu", [this](platform::ui::View&) { showMoreMenu(); });
    declareAction(
        "amountBecomeFirstResponder", [this](platform::ui::View&) { amountBecomeFirstResponder(); });
}

std::shared_ptr<CreateInvoiceView> CreateInvoiceView::make(const api::Freelancer& sender)
{
    return create<CreateInvoiceView>(platform::ui::Rect::zero(), sender, DictionaryRef());
}

std::shared_ptr<CreateInvoiceView> CreateInvoiceView::make(
    const api::Freelancer& sender, const DictionaryRef& invoice)
{
    return create<CreateInvoiceView>(platform::ui::Rect::zero(), sender, invoice);
}

std::optional<std::string> CreateInvoiceView::contentNib() const
{
    return std::string("CreateInvoiceView");
}

std::shared_ptr<CreateInvoiceView> CreateInvoiceView::self()
{
    return std::static_pointer_cast<CreateInvoiceView>(shared_from_this());
}

void CreateInvoiceView::construct()
{
    ContentViewObjc::construct();
    constructForNewInvoice();
    // The record to duplicate is used only here and is then dropped.
    if (m_invoiceToDuplicate)
        copyInvoice(m_invoiceToDuplicate);
    m_invoiceToDuplicate.reset();
}

void CreateInvoiceView::constructForNewInvoice()
{
    auto business = businessOf(m_sender);
    m_referenceSystem
        = api::SequentialReferenceComponentSystem::sequentialReferenceComponentSystemWithInvoices(
            business ? business->invoices() : nullptr);

    std::weak_ptr<CreateInvoiceView> weak = self();
    // Sets the tab order over the four fields. The first lambda reports a text field that is still
    // empty and treats any non-text control as not empty. The second acts only for the amount
    // field and scrolls to y = scroll height − (holder height + 35); for example, a 600-point
    // scroll view and a 450-point holder give 115.
    m_tabOrder = TabOrderObjc::make(
        { m_amountTextField, m_descriptionTextField, m_companyNameTextField, m_recipientEmailTextField },
        true,
        [](platform::ui::Control& field) {
            auto text = dynamic_cast<platform::ui::TextField*>(&field);
            return text && text->text().empty();
        },
        [weak](platform::ui::Control& field) {
            auto form = weak.lock();
            if (!form || &field != form->m_amountTextField.get())
                return;
            auto scroll = form->contentScrollView();
            double y = scroll->frame().height() - (form->contentHolder()->frame().height() + 35);
            scroll->setContentOffset({ 0, y }, true);
        });
    navigationBar()->setObserver(std::weak_ptr<NavigationBarDelegate>(self()));
    wireFields();
    // The send button starts disabled; enableSend() turns it on.
    pushSendButton("");

    // A new invoice has nothing to delete, so the delete row is hidden and its button disabled.
    m_deleteButton->setEnabled(false);
    m_deleteLabel->setHidden(true);
    m_deleteIcon->setHidden(true);

    navigationBar()->setText("New Invoice");
    navigationBar()->setNegativeButtonText(platform::ui::AttributedString("cancel"));

    // Takes the next reference from the sender's invoices; copyInvoice(), renumber() and
    // updateReferenceNumber() can replace it later.
    m_referenceNumber = m_referenceSystem->nextReference();
    setReference(m_referenceNumber->stringValue());
    showDate(platform::foundation::now());

    ControlStyles::styleTextField(*m_amountTextField, ColoursObjc::teal());
    // The cast lets the email field, an EmailTextField, sit in one initializer list with the plain
    // text fields.
    for (const auto& field : { m_descriptionTextField, m_companyNameTextField,
             std::static_pointer_cast<platform::ui::TextField>(m_recipientEmailTextField) })
        ControlStyles::styleTextField(*field, Color::fromBytes(83, 88, 95));
}

void CreateInvoiceView::wireFields()
{
    auto form = self();
    // Each target is registered against the form's lifetime, and each handler holds the form only
    // weakly. Controls therefore never keep the form alive, and handlers do nothing once it is
    // gone.
    std::weak_ptr<const void> lifetime = form;
    auto on = [&](const std::shared_ptr<platform::ui::Control>& control, ControlEvent events,
                  void (CreateInvoiceView::*handler)()) {
        std::weak_ptr<CreateInvoiceView> weak = form;
        control->addTarget(lifetime, events, [weak, handler](platform::ui::Control&) {
            if (auto strong = weak.lock())
                ((*strong).*handler)();
        });
    };
    // Both beginning and ending an amount edit call setAreAmountOptionsShown, and each change to
    // the amount recomputes VAT and validity.
    on(m_amountTextField, ControlEvent::EditingDidBegin | ControlEvent::EditingDidEnd,
        &CreateInvoiceView::setAreAmountOptionsShown);
    on(m_amountTextField, ControlEvent::EditingChanged, &CreateInvoiceView::setVATAmount);
    on(m_amountTextField, ControlEvent::EditingChanged, &CreateInvoiceView::checkDocumentValid);
    on(m_descriptionTextField, ControlEvent::EditingChanged, &CreateInvoiceView::checkDocumentValid);
    on(m_recipientEmailTextField, ControlEvent::EditingChanged, &CreateInvoiceView::checkDocumentValid);
    std::weak_ptr<CreateInvoiceView> weak = form;
    // The address-book button and image are shown only while the email field is being edited.
    m_recipientEmailTextField->addTarget(
        lifetime, ControlEvent::EditingDidBegin, [weak](platform::ui::Control&) {
            if (auto strong = weak.lock()) {
                strong->m_addContactFromAddressBookButton->setHidden(false);
                strong->m_addContactFromAddressBookImage->setHidden(false);
            }
        });
    m_recipientEmailTextField->addTarget(lifetime,
        ControlEvent::EditingDidEnd | ControlEvent::EditingDidEndOnExit, [weak](platform::ui::Control&) {
            if (auto strong = weak.lock()) {
                strong->m_addContactFromAddressBookButton->setHidden(true);
                strong->m_addContactFromAddressBookImage->setHidden(true);
            }
        });
    // These delegates route to shouldBeginEditing(), which keeps the company field from ever
    // starting an edit.
    m_companyNameTextField->setDelegate(std::weak_ptr<platform::ui::TextFieldDelegate>(form));
    m_descriptionTextField->setDelegate(std::weak_ptr<platform::ui::TextFieldDelegate>(form));
    m_recipientEmailTextField->setDelegate(std::weak_ptr<platform::ui::TextFieldDelegate>(form));

    // The accessory on the amount keyboard moves to the next field in the tab order;
    // checkDocumentValid() switches its text between Next and Done.
    m_amountAccessory = DismissKeyboardAccesoryView::makeWithTarget(lifetime, [weak] {
        if (auto strong = weak.lock())
            strong->donePressed();
    });
    m_amountAccessory->setText("Next");
    m_amountTextField->setInputAccessoryView(m_amountAccessory);
}

void CreateInvoiceView::pushSendButton(const std::string& prefix)
{
    // Image names are built from the prefix: "" gives BtnSendEnabled and "Teal" gives
    // BtnTealSendEnabled. Each call pushes a new, disabled button and m_sendButton then points at
    // it, so enableSend() and disableSend() act on the newest one.
    auto button = NavigationBar::standardPositiveButtonTemplate();
    button->setImage(Image::named("Btn" + prefix + "SendEnabled"), platform::ui::ControlState::Normal);
    button->setImage(Image::named("Btn" + prefix + "SendPressed"), platform::ui::ControlState::Highlighted);
    button->setImage(Image::named("Btn" + prefix + "SendDisabled"), platform::ui::ControlState::Disabled);
    button->setAccessibilityLabel("Send");
    button->setEnabled(false);
    navigationBar()->pushPositiveButton(button);
    m_sendButton = button;
}

void CreateInvoiceView::copyInvoice(const DictionaryRef& record)
{
    api::Invoice old(record);
    // The copy keeps the old reference's prefix but takes the next free number for it.
    m_referenceNumber = m_referenceSystem->nextReferenceForPrefix(old.referenceComponents().prefix());
    setReference(m_referenceNumber->stringValue());

    // The copy's items are records of its own: editing them must never change the invoice sent.
    auto items = old.lineItems();
    setLineItems(items ? items->deepCopy() : nullptr);

    showAmountsOf(old);

    m_descriptionTextField->setText(old.descriptionOfWork().value_or(""));
    auto to = old.to();
    auto toBusiness = to ? to->business() : std::nullopt;
    // A null recipient business clears m_recipient; when a business is set, setRecipient() moves
    // focus to the email field.
    setRecipient(toBusiness ? toBusiness->record() : nullptr);
    m_recipientEmailTextField->setText(to ? to->contact().value_or("") : "");

    // Send is enabled for a copied invoice and validity is reported. Any keyboard opened on the
    // way, such as the email field's from setRecipient(), is then closed.
    enableSend();
    checkDocumentValid();
    resignFirstResponder();
}

void CreateInvoiceView::showLoadingView()
{
    // The whole view ignores touches while loading; hideLoadingView() restores them.
    setUserInteractionEnabled(false);
    navigationBar()->showLoadingViewWithColour(Color::white());
}

void CreateInvoiceView::hideLoadingView()
{
    setUserInteractionEnabled(true);
    navigationBar()->hideLoadingView();
}

void CreateInvoiceView::enableSend()
{
    m_sendButton->setEnabled(true);
}

void CreateInvoiceView::disableSend()
{
    m_sendButton->setEnabled(false);
}

void CreateInvoiceView::updateReferenceNumber(const api::Reference& reference)
{
    m_referenceNumber = reference;
    setReference(reference.stringValue());
}

void CreateInvoiceView::renumber()
{
    auto business = businessOf(m_sender);
    // Rebuilds the reference system from the business's current invoices. If the shown reference
    // is now taken, it moves to the next free one with the same prefix; otherwise it stays.
    m_referenceSystem
        = api::SequentialReferenceComponentSystem::sequentialReferenceComponentSystemWithInvoices(
            business ? business->invoices() : nullptr);
    if (m_referenceSystem->referenceExists(*m_referenceNumber))
        updateReferenceNumber(m_referenceSystem->nextReferenceForPrefix(m_referenceNumber->prefix()));
}

void CreateInvoiceView::setReference(const std::string& reference)
{
    m_referenceLabel->setText(reference);
}

void CreateInvoiceView::showDate(platform::foundation::Date date)
{
    // Shows the day, the abbreviated month name and the four-digit year.
    m_dateLabel->setText(platform::foundation::DateFormatter("dd MMM yyyy").format(date));
}

void CreateInvoiceView::setRecipient(const DictionaryRef& business)
{
    m_recipient = business;
    // A null business clears the recipient but leaves the company name text as it was.
    if (business) {
        m_companyNameTextField->setText(api::Business(business).name().value_or(""));
        m_recipientEmailTextField->becomeFirstResponder();
    }
    checkDocumentValid();
}

std::string CreateInvoiceView::recipientEmail() const
{
    return m_recipientEmailTextField->text();
}

void CreateInvoiceView::setRecipientEmail(const std::string& email)
{
    m_recipientEmailTextField->setText(email);
    // A filled-in email closes the keyboard; an empty one leaves it open.
    if (!email.empty())
        m_recipientEmailTextField->resignFirstResponder();
    checkDocumentValid();
}

bool CreateInvoiceView::isEmpty() const
{
    // Only the four text fields count; line items and VAT are not looked at.
    return m_amountTextField->text().empty() && m_descriptionTextField->text().empty()
        && m_companyNameTextField->text().empty() && m_recipientEmailTextField->text().empty();
}

bool CreateInvoiceView::resignFirstResponder()
{
    // The company field is not resigned because shouldBeginEditing() never lets it start editing.
    // This always returns true.
    m_amountTextField->resignFirstResponder();
    m_descriptionTextField->resignFirstResponder();
    m_recipientEmailTextField->resignFirstResponder();
    return true;
}

void CreateInvoiceView::checkDocumentValid()
{
    // £0.00 is no amount to invoice: it counts as missing like an empty field.
    bool amountMissing = m_amountTextField->text().empty() || m_amountTextField->amount() == 0;
    bool descriptionMissing = m_descriptionTextField->text().empty();
    bool companyMissing = m_companyNameTextField->text().empty();
    bool emailValid = m_recipientEmailTextField->containsValidEmailAddress();

    m_descriptionImage->setImage(
        Image::named(descriptionMissing ? "IconDescriptionEmpty" : "IconDescriptionComplete"));
    m_companyNameImage->setImage(
        Image::named(companyMissing ? "IconCompanyNameEmpty" : "IconCompanyNameComplete"));
    m_emailImage->setImage(Image::named(emailValid ? "IconEmailComplete" : "IconEmailEmpty"));
    // The accessory sits on the amount field, so its text depends only on the other three fields:
    // Done when all three are complete, otherwise Next.
    m_amountAccessory->setText(!descriptionMissing && !companyMissing && emailValid ? "Done" : "Next");

    // The icons and the accessory are updated even with no delegate. Validity needs all four
    // checks, so an amount of 0 makes the invoice invalid however the rest is filled in.
    auto screen = delegate();
    if (!screen)
        return;
    if (amountMissing || descriptionMissing || companyMissing || !emailValid)
        screen->invoiceIsInvalid();
    else
        screen->invoiceIsValid();
}

void CreateInvoiceView::donePressed()
{
    m_tabOrder->next();
}

void CreateInvoiceView::negativePressed()
{
    if (auto screen = delegate())
        screen->navigateBack();
}

void CreateInvoiceView::showInvoiceReferenceNumberView()
{
    if (auto screen = delegate())
        screen->goToInvoiceReferenceNumberViewWithReferenceSystem(*m_referenceSystem);
}

void CreateInvoiceView::addLineItems()
{
    if (auto screen = delegate())
        screen->addLineItems();
}

void CreateInvoiceView::amountBecomeFirstResponder()
{
    m_amountTextField->becomeFirstResponder();
}

void CreateInvoiceView::selectCompany()
{
    if (auto screen = delegate())
        screen->selectCompany();
}

bool CreateInvoiceView::shouldBeginEditing(platform::ui::TextField& field)
{
    if (&field != m_companyNameTextField.get())
        return true;
    // Tapping the company field opens company selection through the delegate instead of editing;
    // returning false stops the edit.
    selectCompany();
    return false;
}

void CreateInvoiceView::applyNavigationBarThemeForLogo()
{
    navigationBar()->setTitleColour(Color::black());
    navigationBar()->setNegativeButtonText(platform::ui::AttributedString("cancel"));
    // The teal send button is pushed disabled, and checkDocumentValid() then reports the form's
    // validity to the delegate.
    pushSendButton("Teal");
    checkDocumentValid();
}

}
