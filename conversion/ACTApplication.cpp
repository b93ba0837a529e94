/*
 * Keeps one process-wide ACTApplication behind a mutex, built on first request with its usage
 * tracker, retry scheduler, pinger store and session engine. Only the call that builds it seeds
 * the retry queue from the store and asks the main queue to start scheduling.
 */
#include "conversion/ACTApplication.h"

#include "conversion/ACTAutomatedUsageTracker.h"
#include "conversion/ACTPingRetryScheduler.h"
#include "conversion/ACTPinger.h"
#include "conversion/ACTPingerStore.h"

#include "platform/foundation/MainQueue.h"
#include "platform/http/SessionEngine.h"

#include <mutex>

namespace conversion {

namespace {

std::mutex sharedMutex;
std::shared_ptr<ACTApplication> shared;

}

std::shared_ptr<ACTApplication> ACTApplication::sharedApplication()
{
    std::shared_ptr<ACTApplication> application;
    {
        std::lock_guard lock(sharedMutex);
        if (shared)
            return shared;
        application = std::make_shared<ACTApplication>();
        // Taken before any other thread can see the store: a ping another thread stores once it is shared is
        // no left-over to send again.
        application->m_retryScheduler->retryQueue().addPingersFromSet(
            application->m_pingerStore->allPingers());
        shared = application;
    }
    // Posted outside the lock, with the scheduler held weakly: if the scheduler is gone before the
    // main queue runs this, nothing starts.
    platform::foundation::mainQueue().async([weak = std::weak_ptr(application->m_retryScheduler)] {
        if (auto scheduler = weak.lock())
            scheduler->startScheduling();
    });
    return application;
}

void ACTApplication::resetSharedApplication()
{
    // Declared before the lock, so the dropped application is destroyed after the lock is released
    // and its teardown never runs while sharedMutex is held.
    std::shared_ptr<ACTApplication> dropped;
    std::lock_guard lock(sharedMutex);
    dropped = std::move(shared);
}

ACTApplication::ACTApplication()
    : m_automatedUsageTracker(std::make_shared<ACTAutomatedUsageTracker>())
    , m_retryScheduler(std::make_shared<ACTPingRetryScheduler>())
    , m_pingerStore(ACTPingerStore::makeFromStorage())
    , m_sessionEngine(std::make_shared<platform::http::SessionEngine>())
{
}

ACTApplication::~ACTApplication() = default;

}
