/*
 * Runs the settings and onboarding sequence described on the class.
 * beginSettingsAndOnboardingOperationsWithAPIKey() stores the key, takes a background task and
 * starts a download. Each operation then reports back through the delegate methods below, which
 * pick the next step: announce, create, update, download again or end. m_mutex guards the key, the
 * versions, the current onboarding operation and the run flags, and it is released before any
 * operation starts or any notification is posted. A run ends in finishNetworkingSession(), which
 * the destructor also calls.
 */
#include "kit/core/CRNSettingsOnboardingManager.h"

#include "kit/core/CRNApplicationIdentiferModel.h"
#include "kit/core/CRNCertificate.h"
#include "kit/core/CRNNetworkClient.h"
#include "kit/core/Cairn.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"

#include <cstdlib>

#ifndef ZORVIK_DEFAULT_KIT_SETTINGS_URL
#error "ZORVIK_DEFAULT_KIT_SETTINGS_URL must name the build's settings service"
#endif
#ifndef ZORVIK_DEFAULT_KIT_CONFIGURE_URL
#error "ZORVIK_DEFAULT_KIT_CONFIGURE_URL must name the build's kit API service"
#endif

namespace kit {

using platform::foundation::Error;

namespace {

void log(const std::string& message)
{
    platform::foundation::Log(Cairn::kLogPrefix).write(message);
}

void debugLog(const std::string& message)
{
    // Progress messages are written only when the shared SDK is in debug mode; errors use log()
    // directly.
    if (Cairn::sharedSDK().debug())
        log(message);
}

// The error as the log shows it: its domain, code and user information (a network error's status).
std::string describe(const Error& error)
{
    return "Error Domain=" + error.domain() + " Code=" + std::to_string(error.code())
        + " UserInfo=" + platform::foundation::toJson(error.userInfo());
}

std::optional<std::string> environment(const std::string& name)
{
    const char* value = std::getenv(name.c_str());
    // A variable set to an empty string counts as unset, so it cannot blank out a configured
    // endpoint.
    return value && *value ? std::optional<std::string>(value) : std::nullopt;
}

}

CRNSettingsOnboardingManager::CRNSettingsOnboardingManager(
    std::shared_ptr<const CRNApplicationIdentiferModel> appIdentifierModel)
    : m_appIdentifierModel(std::move(appIdentifierModel))
    , m_settingsModel(std::make_shared<CRNSettings>(settingsPath()))
    , m_networkClient(CRNNetworkClient::create(nullptr, CRNBuiltinCertificates()))
{
}

CRNSettingsOnboardingManager::~CRNSettingsOnboardingManager()
{
    finishNetworkingSession();
}

std::optional<std::string> CRNSettingsOnboardingManager::valueForConfigurationKey(const std::string& key)
{
    if (auto value = environment(key))
        return value;
    auto configuration
        = platform::foundation::Bundle::main()->objectForInfoDictionaryKey("Ember").dictionary();
    auto configured = configuration ? configuration->get(key) : platform::foundation::Value();
    // A non-string value in the plist dictionary is skipped as if it were absent.
    if (const auto* value = configured.string())
        return *value;
    if (key == kSettingsEndpointKey)
        return environment("ZORVIK_KIT_SETTINGS_URL").value_or(ZORVIK_DEFAULT_KIT_SETTINGS_URL);
    if (key == kAppConfigureEndpointKey)
        return environment("ZORVIK_KIT_CONFIGURE_URL").value_or(ZORVIK_DEFAULT_KIT_CONFIGURE_URL);
    return std::nullopt;
}

std::filesystem::path CRNSettingsOnboardingManager::settingsDirectoryPath()
{
    using platform::foundation::Files;
    // Falls back to ~/Library/Caches when the platform reports no caches directory.
    auto caches = Files::cachesDirectory().value_or(Files::homeDirectory() / "Library" / "Caches");
    // Without a bundle identifier, the last component is empty and the path is the kit's data
    // directory itself.
    return caches / (std::string(Cairn::kBundleID) + ".data")
        / platform::foundation::Bundle::main()->bundleIdentifier().value_or("");
}

std::filesystem::path CRNSettingsOnboardingManager::settingsPath()
{
    return settingsDirectoryPath() / "settings.json";
}

std::string CRNSettingsOnboardingManager::settingsURL() const
{
    const auto* model = m_appIdentifierModel.get();
    std::optional<std::string> iconHash;
    // An empty icon hash is treated like no icon and passed as nullopt.
    if (model && model->icon() && !model->icon()->dataHash().empty())
        iconHash = model->icon()->dataHash();
    return CRNSettings::settingsURLForEndpoint(valueForConfigurationKey(kSettingsEndpointKey).value_or(""),
        model ? std::optional(model->instanceIdentifier()) : std::nullopt, iconHash);
}

bool CRNSettingsOnboardingManager::hasAttemptedAppConfigure() const
{
    std::lock_guard lock(m_mutex);
    return m_hasAttemptedAppConfigure;
}

bool CRNSettingsOnboardingManager::hasDownloadedSettings() const
{
    std::lock_guard lock(m_mutex);
    return m_settingsDownloaded;
}

void CRNSettingsOnboardingManager::beginSettingsAndOnboardingOperationsWithAPIKey(
    std::string APIKey, CRNKitVersions kitVersions)
{
    {
        std::lock_guard lock(m_mutex);
        m_APIKey = std::move(APIKey);
        m_kitVersions = std::move(kitVersions);
    }
    // If the app's background time runs out, the expiry handler ends the task. It holds the
    // manager weakly, so it does not keep the manager alive.
    auto task = platform::ui::Application::shared().beginBackgroundTask(
        "io.cairn.settings", [weak = weak_from_this()] {
            log("the app ended before the settings run did");
            if (auto self = weak.lock())
                self->endBackgroundTask();
        });
    // The new task is swapped in and the one it replaces is ended, so at most one task is held
    // when a run starts while another is in progress.
    platform::ui::Application::shared().endBackgroundTask(m_backgroundTask.exchange(task));
    beginSettingsDownload();
}

void CRNSettingsOnboardingManager::beginSettingsDownload()
{
    std::string advertisingToken;
    // The advertising token stays empty, and so is not sent, when device identifiers may not be
    // reported.
    if (CRNApplicationShouldReportDeviceIdentifiers())
        advertisingToken = Cairn::sharedSDK().advertisingToken();
    else
        debugLog("Suppressing device identifier reporting");
    std::string APIKey;
    {
        std::lock_guard lock(m_mutex);
        APIKey = m_APIKey;
    }
    // Nothing here keeps the operation; its download completion holds it until it finishes.
    auto operation = std::make_shared<CRNDownloadAndSaveSettingsOperation>(std::move(APIKey),
        weak_from_this(), settingsURL(), settingsDirectoryPath(), settingsPath(),
        m_appIdentifierModel ? m_appIdentifierModel->installID() : "", std::move(advertisingToken),
        m_networkClient);
    operation->start();
}

void CRNSettingsOnboardingManager::operationDidDownloadAndSaveSettingsWithError(
    CRNDownloadAndSaveSettingsOperation&, const std::optional<Error>& error)
{
    // A failed download still announces settings saved earlier in this run and not yet announced,
    // for example the first download's settings when the download after a successful create fails.
    if (error) {
        log("failed to download settings " + describe(*error));
        announcePendingSettings();
        finishNetworkingSession();
        return;
    }
    debugLog("settings downloaded successfully");
    // The model's dictionary is cleared before the onboarding checks below consult the model.
    m_settingsModel->clearSettingsDictionary();
    bool attempted = false;
    {
        std::lock_guard lock(m_mutex);
        attempted = m_hasAttemptedAppConfigure;
        // Set before the branch is chosen, so a create that fails still leads to these settings
        // being announced once through announcePendingSettings().
        m_settingsPending = true;
        m_settingsDownloaded = true;
    }
    // A run that has already created or updated is on its second download, so it announces and
    // ends without configuring twice.
    if (attempted) {
        debugLog("App already onboarded in this run of the app");
        postSettingsDownloadCompletedNotification();
        finishNetworkingSession();
    } else if (m_settingsModel->appNeedsOnboarding()) {
        debugLog("Starting onboarding with app create");
        // The announcement waits for the create and the download that follows it.
        beginOnboarding(true);
    } else {
        // An out-of-date record does not hold back the settings: they are announced before the
        // update starts.
        postSettingsDownloadCompletedNotification();
        if (m_settingsModel->appUpdateRequired()) {
            debugLog("Starting onboarding with app update");
            beginOnboarding(false);
        } else {
            finishNetworkingSession();
        }
    }
}

void CRNSettingsOnboardingManager::beginOnboarding(bool shouldCreate)
{
    auto endpoint = valueForConfigurationKey(kAppConfigureEndpointKey).value_or("");
    std::shared_ptr<CRNOnboardingOperation> running;
    std::shared_ptr<CRNOnboardingOperation> operation;
    {
        std::lock_guard lock(m_mutex);
        m_hasAttemptedAppConfigure = true;
        // An onboarding operation that is still running is replaced, and it is cancelled outside
        // the lock before the new one starts.
        running = std::exchange(m_onboardingOperation, nullptr);
        operation = std::make_shared<CRNOnboardingOperation>(weak_from_this(), shouldCreate, m_APIKey,
            m_kitVersions, m_appIdentifierModel, std::move(endpoint), m_networkClient);
        m_onboardingOperation = operation;
    }
    if (running)
        running->cancel();
    operation->start();
}

void CRNSettingsOnboardingManager::onboardingOperationDidCompleteAppCreation(
    CRNOnboardingOperation&, const std::optional<Error>& error)
{
    if (error) {
        log("unable to complete application configure: " + describe(*error));
        // Settings from the first download, still pending, are announced now.
        announcePendingSettings();
        finishNetworkingSession();
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_onboardingOperation = nullptr;
    }
    debugLog("completed configure");
    // Downloads again after a create. m_hasAttemptedAppConfigure is now set, so that download ends
    // the run.
    beginSettingsDownload();
}

void CRNSettingsOnboardingManager::onboardingOperationDidCompleteAppUpdate(
    CRNOnboardingOperation&, const std::optional<Error>& error)
{
    // The run ends whether or not the update succeeded; the settings were announced before the
    // update began.
    finishNetworkingSession();
    if (error) {
        log("unable to complete application update: " + describe(*error));
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_onboardingOperation = nullptr;
    }
    debugLog("completed application update");
}

void CRNSettingsOnboardingManager::postSettingsDownloadCompletedNotification()
{
    {
        std::lock_guard lock(m_mutex);
        // Cleared before posting, so announcePendingSettings() cannot post the same settings
        // again.
        m_settingsPending = false;
    }
    debugLog("Settings are available for consumption");
    platform::foundation::NotificationCenter::defaultCenter().post(kSettingsAvailableNotification);
}

void CRNSettingsOnboardingManager::announcePendingSettings()
{
    bool pending = false;
    {
        std::lock_guard lock(m_mutex);
        // The flag is cleared by the exchange under the lock, so of several concurrent callers
        // only one posts.
        pending = std::exchange(m_settingsPending, false);
    }
    if (pending)
        postSettingsDownloadCompletedNotification();
}

void CRNSettingsOnboardingManager::finishNetworkingSession()
{
    if (m_networkClient)
        m_networkClient->invalidateAndCancel();
    endBackgroundTask();
}

void CRNSettingsOnboardingManager::endBackgroundTask()
{
    // Because the invalid identifier is exchanged in, a second call, for example from the
    // destructor after a run ended, passes only the invalid identifier.
    platform::ui::Application::shared().endBackgroundTask(
        m_backgroundTask.exchange(platform::ui::Application::kInvalidBackgroundTask));
}

}
