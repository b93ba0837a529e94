/*
 * Implements the process-wide platform object: it makes the shared identities on first use, reads
 * and caches the "Cairn" Info.plist dictionary and the API key, and starts the kits once. Every
 * identity getter runs initializeIfNeeded(), which builds the installation identifier, execution
 * identifier, identifier model and settings manager under m_initMutex and publishes them together
 * under m_mutex. start() runs under the recursive m_startMutex: it reads the key, resolves and
 * checks the kit classes, publishes them, initialises each kit in order, and then hands the kit
 * versions to the settings manager. reset() clears this state so that the next with() starts
 * again.
 */
#include "kit/core/Cairn.h"

#include "kit/core/CRNApplicationIdentiferModel.h"
#include "kit/core/CRNDataHelpers.h"
#include "kit/core/CRNException.h"
#include "kit/core/CRNKitRegistry.h"
#include "kit/core/CRNObfuscator.h"
#include "kit/core/CRNSettingsOnboardingManager.h"
#include "kit/core/EMBUserDefaults.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Log.h"

#include <algorithm>
#include <cctype>

namespace kit {

using platform::foundation::Dictionary;
using platform::foundation::DictionaryRef;
using platform::foundation::Value;

namespace {

constexpr const char* kPlatformClassName { "Cairn" };

// Every platform log line goes through here, prefixed by kLogPrefix.
void logCairn(const std::string& message)
{
    platform::foundation::Log(Cairn::kLogPrefix).write(message);
}

bool contains(const std::vector<std::shared_ptr<const CRNKitClass>>& classes, const std::string& name)
{
    // Matches by class name only, so two different class objects with the same name count as one.
    return std::ranges::any_of(classes, [&](const auto& kitClass) { return kitClass->name() == name; });
}

std::string newExecutionIdentifier()
{
    // A dashed UUID loses its four dashes and is lower-cased, leaving the 32 characters that
    // executionIdentifier() returns.
    auto identifier = CRNGenerateUUID();
    std::erase(identifier, '-');
    std::ranges::transform(identifier, identifier.begin(), [](unsigned char c) { return std::tolower(c); });
    return identifier;
}

}

// C++ initialises the function-local static once, even when the first calls are concurrent.
Cairn& Cairn::sharedSDK()
{
    // Never destroyed: the kits' queues may still use it while the process exits.
    static auto* platform = new Cairn;
    return *platform;
}

Cairn::Cairn() = default;

Cairn::~Cairn() = default;

void Cairn::initializeIfNeeded() const
{
    // m_initMutex serialises the whole initialisation, so two threads never both make an
    // installation identifier. m_mutex is held only for the check and the final publish, so
    // getters such as debug() are not blocked while the defaults file is read.
    std::lock_guard initLock(m_initMutex);
    {
        std::lock_guard lock(m_mutex);
        // The manager is published last and serves as the done marker; reset() clears it so that
        // this runs again.
        if (m_settingsAndOnboardingManager)
            return;
    }
    auto defaults = EMBUserDefaults::standardUserDefaults();
    auto stored
        = defaults->objectForKeyByMigratingFromNSUserDefaults(EMBUserDefaults::kInstallationIdentifierKey);
    std::string installID;
    bool firstInstall = false;
    // A stored value that is no string falls through to the next branches, as if it were absent.
    if (const auto* text = stored.string()) {
        installID = *text;
    } else if (auto reason = defaults->unreadableReason()) {
        // The identifier may well be in the file: a new one now would count this launch as a new install,
        // and the old one would come back with the next launch that reads the file.
        logCairn("The stored installation identifier cannot be read (" + *reason
            + "): this launch reports no new install and sends no installation identifier");
    } else {
        // Only a readable store with no identifier counts as a first install. The new identifier
        // is written and synchronised before it is used, so the next launch reads it back.
        firstInstall = true;
        installID = CRNGenerateUUID();
        defaults->setString(EMBUserDefaults::kInstallationIdentifierKey, installID);
        defaults->synchronize();
    }
    // Built before m_mutex is taken; every identity is then set under one lock, so a reader sees
    // either none of them or all of them.
    auto model = CRNApplicationIdentiferModel::initWithInstallID(installID);
    auto manager = std::make_shared<CRNSettingsOnboardingManager>(model);
    std::lock_guard lock(m_mutex);
    m_installID = std::move(installID);
    m_isFirstInstall = firstInstall;
    // A new execution identifier is made on every run of this initialisation, including the first
    // run after reset().
    m_executionIdentifier = newExecutionIdentifier();
    m_applicationIdentifierModel = std::move(model);
    m_settingsAndOnboardingManager = std::move(manager);
}

Cairn& Cairn::with(const std::vector<KitOrClass>& kits)
{
    auto& platform = sharedSDK();
    platform.start(kits);
    return platform;
}

void Cairn::start(const std::vector<KitOrClass>& kits)
{
    // m_startAttempted is set before the key is read. A launch with no key, or one whose
    // Info.plist or kits raise CRNException, is therefore never started by a later with(). A kit
    // that calls with() from its own initialisation re-enters this recursive mutex and returns
    // here.
    std::lock_guard startLock(m_startMutex);
    if (m_startAttempted)
        return;
    m_startAttempted = true;
    auto key = APIKey();
    if (!key)
        return;
    auto classes = kitClassesFor(kits);
    // Fetching the manager here runs initializeIfNeeded() before any kit starts.
    auto manager = settingsAndOnboardingManager();
    {
        std::lock_guard lock(m_mutex);
        // Published before any kit initialises, so a kit that asks for kitClasses() or isStarted()
        // during its start sees the whole list.
        m_kitClasses = classes;
        m_started = true;
    }
    for (const auto& kitClass : classes)
        initializeKit(*kitClass);
    // Read after the kits have started, in start order, with the platform's own entry last.
    auto versions = kitVersionsByKitBundleIdentifier();
    if (debug()) {
        std::string text;
        for (const auto& [identifier, version] : versions)
            text += (text.empty() ? "" : ", ") + identifier + " = " + version;
        logCairn("Initialized with kit versions: {" + text + "}");
    }
    manager->beginSettingsAndOnboardingOperationsWithAPIKey(*key, std::move(versions));
}

std::vector<std::shared_ptr<const CRNKitClass>> Cairn::kitClassesFor(const std::vector<KitOrClass>& kits)
{
    auto& registry = CRNKitRegistry::shared();
    std::vector<std::shared_ptr<const CRNKitClass>> classes;
    for (const auto& kit : kits) {
        // A kit object maps to its registered class. A null kit object, a kit with no registered
        // class, or a null class is dropped without error.
        auto kitClass = std::visit(
            [&](const auto& element) -> std::shared_ptr<const CRNKitClass> {
                using Element = std::decay_t<decltype(element)>;
                if constexpr (std::is_same_v<Element, std::shared_ptr<Kit>>)
                    return element ? registry.classOf(element) : nullptr;
                else
                    return element;
            },
            kit);
        if (kitClass)
            classes.push_back(std::move(kitClass));
    }
    // Only the classes passed in are checked, before anything is added, and the first one that
    // fails throws.
    for (const auto& kitClass : classes)
        validateCRNKitConformance(*kitClass);
    // "Signet" is appended whenever it is registered and not already passed. "Tally" is added
    // after it only when "Ember" was passed and Tally conforms to the kit protocol. Neither goes
    // through validateCRNKitConformance.
    if (auto signet = registry.classNamed("Signet"); signet && !contains(classes, "Signet"))
        classes.push_back(signet);
    auto ember = registry.classNamed("Ember");
    auto tally = registry.classNamed("Tally");
    if (ember && tally && contains(classes, "Ember") && tally->conformsToKitProtocol()
        && !contains(classes, "Tally"))
        classes.push_back(tally);
    return classes;
}

// A class that conforms to the kit protocol passes at once. Any other class passes only if its
// shared instance offers start, bundleIdentifier and version; such a class is logged as needing an
// upgrade even when it then fails. Everything else raises CRNException.
void Cairn::validateCRNKitConformance(const CRNKitClass& kitClass)
{
    if (kitClass.conformsToKitProtocol())
        return;
    if (kitClass.respondsToSharedInstance()) {
        // The line names the platform itself, as its prefix.
        platform::foundation::Log().write(std::string("[") + kPlatformClassName
            + "] Please upgrade to the latest version of \"" + kitClass.name() + "\"");
        auto instance = kitClass.sharedInstance();
        if (instance && instance->start && instance->bundleIdentifier && instance->version)
            return;
    }
    throw CRNException(std::string("[") + kPlatformClassName + "] It appears that \"" + kitClass.name()
        + "\" is not a valid Cairn Kit. Please make sure you only pass Cairn Kits to [Cairn with:].");
}

void Cairn::initializeKit(const CRNKitClass& kitClass)
{
    // Conforming kits initialise through their kit object. Others start through their shared
    // instance's start when it is present, and are skipped otherwise.
    if (kitClass.conformsToKitProtocol()) {
        kitClass.kit()->initializeIfNeeded();
        return;
    }
    if (auto instance = kitClass.sharedInstance(); instance && instance->start)
        instance->start();
}

CRNKitVersions Cairn::kitVersionsByKitBundleIdentifier() const
{
    CRNKitVersions versions;
    // A class with a kit object reports that kit's display version, and a legacy instance reports
    // its own. A class with neither is left out.
    for (const auto& kitClass : kitClasses()) {
        if (const auto& kit = kitClass->kit()) {
            versions.emplace_back(kit->bundleIdentifier(), kit->kitDisplayVersion());
        } else if (auto instance = kitClass->sharedInstance();
                   instance && instance->bundleIdentifier && instance->version) {
            versions.emplace_back(instance->bundleIdentifier(), instance->version());
        }
    }
    // The platform's own entry always comes last, so the result is never empty.
    versions.emplace_back(kBundleID, kVersion);
    return versions;
}

std::optional<std::string> Cairn::APIKey()
{
    {
        std::lock_guard lock(m_mutex);
        // A cached empty key means there is none; it answers nullopt without logging again.
        if (m_APIKey)
            return m_APIKey->empty() ? std::nullopt : m_APIKey;
    }
    // cairnConfig() throws unless APIKey is a string, so the dereference only ever runs on one.
    // The read happens outside m_mutex because cairnConfig() takes that lock itself.
    auto key = *cairnConfig()->get(kConfigAPIKeyKey).string();
    std::lock_guard lock(m_mutex);
    // A key set by setAPIKey() while Info.plist was being read wins over the file's value.
    if (!m_APIKey)
        m_APIKey = key;
    if (m_APIKey->empty()) {
        logCairn(
            "Cairn API Key is nil! Cairn won't work unless there is a valid API Key setup in Info.plist");
        return std::nullopt;
    }
    return m_APIKey;
}

void Cairn::setAPIKey(std::string key)
{
    std::lock_guard lock(m_mutex);
    m_APIKey = std::move(key);
}

DictionaryRef Cairn::cairnConfig()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_cairnConfig)
            return m_cairnConfig;
    }
    const std::string name = kPlatformClassName;
    auto info = platform::foundation::Bundle::main()->infoDictionary();
    // An empty Info.plist counts as missing.
    if (info->empty())
        throw CRNException("[" + name + "] Cannot find Info.plist.");
    auto config = info->get(kInfoPlistConfigKey).dictionary();
    if (!config) {
        throw CRNException(
            "[" + name + "] Value of Info.plist key \"" + kInfoPlistConfigKey + "\" must be a NSDictionary.");
    }
    // A missing "Kits" is fine. One of another type is only logged, and
    // configurationDictionaryForKitClass() then answers null for every kit.
    if (auto kits = config->get(kConfigKitsKey); !kits.isNull() && !kits.array())
        logCairn(
            "[" + name + "] Value of Info.plist[" + name + "][" + kConfigKitsKey + "] should be a NSArray.");
    if (!config->get(kConfigAPIKeyKey).string()) {
        throw CRNException("[" + name + "] Value of Info.plist[" + name + "][" + kConfigAPIKeyKey
            + "] must contain your " + name + " API Key.");
    }
    std::lock_guard lock(m_mutex);
    // Two threads that both missed the cache both validate, and the last one to reach here sets
    // the cache.
    m_cairnConfig = config->deepCopy();
    return m_cairnConfig;
}

DictionaryRef Cairn::configurationDictionaryForKitClass(const std::string& kitName)
{
    auto kits = cairnConfig()->get(kConfigKitsKey).array();
    if (!kits)
        return nullptr;
    for (const auto& entry : *kits) {
        auto kit = entry.dictionary();
        // An entry that is no dictionary, or whose KitName does not equal kitName, is skipped;
        // only the first match is used.
        if (!kit || kit->get(kConfigKitNameKey) != Value(kitName))
            continue;
        auto configuration = Dictionary::make();
        auto obfuscated = kit->get(kConfigObfuscatedKitInfoKey);
        if (const auto* text = obfuscated.string()) {
            configuration = CRNObfuscator::dictionaryWithObfuscatedData(*text);
        } else if (const auto* bytes = obfuscated.bytes()) {
            configuration
                = CRNObfuscator::dictionaryWithObfuscatedData(std::string(bytes->begin(), bytes->end()));
        }
        // KitInfo entries are set over the base, so a shared key takes the KitInfo value:
        // {a:1,b:2} unpacked with KitInfo {b:3} gives {a:1,b:3}. A matching entry with neither key
        // answers an empty dictionary, not null.
        if (auto info = kit->get(kConfigKitInfoKey).dictionary()) {
            for (const auto& [key, value] : info->entries())
                configuration->set(key, value);
        }
        return configuration;
    }
    return nullptr;
}

DictionaryRef Cairn::configurationDictionaryForKit(const Kit& kit)
{
    return configurationDictionaryForKitClass(kit.kitName());
}

std::vector<std::shared_ptr<const CRNKitClass>> Cairn::kitClasses() const
{
    std::lock_guard lock(m_mutex);
    return m_kitClasses;
}

bool Cairn::isStarted() const
{
    std::lock_guard lock(m_mutex);
    return m_started;
}

std::string Cairn::installID() const
{
    // Every identity getter runs initialisation first, so the first one asked in a process, or
    // after reset(), reads the defaults store.
    initializeIfNeeded();
    std::lock_guard lock(m_mutex);
    return m_installID;
}

bool Cairn::isFirstInstall() const
{
    initializeIfNeeded();
    std::lock_guard lock(m_mutex);
    return m_isFirstInstall;
}

std::string Cairn::executionIdentifier() const
{
    initializeIfNeeded();
    std::lock_guard lock(m_mutex);
    return m_executionIdentifier;
}

std::optional<std::string> Cairn::instanceIdentifier() const
{
    initializeIfNeeded();
    std::lock_guard lock(m_mutex);
    if (!m_applicationIdentifierModel)
        return std::nullopt;
    return m_applicationIdentifierModel->instanceIdentifier();
}

DictionaryRef Cairn::settings() const
{
    // Goes through settingsAndOnboardingManager(), so this also initialises the identities.
    return settingsAndOnboardingManager()->settingsModel()->settingsDictionary();
}

std::shared_ptr<const CRNApplicationIdentiferModel> Cairn::applicationIdentifierModel() const
{
    initializeIfNeeded();
    std::lock_guard lock(m_mutex);
    return m_applicationIdentifierModel;
}

std::shared_ptr<CRNSettingsOnboardingManager> Cairn::settingsAndOnboardingManager() const
{
    initializeIfNeeded();
    std::lock_guard lock(m_mutex);
    return m_settingsAndOnboardingManager;
}

bool Cairn::debug() const
{
    // debug() and the advertising token accessors never trigger initialisation.
    std::lock_guard lock(m_mutex);
    return m_debug;
}

void Cairn::setDebug(bool debug)
{
    std::lock_guard lock(m_mutex);
    m_debug = debug;
}

std::string Cairn::advertisingToken() const
{
    std::lock_guard lock(m_mutex);
    return m_advertisingToken;
}

void Cairn::setAdvertisingToken(std::string token)
{
    std::lock_guard lock(m_mutex);
    m_advertisingToken = std::move(token);
}

void Cairn::reset()
{
    // Holding m_startMutex keeps reset() from running in the middle of a start on another thread.
    std::lock_guard startLock(m_startMutex);
    std::shared_ptr<CRNSettingsOnboardingManager> manager;
    {
        std::lock_guard lock(m_mutex);
        // The manager is moved out so that it is destroyed after m_mutex is released. The
        // identities stay, but they are rewritten because initializeIfNeeded() then finds no
        // manager.
        manager = std::move(m_settingsAndOnboardingManager);
        m_applicationIdentifierModel = nullptr;
        m_APIKey.reset();
        m_cairnConfig = nullptr;
        m_kitClasses.clear();
        m_started = false;
        m_debug = false;
        m_advertisingToken.clear();
    }
    // m_startAttempted is guarded by m_startMutex alone.
    m_startAttempted = false;
    // Its downloads end cancelled; the identities are made anew on next use.
    manager.reset();
}

}
