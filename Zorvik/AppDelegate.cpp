/*
 * Carries out the application's lifecycle callbacks. Launch runs in a fixed order: nibs, the API
 * client, the window and navigation stack, the AppController, the outside services, the device
 * settings record, crash reporting, then the template copy. didBecomeActive and didEnterBackground
 * use the AppController made at launch, so both need didFinishLaunching to have run first. Every
 * handler that writes the settings record gets it through deviceSettings() and follows the write
 * with updateStore().
 */
#include "Zorvik/AppDelegate.h"

#include "Zorvik/Analytics/WayfinderConfiguration.h"
#include "Zorvik/Controllers/AnalyticsListener.h"
#include "Zorvik/Controllers/AppController.h"
#include "Zorvik/DeviceStorage/DeviceSettingsStore.h"
#include "Zorvik/DeviceStorage/FileStore.h"
#include "Zorvik/Events/AnalyticsEvents.h"
#include "Zorvik/Models/BuildSettings.h"
#include "Zorvik/Repositories/RESTRepositories.h"
#include "Zorvik/UIKitExtensions/FullscreenImage.h"
#include "Zorvik/ViewControllers/NoHistoryNavigationController.h"
#include "Zorvik/ViewControllers/Transitions/NavigationControllerAnimationDelegate.h"
#include "Zorvik/Views/Constraints/MatchParentConstraints.h"
#include "Zorvik/Views/Nibs/Nibs.h"
#include "attribution/WayfinderTracker.h"
#include "kit/core/Cairn.h"
#include "kit/crash/Ember.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/outside/KDRSDKAppEvents.h"
#include "platform/outside/KDRSDKApplicationDelegate.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <atomic>
#include <mutex>

namespace zorvik {

using platform::foundation::Files;
using platform::foundation::NotificationCenter;

namespace {

// Shared by the whole process rather than held per delegate; atomic so that setDebugMode on one
// thread and a read on another do not race.
std::atomic<bool> inDebugMode { false };

/// The device settings record, made when it is missing so that the handlers have one to write; nullopt
/// when the store could not be read (logged by the store), so that no second record is made.
std::optional<DeviceSettings> deviceSettings()
{
    auto& store = DeviceSettingsStore::sharedStore();
    auto fetched = store.fetchDeviceSettings();
    if (!fetched.ok())
        return std::nullopt;
    if (fetched.value)
        return fetched.value;
    // The store was read but held no record, so a fresh one is made; the callers follow this with
    // updateStore().
    return store.createDeviceSettings();
}

}

void AppDelegate::setDebugMode(bool on)
{
    inDebugMode = on;
}

bool AppDelegate::debugMode()
{
    return inDebugMode;
}

void AppDelegate::registerClass()
{
    static std::once_flag registered;
    // call_once stops a second or concurrent call from registering again; the factory makes a new
    // delegate each time the application asks for one.
    std::call_once(registered, [] {
        platform::ui::Application::registerDelegateClass(
            kClassName, [] { return std::make_shared<AppDelegate>(); });
    });
}

bool AppDelegate::didFinishLaunching(
    platform::ui::Application&, const platform::foundation::DictionaryRef& options)
{
    registerNibs();
    // Held in a member before setDelegate below, so the member is what keeps it alive.
    m_navigationControllerDelegate = std::make_shared<NavigationControllerAnimationDelegate>();

    RESTRepositories::initialise(BuildSettings::apiBaseUrl());

    auto navigationController = std::make_shared<NoHistoryNavigationController>();
    navigationController->setNavigationBarHidden(true, false);
    navigationController->setDelegate(m_navigationControllerDelegate);

    m_window = std::make_shared<platform::ui::Window>(platform::ui::Screen::main().bounds());
    // The background goes in before the root view controller is set, so it is the window's first
    // subview, pinned to the window's size.
    auto background
        = std::make_shared<platform::ui::ImageView>(FullscreenImage::fullscreen(kBackgroundImageName));
    m_window->addSubview(background);
    MatchParentConstraints::constrainChildToMatchParent(background, m_window);
    platform::ui::ViewController::setRootViewController(*m_window, navigationController);
    m_window->makeKeyAndVisible();

    // Made after the window is visible but not started; the first didBecomeActive calls start(),
    // which chooses the first screen.
    m_appController = std::make_shared<AppController>(FileStore {}, navigationController);

    platform::outside::KDRSDKApplicationDelegate::sharedInstance().didFinishLaunching(options);
    // Called only to make the shared manager; the returned reference is not kept.
    AnalyticsListener::sharedAnalyticsManager();
    WayfinderConfiguration::setUp();

    // Saves only when the record was found or just made; an unreadable store is left untouched.
    if (deviceSettings())
        DeviceSettingsStore::sharedStore().updateStore();

    kit::Cairn::with({ kit::Ember::init() });

    // Runs on every launch; files that are already identical in Documents are only read, never
    // rewritten.
    copyPDFTemplateToDocumentsDirectory();
    return true;
}

void AppDelegate::didBecomeActive(platform::ui::Application&)
{
    m_appController->start();
    platform::outside::KDRSDKAppEvents::activateApp();
    attribution::WayfinderTracker::sharedTracker().trackAppLaunch();
    NotificationCenter::defaultCenter().post(AnalyticsEvents::analyticsOpenedApp);
}

void AppDelegate::didEnterBackground(platform::ui::Application&)
{
    // Cleared before the settings write, so the next activation reruns the screen choice even if
    // that write is skipped.
    m_appController->setIsStarted(false);
    if (auto settings = deviceSettings()) {
        // This is the time AppController's idle check reads; when the store cannot be read nothing
        // is written, and AppController then asks for the PIN anyway.
        settings->setTimeAppWentToBackground(platform::foundation::now());
        DeviceSettingsStore::sharedStore().updateStore();
    }
    NotificationCenter::defaultCenter().post(AnalyticsEvents::analyticsClosedApp);
}

void AppDelegate::didRegisterUserNotificationSettings(
    platform::ui::Application&, const platform::ui::UserNotificationSettings&)
{
    if (auto settings = deviceSettings()) {
        settings->setHasShownAPNSDialog(true);
        DeviceSettingsStore::sharedStore().updateStore();
    }
}

bool AppDelegate::openURL(platform::ui::Application&, const std::string& url,
    const std::optional<std::string>& sourceApplication, const platform::foundation::Value& annotation)
{
    return platform::outside::KDRSDKApplicationDelegate::sharedInstance().openURL(
        url, sourceApplication, annotation);
}

void AppDelegate::copyPDFTemplateToDocumentsDirectory()
{
    copyResourceFileToDocumentsDirectory("template", "html");
    copyResourceFileToDocumentsDirectory("style", "css");
    copyResourceFileToDocumentsDirectory("moment", "js");
}

void AppDelegate::copyResourceFileToDocumentsDirectory(const std::string& fileName, const std::string& type)
{
    // Every failure is logged with this one prefix, and the method then returns without copying.
    auto failed = [](const std::string& why) {
        platform::foundation::Log().write("Could not create copy item to Path: " + why);
    };
    std::string name = fileName + "." + type;
    auto documents = Files::documentsDirectory();
    if (!documents) {
        failed("there is no Documents folder for " + name);
        return;
    }
    auto destination = *documents / name;
    auto source = Files::resourcePath(name, kTemplateFolder);
    if (!source) {
        failed("the app's resources hold no " + std::string(kTemplateFolder) + "/" + name);
        return;
    }
    auto contents = Files::readBytes(*source);
    if (!contents) {
        failed("cannot read " + source->string());
        return;
    }
    // Compares optionals: an absent or unreadable destination gives nullopt, which never equals
    // the read contents, so the file is written. An identical file returns here with no debug log.
    if (Files::readBytes(destination) == contents)
        return;
    if (!Files::writeBytes(destination, *contents)) {
        failed("cannot write " + destination.string());
        return;
    }
    if (debugMode())
        platform::foundation::Log().write("File Saved: " + destination.string());
}

}
