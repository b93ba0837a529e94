/*
 * Base controller for screens built on a ContentViewObjc view: once loaded, it links the view back
 * to itself and makes a Logo that stores images through the SDK file system and a photo upload
 * using BuildSettings' storage address and keys. Taking or choosing a photo presents an editable
 * picker with this controller as its delegate. A picked image is uploaded and its address set on
 * the view's business; a refusal puts back the active user's earlier logo and shows an alert. The
 * m_dismissingPicker and m_alertAfterDismissal flags hold that alert back until the picker has
 * gone.
 */
#include "Zorvik/ViewControllers/ContentViewController.h"

#include "Zorvik/DeviceStorage/SDK.h"
#include "Zorvik/DeviceStorage/UserStore.h"
#include "Zorvik/Models/BuildSettings.h"
#include "Zorvik/RESTAPI/Logo.h"
#include "Zorvik/Views/ContentView/ContentViewObjc.h"
#include "ZorvikAPI/models/Business.h"
#include "platform/foundation/Assertion.h"
#include "platform/outside/PhotoUpload.h"
#include "platform/ui/Image.h"

#include <optional>
#include <utility>

namespace zorvik {

using platform::ui::Image;
using platform::ui::ImagePickerController;
using platform::ui::ImagePickerSourceType;
using platform::ui::StatusBarStyle;

namespace {

// The logo a user had on the device before an upload, to put back when the server refuses the new one.
struct StoredLogo {
    std::string username;
    std::string url;
    platform::foundation::Bytes image;

    // With no active user there is nothing to put back.
    static std::optional<StoredLogo> ofActiveUser()
    {
        auto user = UserStore::sharedStore().fetchActiveUser();
        if (!user)
            return std::nullopt;
        return StoredLogo { user->username(), user->logoURL(), user->logoImage() };
    }

    void restore() const
    {
        auto& store = UserStore::sharedStore();
        // The user is looked up by the username captured before the upload; if it is gone from the
        // store, nothing changes.
        auto user = store.fetchUserWithUsername(username);
        if (!user)
            return;
        user->setLogoURL(url);
        user->setLogoImage(image);
        store.updateStore();
    }
};

}

ContentViewController::ContentViewController() = default;

void ContentViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    auto view = contentView();
    // A view of any other type stops the program here.
    platform::foundation::precondition(
        view != nullptr, "The view of a ContentViewController is a ContentViewObjc");
    view->setController(std::static_pointer_cast<ContentViewController>(shared_from_this()));
    // m_logo exists only from here on, so saveImage and loadImage do nothing before the view
    // loads.
    m_logo = std::make_shared<Logo>(SDK::sdk().fs(),
        std::make_shared<platform::outside::PhotoUpload>(BuildSettings::photoStorageUrl(),
            BuildSettings::photoAccessKey(), BuildSettings::photoSecretKey()));
}

void ContentViewController::takePhoto()
{
    auto picker = constructImagePickerController();
    picker->setSourceType(ImagePickerSourceType::Camera);
    presentViewController(picker, true);
}

void ContentViewController::selectPhoto()
{
    auto picker = constructImagePickerController();
    picker->setSourceType(ImagePickerSourceType::PhotoLibrary);
    presentViewController(picker, true);
}

std::shared_ptr<ImagePickerController> ContentViewController::constructImagePickerController()
{
    auto picker = std::make_shared<ImagePickerController>();
    picker->setDelegate(std::static_pointer_cast<ContentViewController>(shared_from_this()));
    picker->setAllowsEditing(true);
    return picker;
}

void ContentViewController::didFinishPicking(
    ImagePickerController& picker, const platform::ui::ImagePickerInfo& info)
{
    // A strong reference keeps the picker alive for the rest of this call.
    auto keepPicker = picker.shared_from_this();
    // The edited image wins over the original and is re-encoded through PNG; with neither, nothing
    // is uploaded.
    auto picked = info.editedImage ? info.editedImage : info.originalImage;
    m_convertedImage = picked ? Image::fromPNGData(picked->pngData()) : nullptr;
    if (m_convertedImage)
        saveImage();
    // While this is true, logoRejected leaves the alert for the dismissal's completion instead of
    // showing it over the picker.
    m_dismissingPicker = true;
    std::weak_ptr<ContentViewController> weakSelf
        = std::static_pointer_cast<ContentViewController>(shared_from_this());
    picker.dismissViewController(true, [weakSelf] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        self->m_dismissingPicker = false;
        // Reading and clearing together shows a deferred alert at most once.
        if (std::exchange(self->m_alertAfterDismissal, false)) {
            if (auto view = self->contentView())
                view->showLogoFailedToUploadAlertView();
        }
    });
}

void ContentViewController::didCancel(ImagePickerController& picker)
{
    picker.dismissViewController(true);
}

std::string ContentViewController::sendUploadedLogoAnalyticsForImage(const platform::ui::Image& image)
{
    // Equal pixel sides give "Square": 600 by 600 does, 800 by 600 gives "Rectangle".
    return image.pixelWidth() == image.pixelHeight() ? "Square" : "Rectangle";
}

void ContentViewController::saveImage()
{
    auto view = contentView();
    if (!view || !m_logo)
        return;
    view->showBusyView();
    std::weak_ptr<ContentViewController> weakSelf
        = std::static_pointer_cast<ContentViewController>(shared_from_this());
    auto image = m_convertedImage;
    auto business = view->business();
    // Captured before the upload, so a refusal can put back the logo the user had.
    auto previous = StoredLogo::ofActiveUser();
    auto rejected = [weakSelf, previous] {
        if (previous)
            previous->restore();
        if (auto self = weakSelf.lock())
            self->logoRejected(self->contentView());
    };
    m_logo->saveWithImage(
        image,
        [weakSelf, image, business, rejected](const std::string& url) {
            // Without a business to attach the address to, the upload counts as refused.
            if (!business) {
                rejected();
                return;
            }
            // The no-argument callback and an error both count as a refusal, which restores the
            // earlier logo.
            api::Business(business).setLogo(
                url,
                [weakSelf, image] {
                    auto self = weakSelf.lock();
                    auto view = self ? self->contentView() : nullptr;
                    if (!view)
                        return;
                    view->hideBusyView();
                    view->setLogo(image);
                    view->showViewWithLogo(image);
                    self->logoAdded();
                },
                rejected, [rejected](const platform::http::HttpError&) { rejected(); });
        },
        [weakSelf](const platform::http::HttpError&) {
            if (auto self = weakSelf.lock())
                self->logoRejected(self->contentView());
        });
}

void ContentViewController::logoRejected(const std::shared_ptr<ContentViewObjc>& view)
{
    if (!view)
        return;
    view->hideBusyView();
    if (m_dismissingPicker)
        m_alertAfterDismissal = true;
    else
        view->showLogoFailedToUploadAlertView();
}

std::shared_ptr<const Image> ContentViewController::loadImage()
{
    if (!m_logo)
        return nullptr;
    m_logo->load([this](std::shared_ptr<const Image> image) { m_loadedImage = std::move(image); },
        [this](const platform::http::HttpError&) { m_loadedImage = nullptr; });
    // This returns m_loadedImage as it stands when load returns; a callback that runs later
    // changes only what the next call returns.
    return m_loadedImage;
}

void ContentViewController::showViewWithoutLogo()
{
    contentView()->showViewWithoutLogo();
}

void ContentViewController::showViewWithLogo(const std::shared_ptr<const Image>& image)
{
    contentView()->showViewWithLogo(image);
}

void ContentViewController::determineWhichLogoViewToShow()
{
    contentView()->determineWhichLogoViewToShow();
}

void ContentViewController::disableAddLogoAction()
{
    contentView()->disableAddLogoAction();
}

StatusBarStyle ContentViewController::preferredStatusBarStyle() const
{
    return StatusBarStyle::LightContent;
}

void ContentViewController::logoAdded()
{
    m_statusBarStyle = StatusBarStyle::Default;
    setNeedsStatusBarAppearanceUpdate();
}

std::shared_ptr<ContentViewObjc> ContentViewController::contentView() const
{
    // Null when the view is not loaded or is not a ContentViewObjc.
    return std::dynamic_pointer_cast<ContentViewObjc>(viewIfLoaded());
}

}
