/*
 * Decides which conversion IDs get automated usage pings and drives the timer that sends them.
 * Public entry points take m_lock and call private helpers that expect it held, and the timer
 * callback takes the same lock. Enrolment builds a reporter, lines the grid end up with the
 * persisted one and queues catch-up pings, and only the first enrolment starts the self-rearming
 * main-queue timer. Every grid move is written to the defaults as well as the member.
 */
#include "conversion/ACTAutomatedUsageTracker.h"

#include "conversion/ACTApplication.h"
#include "conversion/ACTDevice.h"
#include "conversion/ACTLog.h"
#include "conversion/ACTReporter.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Defaults.h"
#include "platform/foundation/MainQueue.h"

#include <cmath>

namespace conversion {

using platform::foundation::mainQueue;

namespace {

// The smallest difference between two interval ends that counts.
constexpr double kTolerance { 0.01 };

double secondsNow()
{
    return platform::foundation::now().secondsSince1970;
}

// Stamps `reporter` with `timestamp` and sends its ping, on the main queue.
void queueReport(std::shared_ptr<ACTAutomatedUsageReporter> reporter, double timestamp)
{
    // The reporter is captured by value, so a ping queued before its ID is disabled still goes
    // out.
    mainQueue().async([reporter = std::move(reporter), timestamp] {
        reporter->setTimestamp(timestamp);
        reporter->report();
    });
}

}

void ACTAutomatedUsageTracker::enableAutomatedUsageReportingWithConversionID(const std::string& conversionID)
{
    ACTApplication::sharedApplication()
        ->automatedUsageTracker()
        ->lockAndEnableAutomatedUsageReportingWithConversionID(conversionID);
}

void ACTAutomatedUsageTracker::disableAutomatedUsageReportingWithConversionID(
    const std::optional<std::string>& conversionID)
{
    ACTApplication::sharedApplication()
        ->automatedUsageTracker()
        ->lockAndDisableAutomatedUsageReportingWithConversionID(conversionID);
}

double ACTAutomatedUsageTracker::persistentTimeToNextUsageIntervalSince1970()
{
    auto stored = platform::foundation::Defaults::standard()->value(kDefaultsKey);
    using Type = platform::foundation::Value::Type;
    if (stored.type() == Type::Integer || stored.type() == Type::Real)
        return *stored.number();
    if (!stored.isNull())
        ACTLog::logPublicMessage(std::string("the stored usage interval end (") + kDefaultsKey
            + ") is no number; the usage grid starts again.");
    return 0;
}

void ACTAutomatedUsageTracker::attemptToEnableAutomatedUsageReportingWithConversionID(
    const std::string& conversionID)
{
    std::lock_guard lock(m_lock);
    if (!m_disabledConversionIDs.contains(conversionID))
        enable(conversionID);
}

void ACTAutomatedUsageTracker::lockAndEnableAutomatedUsageReportingWithConversionID(
    const std::string& conversionID)
{
    std::lock_guard lock(m_lock);
    enable(conversionID);
}

void ACTAutomatedUsageTracker::lockAndDisableAutomatedUsageReportingWithConversionID(
    const std::optional<std::string>& conversionID)
{
    if (!conversionID)
        return;
    std::lock_guard lock(m_lock);
    // Erasing stops later grid pings for the ID, since reportingIntervalElapsed only walks
    // m_reporters, while the timer keeps running for the others.
    m_reporters.erase(*conversionID);
    m_disabledConversionIDs.insert(*conversionID);
}

bool ACTAutomatedUsageTracker::isAutomatedUsageReportingDisabledForConversionID(
    const std::string& conversionID) const
{
    std::lock_guard lock(m_lock);
    return m_disabledConversionIDs.contains(conversionID);
}

double ACTAutomatedUsageTracker::timeSince1970ToEndOfCurrentUsageIntervalBasedOnPriorUsageInterval(
    double prior) const
{
    double now = secondsNow();
    if (prior == 0)
        return now + m_reportingTimeInterval;
    // An interval that ends this very instant has elapsed: the timer fires at the end it waits for.
    if (now >= prior)
        return prior + m_reportingTimeInterval * std::trunc((now - prior) / m_reportingTimeInterval + 1);
    return prior;
}

double ACTAutomatedUsageTracker::timeToEndOfPriorUsageIntervalSince1970() const
{
    std::lock_guard lock(m_lock);
    return m_timeToEndOfPriorUsageIntervalSince1970;
}

bool ACTAutomatedUsageTracker::hasStartedUsageReporting() const
{
    std::lock_guard lock(m_lock);
    return m_hasStartedUsageReporting;
}

std::shared_ptr<ACTAutomatedUsageReporter> ACTAutomatedUsageTracker::reporter(
    const std::string& conversionID) const
{
    std::lock_guard lock(m_lock);
    auto found = m_reporters.find(conversionID);
    return found == m_reporters.end() ? nullptr : found->second;
}

void ACTAutomatedUsageTracker::enable(const std::string& conversionID)
{
    auto reporter = reporterWithConversionID(conversionID);
    if (!reporter)
        return;
    m_reporters[conversionID] = reporter;
    m_disabledConversionIDs.erase(conversionID);

    double stored = persistentTimeToNextUsageIntervalSince1970();
    double current = timeSince1970ToEndOfCurrentUsageIntervalBasedOnPriorUsageInterval(0);
    // A missing stored end, or one more than an interval ahead, restarts the grid one interval
    // from now; otherwise the stored end is kept and pinged at once with that stamp.
    if (stored <= 0 || stored > current) {
        setTimeToEndOfPriorUsageInterval(current);
    } else {
        setTimeToEndOfPriorUsageInterval(stored);
        queueReport(reporter, stored);
    }
    // A past stored end moves to the first grid point after now, and an end ahead stays as it is.
    // With interval 3600, stored 1000 at now 5000 gives pings stamped 1000 and 8200.
    double end = timeSince1970ToEndOfCurrentUsageIntervalBasedOnPriorUsageInterval(
        m_timeToEndOfPriorUsageIntervalSince1970);
    if (std::abs(end - stored) >= kTolerance) {
        setTimeToEndOfPriorUsageInterval(end);
        queueReport(reporter, end);
    }
    // Only the first enrolment arms the timer; after that reportingIntervalElapsed rearms itself
    // on the shared grid end.
    if (!m_hasStartedUsageReporting) {
        reportAtSecondsSince1970(end);
        m_hasStartedUsageReporting = true;
    }
}

std::shared_ptr<ACTAutomatedUsageReporter> ACTAutomatedUsageTracker::reporterWithConversionID(
    const std::string& conversionID) const
{
    // Returning nullptr for an ID already enrolled makes a repeated enrolment a no-op that keeps
    // its reporter and timestamp.
    if (conversionID.empty() || !ACTDevice::currentDevice().hasIDFA() || m_reporters.contains(conversionID))
        return nullptr;
    return ACTAutomatedUsageReporter::make(conversionID);
}

void ACTAutomatedUsageTracker::setTimeToEndOfPriorUsageInterval(double time)
{
    m_timeToEndOfPriorUsageIntervalSince1970 = time;
    platform::foundation::Defaults::standard()->setValue(kDefaultsKey, time);
}

void ACTAutomatedUsageTracker::reportAtSecondsSince1970(double time)
{
    // The callback holds the tracker weakly, so a destroyed tracker ends the chain, and it takes
    // m_lock itself because reportingIntervalElapsed expects it held.
    mainQueue().after(time - secondsNow(), [weak = weak_from_this()] {
        if (auto tracker = weak.lock()) {
            std::lock_guard lock(tracker->m_lock);
            tracker->reportingIntervalElapsed();
        }
    });
}

void ACTAutomatedUsageTracker::reportingIntervalElapsed()
{
    double ended = m_timeToEndOfPriorUsageIntervalSince1970;
    // A timer that fires on time or late moves the end to the first grid point after now; one that
    // fires before the end gets the same end back and rearms for it.
    double next = timeSince1970ToEndOfCurrentUsageIntervalBasedOnPriorUsageInterval(ended);
    setTimeToEndOfPriorUsageInterval(next);
    for (const auto& [conversionID, reporter] : m_reporters) {
        // Skips reporters already stamped within kTolerance of the end that passed, such as one
        // whose enrolment ping carried that end.
        if (ended - reporter->timestamp() >= kTolerance)
            queueReport(reporter, ended);
    }
    reportAtSecondsSince1970(next);
}

}
