/*
 * Implements the process-wide Ember kit: its one-time start and the app-facing calls. The start
 * brings up the beta controller, then the crash reporting controller, then Tally. The app-facing
 * calls forward to user logging, exception recording, the web-view monitor and the Cairn platform.
 * m_mutex guards the delegate and both controllers, and m_startMutex serializes start() and
 * reset(); reset() takes the two locks in the same order as start(). Replaced delegates are kept
 * in m_formerDelegates, so the raw m_crashDelegate pointer read while crashing always points at a
 * live object until reset().
 */
#include "kit/crash/Ember.h"

#include "kit/analytics/Tally.h"
#include "kit/core/CRNHost.h"
#include "kit/core/Cairn.h"
#include "kit/crash/EMBApplication.h"
#include "kit/crash/EMBFileManager.h"
#include "kit/crash/EMBUserLogging.h"
#include "kit/crash/EMBWebViewMonitor.h"
#include "kit/crash/capture/EMBDemangle.h"
#include "kit/crash/capture/EMBException.h"
#include "kit/crash/capture/EMBProfiling.h"

#include "platform/foundation/Dictionary.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainQueue.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <typeinfo>

namespace kit {
namespace {

const platform::foundation::Log& emberLog()
{
    static const platform::foundation::Log log("[Ember]");
    return log;
}

std::string addressText(const void* object)
{
    char address[32];
    // "%p" text of the address; 32 bytes hold any pointer's text.
    std::snprintf(address, sizeof address, "%p", object);
    return address;
}

// "<TypeName: 0x…>", as an object describes itself in a log line.
template<typename T> std::string describe(const T& object)
{
    // For a polymorphic type, typeid names the object's dynamic type, so a delegate subclass logs
    // as "<ItsSubclass: 0x…>".
    return "<" + EMBDemangleTypeName(typeid(object).name()) + ": " + addressText(&object) + ">";
}

}

std::shared_ptr<Ember> Ember::sharedInstance()
{
    // Never destroyed: the kits' queues may still use it while the process exits.
    static auto* kit = new std::shared_ptr<Ember>(new Ember);
    // Each caller gets a copy sharing ownership. Because the kit is owned by a shared_ptr, the
    // shared_from_this and weak_from_this calls in start() are valid.
    return *kit;
}

std::shared_ptr<Ember> Ember::init()
{
    return sharedInstance();
}

std::shared_ptr<Ember> Ember::startWithAPIKey(
    const std::string& apiKey, std::shared_ptr<EmberDelegate> delegate)
{
    auto ember = sharedInstance();
    // A null delegate leaves the current delegate in place.
    if (delegate)
        ember->setDelegate(std::move(delegate));
    // The key is set on the platform before Cairn::with receives the kit.
    Cairn::sharedSDK().setAPIKey(apiKey);
    Cairn::with({ ember });
    return ember;
}

std::shared_ptr<Ember> Ember::startWithAPIKey(const std::string& apiKey, double)
{
    emberLog().write("Warning, startWithAPIKey:afterDelay: is deprecated.");
    // The delay argument is dropped; the start runs at once.
    return startWithAPIKey(apiKey);
}

std::shared_ptr<Ember> Ember::startWithAPIKey(
    const std::string& apiKey, std::shared_ptr<EmberDelegate> delegate, double)
{
    emberLog().write("Warning, startWithAPIKey:delegate:afterDelay: is deprecated.");
    return startWithAPIKey(apiKey, std::move(delegate));
}

void Ember::start()
{
    // The lock is held through the whole start. A concurrent caller waits for it to finish, then
    // sees m_startRan and returns.
    std::lock_guard startLock(m_startMutex);
    if (m_startRan)
        return;
    // Set before the work, so a re-entrant call from inside the start returns at once.
    m_startRan = true;

    auto mark = EMBProfilingStart();
    emberLog().write(std::string("Version ") + kDisplayVersion + " (" + kBuildVersion + ")");
    if (Cairn::sharedSDK().debug())
        emberLog().write("Running on " + CRNHostModelInfo() + ", " + CRNHostOSDisplayVersion() + " ("
            + CRNHostOSBuildVersion().value_or("(null)") + ")");
    // The strong capture keeps the kit alive until the main queue runs the check, which happens
    // after start() has returned.
    platform::foundation::mainQueue().async([self = shared_from_this()] { self->checkDelegate(); });

    std::shared_ptr<EMBBetaController> beta;
    if (EMBBetaController::isBetaSupported()) {
        // The controller gets only a weak reference to its delegate, the kit.
        beta = EMBBetaController::initWithDelegate(weak_from_this());
        if (!beta->start())
            emberLog().write("Beta could not be initialized");
        std::lock_guard lock(m_mutex);
        m_betaController = beta;
    }
    // With no beta controller or no token, nullopt goes to both crash reporting and Tally.
    auto betaToken = beta ? beta->betaToken() : std::nullopt;

    auto controller = EMBCrashReportingController::initWithFileManager(
        std::make_shared<EMBFileManager>(), weak_from_this());
    {
        std::lock_guard lock(m_mutex);
        // Stored before it is started, so isEmberStarted() turns true even if the start below
        // fails.
        m_crashReportingController = controller;
    }
    // Atomic, so isCrashReportingRunning() can read it without the start lock.
    m_crashReportingRunning = controller->startWithProfilingMark(mark, betaToken);
    if (!m_crashReportingRunning)
        emberLog().write("Crash reporting could not be initialized");

    Tally::startWithBetaToken(betaToken);
}

void Ember::checkDelegate()
{
    auto delegate = this->delegate();
    if (!delegate)
        return;
    if (delegate->implementsDeprecatedMethods())
        emberLog().write("The Ember delegate '" + describe(*delegate)
            + "' implements deprecated methods.  Please see Ember for details.");
    // Short-circuits, so emberCanUseBackgroundSessions is only called on a delegate that
    // implements it.
    if (delegate->implementsCanUseBackgroundSessions() && delegate->emberCanUseBackgroundSessions(*this)
        && EMBApplicationIsExtension())
        emberLog().write(
            "Background sessions are not supported in extensions. Please see Ember for details.");
}

std::optional<std::string> Ember::APIKey() const
{
    return Cairn::sharedSDK().APIKey();
}

std::string Ember::installID() const
{
    return Cairn::sharedSDK().installID();
}

bool Ember::isFirstInstall() const
{
    return Cairn::sharedSDK().isFirstInstall();
}

std::shared_ptr<EMBCrashReportingController> Ember::crashReportingController() const
{
    std::lock_guard lock(m_mutex);
    return m_crashReportingController;
}

std::shared_ptr<EMBBetaController> Ember::betaController() const
{
    std::lock_guard lock(m_mutex);
    return m_betaController;
}

void Ember::setDebugMode(bool debug)
{
    Cairn::sharedSDK().setDebug(debug);
    if (isEmberStarted())
        emberLog().write("Warning, consider enabling debug mode before starting Ember");
}

bool Ember::debugMode() const
{
    return Cairn::sharedSDK().debug();
}

void Ember::setDelegate(std::shared_ptr<EmberDelegate> delegate)
{
    {
        std::lock_guard lock(m_mutex);
        // The old delegate is kept rather than released, since a crashing thread may still hold
        // its raw pointer.
        if (m_delegate)
            m_formerDelegates.push_back(m_delegate);
        m_delegate = std::move(delegate);
        // Updated under the lock together with m_delegate; the crash callback reads it without
        // taking the lock.
        m_crashDelegate = m_delegate.get();
    }
    if (isEmberStarted())
        emberLog().write(
            "Warning, setting delegate after start. Make sure to set the Ember delegate before calling "
            "startWithAPIKey:.., or +[Cairn with...] to avoid missing some delegate callbacks.");
}

std::shared_ptr<EmberDelegate> Ember::delegate() const
{
    std::lock_guard lock(m_mutex);
    return m_delegate;
}

// Kept out of line and apart, so that the test crash's report names this function as its frame 0.
__attribute__((noinline)) void Ember::crash()
{
    // No further code runs after the trap, which matches the [[noreturn]] declaration.
    __builtin_trap();
}

void Ember::throwException()
{
    EMBExceptionRaiseTestCppException();
}

void Ember::setUserIdentifier(const std::string& identifier)
{
    EMBUserLoggingRecordInternalKeyValue(kUserIdentifierKey, identifier);
}

void Ember::setUserName(const std::string& name)
{
    EMBUserLoggingRecordInternalKeyValue(kUserNameKey, name);
}

void Ember::setUserEmail(const std::string& email)
{
    EMBUserLoggingRecordInternalKeyValue(kUserEmailKey, email);
}

void Ember::setDevelopmentPlatformName(const std::string& name)
{
    EMBUserLoggingRecordInternalKeyValue(kDevelopmentPlatformNameKey, name);
}

void Ember::setDevelopmentPlatformVersion(const std::string& version)
{
    EMBUserLoggingRecordInternalKeyValue(kDevelopmentPlatformVersionKey, version);
}

std::optional<std::string> Ember::developmentPlatformName() const
{
    emberLog().write("developmentPlatformName is write-only");
    return std::nullopt;
}

std::optional<std::string> Ember::developmentPlatformVersion() const
{
    emberLog().write("developmentPlatformVersion is write-only");
    return std::nullopt;
}

void Ember::setObjectValue(const platform::foundation::Value& value, const std::string& key)
{
    EMBUserLoggingRecordUserKeyValue(key, value);
}

void Ember::setIntValue(std::int32_t value, const std::string& key)
{
    // The int converts to a Value on the way to setObjectValue.
    setObjectValue(value, key);
}

void Ember::setBoolValue(bool value, const std::string& key)
{
    setObjectValue(value, key);
}

void Ember::setFloatValue(float value, const std::string& key)
{
    // The number the float's own shortest text names, so that the report shows 0.1 for 0.1f rather than
    // the float's exact binary value (0.10000000149011612).
    std::array<char, 32> text {};
    // to_chars with no format writes the shortest text that reads back as the same float.
    auto written = std::to_chars(text.data(), text.data() + text.size(), value);
    double shortest = static_cast<double>(value);
    // Parsed as a double. If parsing fails, shortest keeps the plain widened value set above.
    std::from_chars(text.data(), written.ptr, shortest);
    setObjectValue(shortest, key);
}

void Ember::recordError(
    const platform::foundation::Error& error, const platform::foundation::DictionaryRef& additionalUserInfo)
{
    // The record gets a shallow copy of the caller's dictionary; a null dictionary stays null.
    EMBUserLoggingRecordError(error, additionalUserInfo ? additionalUserInfo->shallowCopy() : nullptr);
}

void Ember::recordCustomExceptionName(
    const std::string& name, const std::string& reason, const std::vector<EMBStackFrame>& frames)
{
    // Captured by value because the record may run later on the queue; the c_str pointers stay
    // valid inside the lambda.
    auto record = [name, reason, frames] {
        EMBExceptionRecord(EMBExceptionType::Custom, name.c_str(), reason.c_str(), frames, false);
    };
    if (auto* queue = EMBUserLoggingQueue())
        queue->async(record);
    else
        record();
}

bool Ember::monitorErrorsForUIWebView(platform::ui::WebView& webView)
{
    if (EMBWebViewMonitorView(webView))
        return true;
    emberLog().write("Unable to monitor UIWebView (" + addressText(&webView) + ")");
    return false;
}

bool Ember::handleWebViewShouldStartLoadWithRequest(
    platform::ui::WebView& webView, const std::string& url, platform::ui::WebViewNavigationType type)
{
    // Inverted: a handled report URL must not load, and any other URL may.
    return !EMBWebViewHandleLoadRequest(webView, url, type);
}

bool Ember::monitorErrorsForWKWebViewConfiguration(platform::ui::WebViewConfiguration& configuration)
{
    // The script is added only once the handler name has been registered, so pages are never given
    // a handler that does not exist.
    if (configuration.userContentController()->addScriptMessageHandler(
            shared_from_this(), kScriptMessageHandlerName)
        && EMBWebViewSetupConfigurationForMonitoring(configuration))
        return true;
    emberLog().write("Unable to monitor " + describe(configuration));
    return false;
}

void Ember::userContentControllerDidReceiveScriptMessage(
    platform::ui::UserContentController&, const platform::ui::ScriptMessage& message)
{
    if (!EMBWebViewHandleScriptMessage(message))
        emberLog().write("Unable to record exception from WKWebView");
}

void Ember::logEvent(const std::string& name, const platform::foundation::DictionaryRef& attributes)
{
    Tally::logCustomEventWithName(name, attributes);
}

void Ember::reset()
{
    // Takes the start lock first and m_mutex second, the same order start() uses.
    std::lock_guard startLock(m_startMutex);
    m_startRan = false;
    m_crashReportingRunning = false;
    std::lock_guard lock(m_mutex);
    m_delegate = nullptr;
    m_crashDelegate = nullptr;
    // Releases the replaced delegates. This is only sound once no crash callback can read
    // m_crashDelegate.
    m_formerDelegates.clear();
    m_betaController = nullptr;
    m_crashReportingController = nullptr;
}

}
