/*
 * Implements the invoice reference editor panel. The constructor declares the nib's outlets and
 * actions; construct fills the fields from the starting reference, shows the resting area and
 * hooks the two text fields. Each prefix edit replaces the counter with the system's next one for
 * that prefix. After every edit the fields are read back into m_reference, which enables or
 * disables the bar's save button and switches between the info and error messages. save and
 * cancelled both close the editing area: save reports the typed reference to the overlay through a
 * weak pointer, and cancelled refills the fields from the unedited document. The read-only
 * subclass runs the same construct, then locks the controls and hides both messages.
 */
#include "Zorvik/Views/InvoiceReferenceNumberView/InvoiceReferenceNumberFormView.h"

#include "Zorvik/Views/Categories/FindFirstResponder.h"
#include "Zorvik/Views/Colours/ColoursObjc.h"
#include "Zorvik/Views/InvoiceReferenceNumberView/InvoiceReferenceNumberView.h"
#include "Zorvik/Views/InvoiceReferenceNumberView/InvoiceReferenceTextFields.h"
#include "Zorvik/Views/NavigationBar/NavigationBar.h"
#include "Zorvik/Views/NavigationBarModes/NavigationBarModeEditObjc.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/MainQueue.h"
#include "platform/ui/Button.h"
#include "platform/ui/Constraint.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/MenuController.h"

namespace zorvik {

using platform::ui::ControlEvent;

namespace {

// The counter after `reference`'s, written with leading zeros to at least the width of its counter
// ("0041" gives "0042", "99" gives "100").
std::string nextCounter(const api::Reference& reference)
{
    std::string next = std::to_string(reference.counterValue() + 1);
    // The width comes from the counter's text, so leading zeros there set the padding; a longer
    // result is never cut.
    std::size_t width = reference.counter().size();
    if (next.size() < width)
        next.insert(0, width - next.size(), '0');
    return next;
}

// The constraint fixing the height of `view` among those its superview holds, or null.
std::shared_ptr<platform::ui::Constraint> heightInSuperview(const platform::ui::View& view)
{
    // Without a superview there is nothing to search, and construct leaves the bar's height as it
    // is.
    auto holder = view.superview();
    if (!holder)
        return nullptr;
    // Returns the first constraint whose first item is the view; a height set with the view as
    // second item is not found.
    for (const auto& constraint : holder->constraints()) {
        if (constraint->firstItem().get() == &view
            && constraint->firstAttribute() == platform::ui::LayoutAttribute::Height)
            return constraint;
    }
    return nullptr;
}

}

// The base form takes the reference's record as its document, plus the bar's disabled and editing
// modes.
InvoiceReferenceNumberFormView::InvoiceReferenceNumberFormView(api::Reference reference,
    std::weak_ptr<InvoiceReferenceNumberView> view, api::SequentialReferenceComponentSystem system)
    : FormViewObjc(reference.record(), NavigationBarModeEditObjc::defaultDisabledThemeNegativeDownChevron(),
        NavigationBarModeEditObjc::defaultEditingTheme())
    , m_view(std::move(view))
    , m_reference(std::move(reference))
    , m_referenceSystem(std::move(system))
{
    // These names must match the outlets in the "InvoiceReferenceNumberFormView" nib, which the
    // read-only panel also loads.
    declareOutlet("nonEditingView", m_nonEditingView);
    declareOutlet("editingView", m_editingView);
    declareOutlet("referencePreviewTextField", m_referencePreviewTextField);
    declareOutlet("referencePrefixTextField", m_referencePrefixTextField);
    declareOutlet("referenceNumberTextField", m_referenceNumberTextField);
    declareOutlet("showEditingViewButton", m_showEditingViewButton);
    declareOutlet("nonEditingViewInfoLabel", m_nonEditingViewInfoLabel);
    declareOutlet("editingViewInfoLabel", m_editingViewInfoLabel);
    // The actions capture this without owning it.
    declareAction("showEditingView", [this](platform::ui::View&) { showEditingView(); });
    declareAction("textFieldBeganEditing", [this](platform::ui::View&) { textFieldBeganEditing(); });
}

std::shared_ptr<InvoiceReferenceNumberFormView> InvoiceReferenceNumberFormView::make(
    const api::Reference& reference, std::weak_ptr<InvoiceReferenceNumberView> view,
    const api::SequentialReferenceComponentSystem& system)
{
    return create<InvoiceReferenceNumberFormView>(
        platform::ui::Rect::zero(), reference, std::move(view), system);
}

void InvoiceReferenceNumberFormView::construct()
{
    // The base is constructed before any of the outlets or navigationBar() are used below.
    FormViewObjc::construct();
    navigationBar()->setText(std::string("Invoice number"));
    if (auto height = heightInSuperview(*navigationBar()))
        height->setConstant(barHeight);
    setupInfoLabels();
    // The preview is prefix and counter joined, e.g. "INV" and "0041" give "INV0041".
    m_referencePreviewTextField->setText(m_reference.prefix() + m_reference.counter());
    m_referenceNumberTextField->setText(m_reference.counter());
    m_referencePrefixTextField->setText(m_reference.prefix());
    hideEditingView();
    configureTextFields();
}

void InvoiceReferenceNumberFormView::configureTextFields()
{
    // Both handlers are registered against the same weak lifetime() handle and capture this
    // without owning it.
    std::weak_ptr<const void> target = lifetime();
    // The counter is replaced first, so validation checks the proposed counter for the new prefix.
    m_referencePrefixTextField->addTarget(target, ControlEvent::EditingChanged, [this](auto&) {
        updateReferenceCounterForPrefix();
        validateReferenceNumber();
    });
    m_referenceNumberTextField->addTarget(
        target, ControlEvent::EditingChanged, [this](auto&) { validateReferenceNumber(); });
}

void InvoiceReferenceNumberFormView::showEditingView()
{
    m_nonEditingView->setHidden(true);
    m_editingView->setHidden(false);
    // The keyboard goes to the counter, not the prefix.
    m_referenceNumberTextField->becomeFirstResponder();
}

void InvoiceReferenceNumberFormView::hideEditingView()
{
    // Each close puts the down chevron back on the bar's negative button.
    navigationBar()->setNegativeButtonImage(platform::ui::Image::named("IconDownChevron"));
    m_nonEditingView->setHidden(false);
    m_editingView->setHidden(true);
}

void InvoiceReferenceNumberFormView::textFieldBeganEditing()
{
    // setIsEditing(true) is called only on the first field to begin editing, not again for later
    // ones.
    if (!isEditing())
        setIsEditing(true);
}

void InvoiceReferenceNumberFormView::updateReferenceCounterForPrefix()
{
    m_referenceNumberTextField->setText(
        m_referenceSystem.nextReferenceForPrefix(m_referencePrefixTextField->text()).counter());
}

void InvoiceReferenceNumberFormView::validateReferenceNumber()
{
    // m_reference takes every typed value, valid or not, so reference() and the info message
    // follow the fields.
    m_reference = typedReference();
    if (isValidReference()) {
        // A valid reference turns the editing message black again and rewrites both messages from
        // the new m_reference.
        updateInfoMessage();
        navigationBar()->enablePositiveButton();
    } else {
        // Only the editing label shows the error; the resting label keeps the last valid message.
        setupErrorLabels();
        navigationBar()->disabledPositiveButton();
    }
}

bool InvoiceReferenceNumberFormView::isValidReference() const
{
    // An empty counter is rejected before the system is asked.
    return !m_reference.counter().empty() && m_referenceSystem.referenceIsValid(m_reference);
}

void InvoiceReferenceNumberFormView::updateInfoMessage()
{
    setupInfoLabels();
}

Document InvoiceReferenceNumberFormView::currentDocument() const
{
    // Read from the fields, not from m_reference.
    return typedReference().record();
}

void InvoiceReferenceNumberFormView::setCurrentDocument(const Document& document)
{
    // A document without a dictionary leaves the fields as they are, but still goes to the base.
    if (auto record = document.dictionary()) {
        api::Reference reference(record);
        m_referencePrefixTextField->setText(reference.prefix());
        m_referenceNumberTextField->setText(reference.counter());
    }
    FormViewObjc::setCurrentDocument(document);
}

void InvoiceReferenceNumberFormView::save(SavedBlock saved, SaveFailedBlock)
{
    // Holds a strong reference until return, so the panel outlives saved or the overlay letting go
    // of it.
    auto self = shared_from_this();
    // Keyboard editing ends before the fields are read and the editing area is hidden.
    FindFirstResponder::resignCurrentResponder(*this);
    hideEditingView();
    api::Reference reference = typedReference();
    m_referencePreviewTextField->setText(reference.stringValue());
    // The saved record then becomes the unedited document, so a later cancel returns to it.
    saved(reference.record());
    editMode()->setUneditedDocument(reference.record());
    // If the overlay is gone, nothing is reported.
    if (auto overlay = m_view.lock())
        overlay->invoiceReferenceNumberUpdated(reference);
}

bool InvoiceReferenceNumberFormView::cancelled(const Document& uneditedDocument)
{
    FindFirstResponder::resignCurrentResponder(*this);
    // The fields go back to the unedited reference; without a dictionary they keep what was typed.
    if (auto record = uneditedDocument.dictionary()) {
        api::Reference unedited(record);
        m_referencePrefixTextField->setText(unedited.prefix());
        m_referenceNumberTextField->setText(unedited.counter());
    }
    // Re-read after the restore, so the snapshot, the fields and the message all agree.
    m_reference = typedReference();
    setCurrentDocument(m_reference.record());
    updateInfoMessage();
    hideEditingView();
    return true;
}

std::optional<bool> InvoiceReferenceNumberFormView::canPerformAction(std::string_view)
{
    // The menu is hidden later on the main queue, on every ask; nullopt leaves the answer to the
    // views above.
    platform::foundation::mainQueue().async(
        [] { platform::ui::MenuController::shared().setMenuVisible(false); });
    return std::nullopt;
}

void InvoiceReferenceNumberFormView::done()
{
    // The shadow fades only if the overlay still exists.
    if (auto overlay = m_view.lock())
        overlay->fadeShadowViewOut();
    hideEditingView();
}

void InvoiceReferenceNumberFormView::setupInfoLabels()
{
    m_editingViewInfoLabel->setTextColor(platform::ui::Color::black());
    // Built from m_reference, e.g. prefix "INV" and counter "0041" give "#INV0042" on the second
    // line.
    std::string message
        = "The next invoice number after this: \n#" + m_reference.prefix() + nextCounter(m_reference);
    m_nonEditingViewInfoLabel->setText(message);
    m_editingViewInfoLabel->setText(message);
}

void InvoiceReferenceNumberFormView::setupErrorLabels()
{
    // Red marks the error; setupInfoLabels sets black again.
    m_editingViewInfoLabel->setTextColor(ColoursObjc::lateRed());
    // The last reference used with the typed prefix gives the number the user must go above.
    api::Reference last = m_referenceSystem.lastUsedReferenceForPrefix(m_referencePrefixTextField->text());
    m_editingViewInfoLabel->setText(m_referencePrefixTextField->text() + m_referenceNumberTextField->text()
        + " has already been used. Please choose a number higher than #" + last.prefix() + last.counter()
        + ".");
}

api::Reference InvoiceReferenceNumberFormView::typedReference() const
{
    // Built fresh from both fields on each call.
    return api::Reference::referenceWithPrefix(
        m_referencePrefixTextField->text(), m_referenceNumberTextField->text());
}

void ReadOnlyInvoiceReferenceNumberFormView::construct()
{
    // The base fills and wires everything first; the lines below only lock the controls and hide
    // the messages.
    InvoiceReferenceNumberFormView::construct();
    referenceNumberTextField()->setText(reference().counter());
    referencePreviewTextField()->setEnabled(false);
    referenceNumberTextField()->setEnabled(false);
    // With this button disabled, the editing area is never shown.
    showEditingViewButton()->setEnabled(false);
    nonEditingViewInfoLabel()->setHidden(true);
    editingViewInfoLabel()->setHidden(true);
}

}
