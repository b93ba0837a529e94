/*
 * Sets up crash reporting for a launch and answers what its network client and reports controller
 * ask. startWithProfilingMark checks the bundle identifier, the file manager's root and the
 * settings, then clears legacy folders and prepares this launch's directories. A marker file tells
 * whether the previous launch died early; the method then creates this launch's report,
 * initializes the capture context, and hands earlier reports and waiting packages on. Settings and
 * the reports controller are made on first use under m_mutex. The delegate is held weakly, and
 * each answer falls back to an empty value once it is gone.
 */
#include "kit/crash/EMBCrashReportingController.h"

#include "kit/core/Cairn.h"
#include "kit/crash/EMBFileManager.h"
#include "kit/crash/EMBInternalReport.h"
#include "kit/crash/EMBKitLog.h"
#include "kit/crash/EMBLaunchMarker.h"
#include "kit/crash/EMBUserLogging.h"
#include "kit/crash/capture/EMBProfiling.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/MainQueue.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"

namespace kit {

using platform::foundation::Value;

namespace {

// Writes an internal key of this launch's report on the logging queue, once capture has set logging up.
void writeInternalKey(std::string key, Value value)
{
    // Keys written before the logging queue exists are dropped, not queued; key and value are
    // moved into the block because it runs after this call returns.
    if (auto* queue = EMBUserLoggingQueue()) {
        queue->async([key = std::move(key), value = std::move(value)] {
            EMBUserLoggingWriteInternalKeyValue(key, value);
        });
    }
}

// The orientation enum is stored as a 64-bit integer, so the report holds a plain number.
Value deviceOrientation()
{
    return Value(std::int64_t(platform::ui::Device::current().orientation()));
}

Value interfaceOrientation()
{
    return Value(std::int64_t(platform::ui::Application::shared().statusBarOrientation()));
}

// An empty bundle identifier counts as missing, the same as none at all.
std::optional<std::string> mainBundleIdentifier()
{
    auto identifier = platform::foundation::Bundle::main()->bundleIdentifier();
    if (identifier && identifier->empty())
        return std::nullopt;
    return identifier;
}

}

const EMBKitLog& EMBCrashReportingController::crashLog()
{
    // Never destroyed: a submission's outcome may still be logged on the work queue while the process exits.
    static const auto* log = new EMBKitLog("[Ember:Crash]");
    return *log;
}

// The network client takes the controller itself, which exists as a shared_ptr only after
// make_shared, so the client is made here rather than in the constructor.
std::shared_ptr<EMBCrashReportingController> EMBCrashReportingController::initWithFileManager(
    std::shared_ptr<EMBFileManager> fileManager, std::weak_ptr<EMBCrashReportingControllerDelegate> delegate)
{
    auto controller
        = std::make_shared<EMBCrashReportingController>(std::move(fileManager), std::move(delegate));
    controller->m_networkClient
        = EMBNetworkClient::create(controller->m_operationQueue, controller->m_fileManager, controller);
    return controller;
}

EMBCrashReportingController::EMBCrashReportingController(
    std::shared_ptr<EMBFileManager> fileManager, std::weak_ptr<EMBCrashReportingControllerDelegate> delegate)
    : m_fileManager(std::move(fileManager))
    , m_delegate(std::move(delegate))
    , m_operationQueue(std::make_shared<platform::foundation::OperationQueue>(kWorkQueueName, 1))
{
}

// Lets the client finish its tasks before invalidating it; the check covers a controller built
// without initWithFileManager.
EMBCrashReportingController::~EMBCrashReportingController()
{
    if (m_networkClient)
        m_networkClient->finishTasksAndInvalidate();
}

// Returns whether this launch has a report to record into; every early false return leaves crash
// capture unstarted.
bool EMBCrashReportingController::startWithProfilingMark(
    std::uint64_t mark, const std::optional<std::string>& betaToken)
{
    if (!mainBundleIdentifier()) {
        platform::foundation::Log("[Ember]").write(
            "An application must have a valid bundle idenifier in its Info.plist");
        return false;
    }
    // No folder of this home's own to keep reports in (the file manager said why): nothing is recorded.
    if (m_fileManager->rootPath().empty())
        return false;
    // Turning reporting off also deletes everything kept from earlier launches.
    if (!settings().crashReportingEnabled()) {
        crashLog().write("Reporting is disabled");
        m_fileManager->removeContentsOfAllPaths();
        return false;
    }
    // The legacy layout goes before this launch's directories are made: done later, it would take them too.
    m_fileManager->removeLegacyDirectories();
    if (!m_fileManager->prepareForNewLaunch())
        return false;

    // The marker exists here only when an earlier launch created it and never reached the main
    // queue's first turn, where setupCompleted removes it; it is then made anew for this launch.
    EMBLaunchMarker marker(launchMarkerPath());
    m_lastLaunchFailed = marker.exists();
    if (m_lastLaunchFailed)
        crashLog().progress("Last launch failed");
    marker.create();

    // Listed before setUpCurrentReport adds this launch's folder, so the current report is not
    // handled as an old one.
    auto earlierReports = m_fileManager->activePathContents();
    bool hasReport = setUpCurrentReport();
    startCrashReporter(mark, betaToken);

    // Packages that earlier launches left waiting, listed before this launch's own submissions (which run
    // on the work queue from now on) can add to them; an urgent submission that failed has left its
    // package there too, and is listed with them.
    auto waitingPackages = m_fileManager->preparedPathContents();
    // When processing reports that it made packages from the active reports, the list is taken
    // again so those packages are handed on too.
    if (processExistingActiveReports(earlierReports, m_lastLaunchFailed))
        waitingPackages = m_fileManager->preparedPathContents();
    handleRemainingProcessingReports();
    handleRemainingPreparedPackages(waitingPackages);

    // Recorded only after every step above, so the value covers the whole start.
    writeInternalKey("com.ember.kit-start-time", Value(EMBProfileEnd(mark)));
    return hasReport;
}

// Names the folder after the execution identifier. m_liveFolder is made only alongside a report,
// and a failure is logged and leaves m_currentReport null.
bool EMBCrashReportingController::setUpCurrentReport()
{
    auto identifier = Cairn::sharedSDK().executionIdentifier();
    auto path = m_fileManager->setupNewPathForExecutionIdentifier(identifier);
    m_currentReport = path ? EMBInternalReport::reportWithPath(*path, identifier) : nullptr;
    if (m_currentReport)
        m_liveFolder = std::make_unique<EMBLiveFolder>(*path);
    if (!m_currentReport)
        crashLog().write("Unable to setup a new report");
    return m_currentReport != nullptr;
}

void EMBCrashReportingController::startCrashReporter(
    std::uint64_t mark, const std::optional<std::string>& betaToken)
{
    // parameters holds only c_str pointers, so apiKey, installIdentifier and the report's strings
    // must live until EMBContextInitialize returns. Without a delegate, the keys are empty,
    // firstInstall is false and no callback target is set.
    auto delegate = m_delegate.lock();
    std::string apiKey = delegate ? delegate->APIKeyForCrashReportingController(*this).value_or("") : "";
    std::string installIdentifier = delegate ? delegate->installIDForCrashReportingController(*this) : "";
    auto settings = this->settings();

    EMBContextInitParameters parameters;
    parameters.apiKey = apiKey.c_str();
    parameters.betaToken = betaToken ? betaToken->c_str() : nullptr;
    parameters.installIdentifier = installIdentifier.c_str();
    parameters.firstInstall = delegate && delegate->isFirstInstallForCrashReportingController(*this);
    // Without a report, the context gets no report identifier or directory.
    if (m_currentReport) {
        parameters.reportIdentifier = m_currentReport->identifier().c_str();
        parameters.reportDirectory = m_currentReport->path().c_str();
    }
    parameters.errorReportingEnabled = settings.errorReportingEnabled();
    parameters.customExceptionsEnabled = settings.customExceptionsEnabled();
    parameters.maximumCustomExceptions = settings.maxCustomExceptions();
    parameters.errorLogBufferSize = settings.errorLogBufferSize();
    parameters.logBufferSize = settings.logBufferSize();
    parameters.maximumCustomKeys = settings.maxCustomKeys();
    // The controller is passed as the callback target only when the delegate asks for a crash
    // callback.
    if (delegate && delegate->shouldInstallCrashCallback())
        parameters.crashCallbackTarget = this;
    EMBContextInitialize(&parameters);

    observeApplicationState();
    setupCompleted(mark);
}

void EMBCrashReportingController::observeApplicationState()
{
    using platform::ui::Application;
    using platform::ui::Device;
    // The starting values are written at once, because the notifications below report only later
    // changes.
    writeInternalKey("com.ember.in-background", Value("0"));
    writeInternalKey("com.ember.device-orientation", deviceOrientation());
    writeInternalKey("com.ember.ui-orientation", interfaceOrientation());

    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    // Builds a handler that calls value() when the notification arrives, so each orientation read
    // is current.
    auto record = [](const char* key, std::function<Value()> value) {
        return [key, value = std::move(value)](
                   const platform::foundation::Notification&) { writeInternalKey(key, value()); };
    };
    m_observers = {
        center.addObserver(Application::willEnterForegroundNotification, nullptr,
            record("com.ember.in-background", [] { return Value("0"); })),
        center.addObserver(Application::didEnterBackgroundNotification, nullptr,
            record("com.ember.in-background", [] { return Value("1"); })),
        center.addObserver(Device::orientationDidChangeNotification, nullptr,
            record("com.ember.device-orientation", deviceOrientation)),
        center.addObserver(Application::didChangeStatusBarOrientationNotification, nullptr,
            record("com.ember.ui-orientation", interfaceOrientation)),
    };
}

void EMBCrashReportingController::setupCompleted(std::uint64_t mark)
{
    auto& mainQueue = platform::foundation::mainQueue();
    // The weak capture means the delayed check neither keeps the controller alive nor touches a
    // destroyed one; EMBContextCheckHandlers runs either way.
    mainQueue.after(kSetupCheckDelay, [weak = weak_from_this()] {
        EMBContextCheckHandlers();
        auto self = weak.lock();
        // Warns only when prompting is on and the delegate does not take reports itself.
        if (self && self->shouldPrompt() && !self->delegateTakesReports()) {
            crashLog().write(
                "WARNING: the user prompt feature is enabled. As of Ember 3.0.0, implementing a user "
                "prompt is the application's responsibility. See Ember's notes about "
                "-emberDidDetectReportForLastExecution:completionHandler:");
        }
    });
    // The launch has lived to the main queue's first turn: it no longer counts as one that died early.
    mainQueue.async([marker = EMBLaunchMarker(launchMarkerPath()), mark] {
        // The marker was captured by value from the path, so this block needs no controller.
        marker.remove();
        writeInternalKey("com.ember.first-run-loop-time", Value(EMBProfileEnd(mark)));
    });
}

// The one marker path, shared by startWithProfilingMark and setupCompleted so that both touch the
// same file.
std::string EMBCrashReportingController::launchMarkerPath() const
{
    return m_fileManager->structurePath() + "/" + kLaunchMarkerName;
}

void EMBCrashReportingController::deliverCrashDelegateCallback()
{
    if (auto delegate = m_delegate.lock())
        delegate->detectedCrash();
}

// Asks the delegate once and caches the answer under m_mutex, so later changes are not seen; with
// no delegate, default EMBSettings are cached.
EMBSettings EMBCrashReportingController::settings()
{
    std::lock_guard lock(m_mutex);
    if (!m_settings) {
        auto delegate = m_delegate.lock();
        m_settings = delegate ? delegate->settingsForCrashReportingController(*this) : EMBSettings();
    }
    return *m_settings;
}

// Made on first use; it shares the controller's work queue, network client and file manager, and
// refers back to the controller only weakly.
std::shared_ptr<EMBReportsController> EMBCrashReportingController::reportsController()
{
    std::lock_guard lock(m_mutex);
    if (!m_reportsController) {
        m_reportsController = std::make_shared<EMBReportsController>(
            m_operationQueue, weak_from_this(), m_networkClient, m_fileManager);
    }
    return m_reportsController;
}

bool EMBCrashReportingController::delegateTakesReports()
{
    auto delegate = m_delegate.lock();
    return delegate && delegate->reportingControllerMustInformDelegateOfReports(*this);
}

bool EMBCrashReportingController::networkClientCanUseBackgroundSessions(EMBNetworkClient&)
{
    auto delegate = m_delegate.lock();
    return delegate && delegate->reportingControllerCanUseBackgroundSessions(*this);
}

// Upload results pass from the network client to the reports controller, creating it if it does
// not exist yet.
void EMBCrashReportingController::networkClientDidFinishUploadWithPath(
    EMBNetworkClient&, const std::string& path, const std::optional<platform::foundation::Error>& error)
{
    reportsController()->reportUploadAtPath(path, error);
}

EMBSettings EMBCrashReportingController::settingsForReportsController(EMBReportsController&)
{
    return settings();
}

std::string EMBCrashReportingController::APIKeyForReportsController(EMBReportsController&)
{
    auto delegate = m_delegate.lock();
    return delegate ? delegate->APIKeyForCrashReportingController(*this).value_or("") : "";
}

std::string EMBCrashReportingController::bundleIdentifierForReportsController(EMBReportsController&)
{
    return mainBundleIdentifier().value_or("");
}

}
