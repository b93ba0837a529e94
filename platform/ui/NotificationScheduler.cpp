/*
 * Keeps the process's scheduled and delivered local notifications, the icon badge number and the
 * notification settings, all behind one mutex. Notifications are stored with their user
 * information deep-copied and handed out the same way. Each read of the lists and each cancel
 * first moves the notifications that are due into the delivered list. Registering settings
 * intersects the requested types with the allowed ones, stores the result, and posts it to the
 * handler on the main queue after the lock is released.
 */
#include "platform/ui/NotificationScheduler.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/MainQueue.h"

#include <algorithm>

namespace platform::ui {

namespace {

// The copy's userInfo is replaced by its deepCopy, so later edits on either side do not reach the
// other.
LocalNotification copied(const LocalNotification& notification)
{
    auto copy = notification;
    if (copy.userInfo)
        copy.userInfo = copy.userInfo->deepCopy();
    return copy;
}

std::vector<LocalNotification> copied(const std::vector<LocalNotification>& notifications)
{
    std::vector<LocalNotification> copies;
    copies.reserve(notifications.size());
    for (const auto& notification : notifications)
        copies.push_back(copied(notification));
    return copies;
}

}

NotificationScheduler& NotificationScheduler::shared()
{
    static NotificationScheduler scheduler;
    return scheduler;
}

void NotificationScheduler::scheduleLocalNotification(const LocalNotification& notification)
{
    std::lock_guard lock(m_mutex);
    m_scheduled.push_back(copied(notification));
}

void NotificationScheduler::scheduleLocalNotifications(const std::vector<LocalNotification>& notifications)
{
    // The deep copies are made before the lock is taken, so copying does not hold the mutex.
    auto copies = copied(notifications);
    std::lock_guard lock(m_mutex);
    m_scheduled.insert(
        m_scheduled.end(), std::make_move_iterator(copies.begin()), std::make_move_iterator(copies.end()));
}

std::vector<foundation::Value> NotificationScheduler::scheduledUserInfoValues(std::string_view key)
{
    std::lock_guard lock(m_mutex);
    // Due notifications are delivered first, so the values describe only those still to fire.
    deliverDueNotifications();
    std::vector<foundation::Value> values;
    values.reserve(m_scheduled.size());
    for (const auto& notification : m_scheduled)
        values.push_back(
            notification.userInfo ? notification.userInfo->get(key).deepCopy() : foundation::Value());
    return values;
}

std::vector<LocalNotification> NotificationScheduler::scheduledLocalNotifications()
{
    std::lock_guard lock(m_mutex);
    deliverDueNotifications();
    return copied(m_scheduled);
}

std::vector<LocalNotification> NotificationScheduler::deliveredLocalNotifications()
{
    std::lock_guard lock(m_mutex);
    deliverDueNotifications();
    return copied(m_delivered);
}

void NotificationScheduler::cancelLocalNotification(const LocalNotification& notification)
{
    std::lock_guard lock(m_mutex);
    deliverDueNotifications();
    // Matches by LocalNotification's operator== and removes only the first equal entry.
    auto found = std::find(m_scheduled.begin(), m_scheduled.end(), notification);
    if (found != m_scheduled.end())
        m_scheduled.erase(found);
}

void NotificationScheduler::cancelAllLocalNotifications()
{
    std::lock_guard lock(m_mutex);
    deliverDueNotifications();
    m_scheduled.clear();
}

long NotificationScheduler::applicationIconBadgeNumber() const
{
    std::lock_guard lock(m_mutex);
    return m_badgeNumber;
}

void NotificationScheduler::setApplicationIconBadgeNumber(long number)
{
    std::lock_guard lock(m_mutex);
    m_badgeNumber = number;
}

void NotificationScheduler::registerUserNotificationSettings(UserNotificationSettings requested)
{
    UserNotificationSettings allowed;
    std::shared_ptr<SettingsRegistered> registered;
    {
        std::lock_guard lock(m_mutex);
        // For example, requesting Badge|Alert (5) while Sound|Alert (6) are allowed gives Alert
        // (4); the mask with All drops any bit outside the three types.
        allowed.types = requested.types & m_userAllowedTypes & UserNotificationSettings::All;
        m_current = allowed;
        // The handler is taken under the lock but called later on the main queue, so a handler
        // that calls back into the scheduler does not try to lock the same non-recursive mutex.
        registered = m_registered;
    }
    if (!registered)
        return;
    foundation::mainQueue().async([registered, allowed] { (*registered)(allowed); });
}

UserNotificationSettings NotificationScheduler::currentUserNotificationSettings() const
{
    std::lock_guard lock(m_mutex);
    return m_current;
}

void NotificationScheduler::setSettingsRegistered(SettingsRegistered registered)
{
    std::lock_guard lock(m_mutex);
    // Held through a shared_ptr so that a call already posted keeps the handler it captured, even
    // after it is replaced or cleared here.
    m_registered = registered ? std::make_shared<SettingsRegistered>(std::move(registered)) : nullptr;
}

void NotificationScheduler::setUserAllowedTypes(unsigned types)
{
    std::lock_guard lock(m_mutex);
    m_userAllowedTypes = types;
}

void NotificationScheduler::reset()
{
    std::lock_guard lock(m_mutex);
    m_scheduled.clear();
    m_delivered.clear();
    m_badgeNumber = 0;
    m_current = {};
    m_userAllowedTypes = UserNotificationSettings::All;
    m_registered = nullptr;
}

void NotificationScheduler::deliverDueNotifications()
{
    // Notifications still in the future stay at the front in scheduled order; those with fireDate
    // at or before now move to the end. For example, at now 20, A(10), B(5), C(30) leaves C
    // scheduled, and B then A are delivered after the sort by fire date. Equal fire dates keep
    // their scheduled order.
    auto now = foundation::now();
    auto due = std::stable_partition(m_scheduled.begin(), m_scheduled.end(),
        [&](const LocalNotification& notification) { return notification.fireDate > now; });
    std::vector<LocalNotification> fired(
        std::make_move_iterator(due), std::make_move_iterator(m_scheduled.end()));
    m_scheduled.erase(due, m_scheduled.end());
    std::stable_sort(fired.begin(), fired.end(),
        [](const LocalNotification& a, const LocalNotification& b) { return a.fireDate < b.fireDate; });
    for (auto& notification : fired)
        m_delivered.push_back(std::move(notification));
}

}
