/*
 * A header view loaded from the nib "ContentView" that shows a business's name and one of three
 * logo states: a read-only header, a prompt to add a logo, or the logo itself. It passes logo
 * actions on to its owning ContentViewController. When made for a business, construct() stores the
 * business, shows its name, and observes the business's "name" key so that a rename refreshes both
 * name labels. The destructor removes that observation. determineWhichLogoViewToShow picks the
 * state from the screen size and from the controller's loadImage(). The photo menu and the retry
 * alert call back into the controller through weak references. showBusyView and hideBusyView cover
 * the logo area with a spinner while work runs.
 */
#include "Zorvik/Views/ContentView/ContentViewObjc.h"

#include "Zorvik/ViewControllers/ContentViewController.h"
#include "Zorvik/Views/LoadingView/LoadingView.h"
#include "platform/foundation/Dictionary.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace zorvik {

using platform::foundation::DictionaryRef;
using platform::ui::AlertAction;
using platform::ui::AlertActionStyle;
using platform::ui::AlertController;
using platform::ui::AlertControllerStyle;
using platform::ui::Color;
using platform::ui::Image;

namespace {

// The key of the business's name, which the header shows and follows.
constexpr const char* kBusinessNameKey = "name";

}

ContentViewObjc::ContentViewObjc()
{
    declareOutlets();
}

// Only this constructor sets m_madeForBusiness. A view from the default constructor skips the
// business setup in construct().
ContentViewObjc::ContentViewObjc(DictionaryRef business)
    : m_madeForBusiness(true)
    , m_initialBusiness(std::move(business))
{
    declareOutlets();
}

ContentViewObjc::~ContentViewObjc()
{
    // Non-null only when construct() began observing, so the observer is removed from the same
    // dictionary it was added to.
    if (m_observedBusiness)
        m_observedBusiness->removeObserver(this, kBusinessNameKey);
}

void ContentViewObjc::declareOutlets()
{
    declareOutlet("businessNameLabel", m_businessNameLabel);
    declareOutlet("businessNameLabelForAddLogoView", m_businessNameLabelForAddLogoView);
    declareOutlet("readOnlyView", m_readOnlyView);
    declareOutlet("addLogoView", m_addLogoView);
    declareOutlet("imageView", m_imageView);
    declareOutlet("addLogoImage", m_addLogoImage);
    declareOutlet("companyLogoFrame", m_companyLogoFrame);
    declareOutlet("greyBackground", m_greyBackground);
    declareOutlet("logoLoadingView", m_logoLoadingView);
    declareOutlet("spinnerContainer", m_spinnerContainer);
    declareOutlet("addLogoButton", m_addLogoButton);
    // The action name must match the one the nib connects to the add-logo button.
    declareAction("showPhotoPickerOptions", [this](platform::ui::View&) { showPhotoPickerOptions(); });
}

std::string ContentViewObjc::nib() const
{
    return "ContentView";
}

void ContentViewObjc::construct()
{
    TemplateViewObjc::construct();
    // Views from the default constructor only get the base nib setup.
    if (!m_madeForBusiness)
        return;
    setBusiness(m_initialBusiness);
    // The business was held here only until construct() ran; from now on m_business holds it.
    m_initialBusiness.reset();
    showBusinessName();
    // The read-only header starts hidden until a logo state is chosen.
    if (auto header = readOnlyView())
        header->setHidden(true);
    if (m_business) {
        // Kept apart from m_business so that the destructor still finds the observed dictionary
        // even if setBusiness() later replaces m_business.
        m_observedBusiness = m_business;
        m_observedBusiness->addObserver(
            std::static_pointer_cast<ContentViewObjc>(shared_from_this()), kBusinessNameKey);
    }
    // On a small iPhone the logo area is taken out of the hierarchy, not just hidden.
    if (isSmallIPhone()) {
        if (auto logoArea = addLogoView())
            logoArea->removeFromSuperview();
    }
}

void ContentViewObjc::setBusiness(DictionaryRef business)
{
    // Only stores the business: it neither refreshes the labels nor moves the observation.
    m_business = std::move(business);
}

void ContentViewObjc::observeValue(
    platform::foundation::Dictionary&, const std::string&, const platform::foundation::Change&)
{
    // Any change to the observed name key re-reads the name from m_business.
    showBusinessName();
}

void ContentViewObjc::showBusinessName()
{
    // Stays empty when there is no business or its name is not a string, so both labels are
    // cleared.
    std::optional<std::string> name;
    if (m_business) {
        platform::foundation::Value value = m_business->get(kBusinessNameKey);
        if (const std::string* text = value.string())
            name = *text;
    }
    // Both labels get the same name, so the read-only header and the add-logo area agree.
    m_businessNameLabel->setText(name);
    m_businessNameLabelForAddLogoView->setText(name);
}

void ContentViewObjc::showBusyView()
{
    // The container is shown before the spinner, so the white spinner appears over it.
    if (auto container = spinnerContainer())
        container->setHidden(false);
    if (auto spinner = logoLoadingView()) {
        spinner->setSpinnerColour(Color::white());
        spinner->setHidden(false);
        spinner->beginAnimation();
    }
}

void ContentViewObjc::hideBusyView()
{
    // Hiding runs in reverse: the animation stops, then the container and the spinner are hidden.
    auto spinner = logoLoadingView();
    if (spinner)
        spinner->endAnimation();
    if (auto container = spinnerContainer())
        container->setHidden(true);
    if (spinner)
        spinner->setHidden(true);
}

void ContentViewObjc::showPhotoPickerOptions()
{
    provideMenuOptionsToUser();
}

void ContentViewObjc::provideMenuOptionsToUser()
{
    auto owner = controller();
    // Without an owning controller there is nothing to present from, so no menu is shown.
    if (!owner)
        return;
    // The actions capture a weak reference, so the sheet does not keep the controller alive. A tap
    // after the controller is gone does nothing.
    std::weak_ptr<ContentViewController> weakOwner = owner;
    auto sheet = std::make_shared<AlertController>(
        std::string("Select an option."), std::nullopt, AlertControllerStyle::ActionSheet);
    // "Take Photo" is offered only where a camera is available; "Select Photo" and "Cancel" always
    // appear.
    if (platform::ui::ImagePickerController::isSourceTypeAvailable(
            platform::ui::ImagePickerSourceType::Camera)) {
        sheet->addAction(
            std::make_shared<AlertAction>("Take Photo", AlertActionStyle::Default, [weakOwner](AlertAction&) {
                if (auto screen = weakOwner.lock())
                    screen->takePhoto();
            }));
    }
    sheet->addAction(
        std::make_shared<AlertAction>("Select Photo", AlertActionStyle::Default, [weakOwner](AlertAction&) {
            if (auto screen = weakOwner.lock())
                screen->selectPhoto();
        }));
    // Cancel has no handler and only dismisses the sheet.
    sheet->addAction(std::make_shared<AlertAction>("Cancel", AlertActionStyle::Cancel));
    owner->presentViewController(sheet, true);
}

void ContentViewObjc::showLogoFailedToUploadAlertView()
{
    auto owner = controller();
    if (!owner)
        return;
    std::weak_ptr<ContentViewController> weakOwner = owner;
    auto alert = std::make_shared<AlertController>(
        std::string("Logo Issue"), std::string("Oops! \nCould not save logo."), AlertControllerStyle::Alert);
    // Retry calls the controller's saveImage() again, if the controller still exists.
    alert->addAction(
        std::make_shared<AlertAction>("Retry", AlertActionStyle::Default, [weakOwner](AlertAction&) {
            if (auto screen = weakOwner.lock())
                screen->saveImage();
        }));
    alert->addAction(std::make_shared<AlertAction>("Cancel", AlertActionStyle::Cancel));
    owner->presentViewController(alert, true);
}

void ContentViewObjc::setLogo(const std::shared_ptr<const Image>& image)
{
    if (auto picture = imageView())
        picture->setImage(image);
}

void ContentViewObjc::determineWhichLogoViewToShow()
{
    auto owner = controller();
    // With no controller there is no image, so the view falls back to the add-logo prompt.
    auto image = owner ? owner->loadImage() : nullptr;
    // A small iPhone always gets the view without a logo, even when an image exists.
    if (isSmallIPhone())
        showViewWithoutLogo();
    else if (image)
        showViewWithLogo(image);
    else
        showViewForAddingLogo();
}

void ContentViewObjc::disableAddLogoAction()
{
    if (auto button = addLogoButton())
        button->setEnabled(false);
}

void ContentViewObjc::showViewWithoutLogo()
{
    if (auto header = readOnlyView())
        header->setHidden(false);
    if (auto logoArea = addLogoView())
        logoArea->setHidden(true);
    if (auto frame = companyLogoFrame())
        frame->setHidden(true);
    if (auto background = greyBackground())
        background->setHidden(true);
    // The add-logo button is disabled, so the hidden logo area cannot be tapped.
    disableAddLogoAction();
}

void ContentViewObjc::showViewForAddingLogo()
{
    if (auto logoArea = addLogoView())
        logoArea->setHidden(false);
    if (auto header = readOnlyView())
        header->setHidden(true);
    if (auto background = greyBackground())
        background->setHidden(true);
    if (auto frame = companyLogoFrame())
        frame->setHidden(true);
    if (auto prompt = addLogoImage())
        prompt->setHidden(false);
    // The name is drawn in white in the add-logo state, and in black once a logo is shown over the
    // grey background.
    m_businessNameLabelForAddLogoView->setTextColor(Color::white());
    if (auto button = addLogoButton())
        button->setEnabled(true);
}

void ContentViewObjc::showViewWithLogo(const std::shared_ptr<const Image>& image)
{
    setLogo(image);
    if (auto logoArea = addLogoView())
        logoArea->setHidden(false);
    if (auto background = greyBackground())
        background->setHidden(false);
    if (auto frame = companyLogoFrame())
        frame->setHidden(false);
    if (auto header = readOnlyView())
        header->setHidden(true);
    if (auto prompt = addLogoImage())
        prompt->setHidden(true);
    m_businessNameLabelForAddLogoView->setTextColor(Color::black());
    if (auto button = addLogoButton())
        button->setEnabled(true);
    // The controller hears logoAdded() every time this state is shown, including when a stored
    // logo is loaded.
    if (auto owner = controller())
        owner->logoAdded();
}

}
