/*
 * Drives the single application object: each life-cycle step calls the delegate, then posts the
 * matching notification, and moves the state among active, inactive and background. Notification,
 * badge and folder requests are passed on to the NotificationScheduler and Files. Callbacks given
 * to the scheduler, the main queue and the memory watcher hold a weak copy of m_lifetime, which
 * reset replaces, so callbacks made before a reset do nothing after it. applicationMain builds the
 * delegate, launches, watches memory pressure and runs the main queue until terminate stops it,
 * then lets background tasks finish; delegate classes can be registered by name for its string
 * overload.
 */
#include "platform/ui/Application.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <stdexcept>

namespace platform::ui {

namespace {

// A function-local static, so the map exists before the first registration whenever that happens.
std::map<std::string, ApplicationDelegateFactory>& delegateClasses()
{
    static std::map<std::string, ApplicationDelegateFactory> classes;
    return classes;
}

bool hasScheme(const std::string& url)
{
    // The scheme must be at least one character before the first colon, start with a letter, and
    // use only letters, digits, '+', '-' and '.': "mailto:x" passes, while ":x", "1a:x" and "a
    // b:x" fail.
    auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    if (!std::isalpha(static_cast<unsigned char>(url[0])))
        return false;
    return std::all_of(url.begin(), url.begin() + std::ptrdiff_t(colon), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

}

Application& Application::shared()
{
    // Never destroyed: the delegate's windows and screens must not outlive the statics they use at exit.
    static Application* application = new Application;
    return *application;
}

void Application::setDelegate(std::shared_ptr<ApplicationDelegate> delegate)
{
    m_delegate = std::move(delegate);
}

void Application::setStatusBarOrientation(InterfaceOrientation orientation)
{
    // exchange returns the previous orientation, so the notification is posted only on a real
    // change.
    if (m_statusBarOrientation.exchange(orientation) != orientation)
        post(didChangeStatusBarOrientationNotification);
}

void Application::post(const char* name)
{
    foundation::NotificationCenter::defaultCenter().post(name, this);
}

bool Application::launch(const foundation::DictionaryRef& options)
{
    if (!m_delegate)
        throw std::logic_error("Application::launch needs a delegate");
    if (m_launched)
        throw std::logic_error("the application is launched already");
    m_launched = true;
    // This callback can outlive a reset; once reset replaces m_lifetime the weak copy expires and
    // the call is dropped.
    std::weak_ptr<const char> alive = m_lifetime;
    NotificationScheduler::shared().setSettingsRegistered(
        [this, alive](const UserNotificationSettings& settings) {
            if (alive.expired() || !m_delegate)
                return;
            // A local copy keeps the delegate alive even if the call replaces or clears it.
            auto delegate = m_delegate;
            delegate->didRegisterUserNotificationSettings(*this, settings);
        });
    auto delegate = m_delegate;
    bool launched = delegate->didFinishLaunching(*this, options);
    // The notification and activation happen even when the delegate answered false; that answer is
    // only returned.
    post(didFinishLaunchingNotification);
    becomeActive();
    return launched;
}

void Application::becomeActive()
{
    if (m_state == ApplicationState::Active)
        return;
    m_state = ApplicationState::Active;
    if (auto delegate = m_delegate)
        delegate->didBecomeActive(*this);
    post(didBecomeActiveNotification);
}

void Application::resignActive()
{
    if (m_state != ApplicationState::Active)
        return;
    if (auto delegate = m_delegate)
        delegate->willResignActive(*this);
    post(willResignActiveNotification);
    // The state changes after the delegate and observers hear willResignActive, so during those
    // calls applicationState still reads Active.
    m_state = ApplicationState::Inactive;
}

void Application::enterBackground()
{
    if (m_state == ApplicationState::Background)
        return;
    // From Active this resigns first; from Inactive it goes straight to Background.
    resignActive();
    m_state = ApplicationState::Background;
    m_backgroundTasks.leaveForeground();
    if (auto delegate = m_delegate)
        delegate->didEnterBackground(*this);
    post(didEnterBackgroundNotification);
}

void Application::enterForeground()
{
    if (m_state != ApplicationState::Background)
        return;
    m_backgroundTasks.enterForeground();
    if (auto delegate = m_delegate)
        delegate->willEnterForeground(*this);
    post(willEnterForegroundNotification);
    m_state = ApplicationState::Inactive;
    becomeActive();
}

void Application::terminate()
{
    if (auto delegate = m_delegate)
        delegate->willTerminate(*this);
    post(willTerminateNotification);
    m_backgroundTasks.leaveForeground();
    // Stopping the main queue makes applicationMain's run() return, after which background tasks
    // get their time.
    foundation::mainQueue().stop();
}

Application::BackgroundTaskIdentifier Application::beginBackgroundTask(
    const std::string& name, std::function<void()> expirationHandler)
{
    return m_backgroundTasks.begin(name, std::move(expirationHandler));
}

void Application::endBackgroundTask(BackgroundTaskIdentifier identifier)
{
    m_backgroundTasks.end(identifier);
}

void Application::receiveMemoryWarning()
{
    if (auto delegate = m_delegate)
        delegate->didReceiveMemoryWarning(*this);
    post(didReceiveMemoryWarningNotification);
}

void Application::watchMemoryPressure(std::optional<MemoryPressureSource> source)
{
    // The old watcher is destroyed before the new one is made, so two watches never overlap.
    m_memoryPressureWatcher.reset();
    std::weak_ptr<const char> alive = m_lifetime;
    m_memoryPressureWatcher = std::make_unique<MemoryPressureWatcher>(source, [this, alive] {
        if (!alive.expired())
            receiveMemoryWarning();
    });
}

std::shared_ptr<Window> Application::keyWindow() const
{
    return Window::keyWindow();
}

void Application::updateStatusBarAppearance()
{
    auto window = keyWindow();
    if (!window)
        return;
    if (auto root = ViewController::rootViewController(*window))
        m_statusBarStyle = root->effectiveStatusBarStyle();
}

bool Application::canOpenURL(const std::string& url) const
{
    return hasScheme(url);
}

bool Application::openURL(const std::string& url)
{
    if (!canOpenURL(url))
        return false;
    m_openedURLs.push_back(url);
    return true;
}

bool Application::handleOpenURL(const std::string& url, const std::optional<std::string>& sourceApplication,
    const foundation::Value& annotation)
{
    auto delegate = m_delegate;
    return delegate && delegate->openURL(*this, url, sourceApplication, annotation);
}

void Application::scheduleLocalNotification(const LocalNotification& notification)
{
    NotificationScheduler::shared().scheduleLocalNotification(notification);
    // A fire date already past gives a delay of zero, so delivery is checked on the next turn of
    // the main queue.
    double delay = std::max(0.0, notification.fireDate.secondsSince(foundation::now()));
    std::weak_ptr<const char> alive = m_lifetime;
    foundation::mainQueue().after(delay, [this, alive] {
        if (!alive.expired())
            deliverFiredNotifications();
    });
}

void Application::deliverFiredNotifications()
{
    auto delivered = NotificationScheduler::shared().deliveredLocalNotifications();
    // m_deliveredSeen counts notifications already handled, and restarts at zero if the
    // scheduler's list got shorter. Example: seen 3 and 5 delivered, so the delegate hears items 3
    // and 4 and the count becomes 5.
    if (m_deliveredSeen > delivered.size())
        m_deliveredSeen = 0;
    std::size_t first = m_deliveredSeen;
    m_deliveredSeen = delivered.size();
    // Notifications that arrive while not active are counted as seen and never reported to the
    // delegate later.
    if (m_state != ApplicationState::Active)
        return;
    auto delegate = m_delegate;
    for (std::size_t i = first; delegate && i < delivered.size(); ++i)
        delegate->didReceiveLocalNotification(*this, delivered[i]);
}

std::vector<LocalNotification> Application::scheduledLocalNotifications() const
{
    return NotificationScheduler::shared().scheduledLocalNotifications();
}

void Application::cancelLocalNotification(const LocalNotification& notification)
{
    NotificationScheduler::shared().cancelLocalNotification(notification);
}

void Application::cancelAllLocalNotifications()
{
    NotificationScheduler::shared().cancelAllLocalNotifications();
}

long Application::applicationIconBadgeNumber() const
{
    return NotificationScheduler::shared().applicationIconBadgeNumber();
}

void Application::setApplicationIconBadgeNumber(long number)
{
    NotificationScheduler::shared().setApplicationIconBadgeNumber(number);
}

void Application::registerUserNotificationSettings(UserNotificationSettings settings)
{
    NotificationScheduler::shared().registerUserNotificationSettings(settings);
}

UserNotificationSettings Application::currentUserNotificationSettings() const
{
    return NotificationScheduler::shared().currentUserNotificationSettings();
}

std::filesystem::path Application::bundleDirectory() const
{
    return foundation::Files::bundleDirectory();
}

std::optional<std::filesystem::path> Application::documentsDirectory() const
{
    return foundation::Files::documentsDirectory();
}

void Application::registerDelegateClass(const std::string& name, ApplicationDelegateFactory factory)
{
    if (!factory)
        throw std::invalid_argument("no factory for the application delegate class " + name);
    // emplace keeps an existing entry and reports false, so a repeated name throws and the first
    // factory stays.
    if (!delegateClasses().emplace(name, std::move(factory)).second)
        throw std::invalid_argument("an application delegate class named " + name + " is registered already");
}

bool Application::hasDelegateClass(const std::string& name)
{
    return delegateClasses().contains(name);
}

void Application::reset()
{
    m_delegate = nullptr;
    m_state = ApplicationState::Inactive;
    m_launched = false;
    m_statusBarStyle = StatusBarStyle::Default;
    m_statusBarOrientation = InterfaceOrientation::Portrait;
    m_openedURLs.clear();
    m_deliveredSeen = 0;
    // A fresh token expires the weak copies held by every callback scheduled before the reset.
    m_lifetime = std::make_shared<const char>('a');
    m_backgroundTasks.reset();
    m_memoryPressureWatcher.reset();
    NotificationScheduler::shared().reset();
}

int applicationMain(int, char**, const ApplicationDelegateFactory& factory)
{
    auto& application = Application::shared();
    // A missing factory, or one that returns null, ends applicationMain with 1 after a log line.
    application.setDelegate(factory ? factory() : nullptr);
    if (!application.delegate()) {
        foundation::Log().write("applicationMain: the delegate factory made no delegate");
        return 1;
    }
    if (!application.launch()) {
        foundation::Log().write("applicationMain: the application delegate refused to launch");
        return 1;
    }
    application.watchMemoryPressure();
    foundation::mainQueue().run();
    // After terminate, the queue runs again until the background tasks end or run out of time.
    application.backgroundTasks().runMainQueueUntilTasksEnd();
    return 0;
}

int applicationMain(int argc, char** argv, const std::string& delegateClassName)
{
    auto found = delegateClasses().find(delegateClassName);
    if (found == delegateClasses().end()) {
        foundation::Log().write("applicationMain: no application delegate class named " + delegateClassName);
        return 1;
    }
    return applicationMain(argc, argv, found->second);
}

}
