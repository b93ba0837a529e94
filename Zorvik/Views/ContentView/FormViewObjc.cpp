/*
 * Connects a form screen to an edit mode on its navigation bar and to its owning controller.
 * construct() hands the initial document and both themes to a NavigationBarModeEditObjc, which
 * reports back through this object as its delegate. The edit mode's state then answers isEditing()
 * and setIsEditing(). Saving is passed to the controller, and whichever of its two callbacks fires
 * first either stores the unedited document or shows the error. Cancelling either restores the
 * unedited document at once or holds it until cancelConfirmed().
 */
#include "Zorvik/Views/ContentView/FormViewObjc.h"

#include "Zorvik/Controllers/TabOrderController/TabOrderObjc.h"
#include "Zorvik/Views/Categories/FindFirstResponder.h"
#include "Zorvik/Views/Colours/ColoursObjc.h"
#include "Zorvik/Views/NavigationBar/NavigationBar.h"
#include "Zorvik/Views/NavigationBar/NavigationBarTheme.h"
#include "Zorvik/Views/NavigationBarModes/NavigationBarModeEditObjc.h"

#include <utility>

namespace zorvik {

FormViewObjc::FormViewObjc(Document initialDocument, std::shared_ptr<NavigationBarTheme> disabledTheme,
    std::shared_ptr<NavigationBarTheme> editingTheme)
    : m_initialDocument(std::move(initialDocument))
    , m_disabledTheme(std::move(disabledTheme))
    , m_editingTheme(std::move(editingTheme))
{
}

void FormViewObjc::construct()
{
    TemplateViewObjc::construct();
    // shared_from_this() needs the view to be owned by a shared_ptr already, so this runs here
    // rather than in the constructor; the edit mode gets only a weak reference, so it does not
    // keep the form alive.
    std::weak_ptr<NavigationBarModeEditDelegateObjc> delegate
        = std::static_pointer_cast<FormViewObjc>(shared_from_this());
    // Both themes are moved out, so a second construct() would pass empty themes; the initial
    // document is cleared once the edit mode holds it.
    m_editMode = NavigationBarModeEditObjc::make(
        navigationBar(), delegate, m_initialDocument, std::move(m_disabledTheme), std::move(m_editingTheme));
    m_initialDocument = Document();
    setIsEditing(false);
}

bool FormViewObjc::isEditing() const
{
    // Without an edit mode, as in a subclass that skips this construct(), the form is never
    // editing and setIsEditing() does nothing.
    return m_editMode && m_editMode->isEditing();
}

void FormViewObjc::setIsEditing(bool editing)
{
    if (m_editMode)
        m_editMode->setIsEditing(editing);
}

bool FormViewObjc::isReadOnly() const
{
    // Read-only means the content holder takes no touches; the navigation bar is not affected.
    return !contentHolder()->isUserInteractionEnabled();
}

void FormViewObjc::setIsReadOnly(bool readOnly)
{
    contentHolder()->setUserInteractionEnabled(!readOnly);
}

void FormViewObjc::setCurrentDocument(const Document& document)
{
    m_currentDocument = document;
    if (m_editMode)
        m_editMode->setUneditedDocument(document);
}

std::optional<Question> FormViewObjc::cancelConfirmation() const
{
    return std::nullopt;
}

void FormViewObjc::cancelConfirmed()
{
    setIsEditing(false);
    setCurrentDocument(m_pendingCancelOperation);
}

void FormViewObjc::save(SavedBlock saved, SaveFailedBlock saveFailed)
{
    auto owner = controller();
    if (!owner) {
        // With no controller the save fails at once with empty title, message and button text, and
        // the spinner is never shown.
        saveFailed({}, {}, {});
        return;
    }
    showLoading();
    std::weak_ptr<View> weakSelf = weak_from_this();
    // This flag is shared by both callbacks. std::exchange sets it and returns the old value, so
    // only the first callback to fire acts and any later call of either one is ignored.
    auto answered = std::make_shared<bool>(false);
    owner->save(
        [weakSelf, answered, saved = std::move(saved)](const Document& document) {
            auto self = std::static_pointer_cast<FormViewObjc>(weakSelf.lock());
            if (!self || std::exchange(*answered, true))
                return;
            saved(document);
            FindFirstResponder::resignCurrentResponder(*self);
            self->m_editMode->setUneditedDocument(document);
        },
        [weakSelf, answered, saveFailed = std::move(saveFailed)](
            const std::string& title, const std::string& message, const std::string& buttonText) {
            auto self = std::static_pointer_cast<FormViewObjc>(weakSelf.lock());
            if (!self || std::exchange(*answered, true))
                return;
            saveFailed(title, message, buttonText);
            FindFirstResponder::resignCurrentResponder(*self);
            self->showError(title, message, buttonText);
        });
}

bool FormViewObjc::cancelled(const Document& uneditedDocument)
{
    FindFirstResponder::resignCurrentResponder(*this);
    // When a confirmation exists, the unedited document waits in m_pendingCancelOperation for
    // cancelConfirmed(), and false tells the edit mode the cancel has not happened yet. With the
    // nullopt from cancelConfirmation() above, the document is restored at once and true is
    // returned.
    if (cancelConfirmation()) {
        m_pendingCancelOperation = uneditedDocument;
        if (auto owner = controller(); owner && owner->implementsShowCancelDialog())
            owner->showCancelDialog(*cancelConfirmation());
    } else {
        setCurrentDocument(uneditedDocument);
    }
    return !cancelConfirmation();
}

void FormViewObjc::done()
{
    if (auto owner = controller())
        owner->done();
}

void FormViewObjc::showLoading()
{
    navigationBar()->showLoadingViewWithColour(ColoursObjc::teal());
}

void FormViewObjc::hideLoading()
{
    navigationBar()->hideLoadingView();
}

}
