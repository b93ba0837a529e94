/*
 * A session that makes data, upload and download tasks for requests, adds the configuration's
 * extra headers, and keeps each task in m_taskSet until it completes or the session is cancelled.
 * Tasks report back through the taskDid methods, which forward each event to the weakly held
 * delegate on the delegate queue, or inline when there is no queue. Connections run on a
 * SessionEngine made on first use, whose trust check routes server challenges to the delegate.
 * Invalidation either cancels and drops every task at once, or waits, holding the delegate
 * strongly, until the last resumed task is removed; either way it ends with didBecomeInvalid.
 */
#include "kit/core/EMBURLSession.h"

#include "platform/foundation/MainQueue.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace kit {

using platform::foundation::Error;
using platform::foundation::mainQueue;
using platform::foundation::OperationQueue;
using platform::http::HttpResponse;
using platform::http::SessionEngine;
using platform::http::UrlRequest;
using Callback = EMBURLSessionDelegate::Callback;

std::shared_ptr<EMBURLSession> EMBURLSession::sessionWithConfiguration(
    const std::shared_ptr<const EMBURLSessionConfiguration>& configuration,
    std::weak_ptr<EMBURLSessionDelegate> delegate, std::shared_ptr<OperationQueue> delegateQueue)
{
    // A null configuration makes no session.
    if (!configuration)
        return nullptr;
    // A queue is made only when a live delegate was given without one. With no delegate and no
    // queue, callbacks run inline on the reporting thread.
    if (!delegate.expired() && !delegateQueue)
        delegateQueue = newDefaultDelegateQueue();
    return std::make_shared<EMBURLSession>(
        configuration->copy(), std::move(delegate), std::move(delegateQueue));
}

std::shared_ptr<OperationQueue> EMBURLSession::newDefaultDelegateQueue()
{
    static const char classTag = 0;
    char name[64];
    // Every queue made here gets the same name, built from the address of one static tag.
    std::snprintf(name, sizeof name, "EMBURLSession %p", static_cast<const void*>(&classTag));
    return std::make_shared<OperationQueue>(name, 1);
}

EMBURLSession::EMBURLSession(std::shared_ptr<EMBURLSessionConfiguration> configuration,
    std::weak_ptr<EMBURLSessionDelegate> delegate, std::shared_ptr<OperationQueue> delegateQueue)
    : m_configuration(std::move(configuration))
    , m_delegateQueue(std::move(delegateQueue))
    , m_delegate(std::move(delegate))
{
}

// The engine is one of the main queue's event sources: it goes away on the main thread.
EMBURLSession::~EMBURLSession()
{
    // Off the main thread, the session's reference to the engine is moved into an empty main-queue
    // task, so it is dropped there. On the main thread, or with no engine, it goes with the
    // session.
    if (m_engine && !mainQueue().isMainThread())
        mainQueue().async([engine = std::move(m_engine)] {});
}

std::shared_ptr<EMBURLSessionDataTask> EMBURLSession::dataTaskWithRequest(
    UrlRequest request, EMBURLSessionDataTask::CompletionHandler completionHandler)
{
    // The task gets only a weak pointer to the session, while configureTask() keeps the task
    // strongly.
    auto task = std::make_shared<EMBURLSessionDataTask>(
        withAdditionalHeaders(std::move(request)), weak_from_this(), std::move(completionHandler));
    configureTask(task);
    return task;
}

std::shared_ptr<EMBURLSessionUploadTask> EMBURLSession::uploadTaskWithRequest(UrlRequest request,
    std::filesystem::path file, EMBURLSessionDataTask::CompletionHandler completionHandler)
{
    // The body comes from the file, so any body already in the request is dropped.
    request.setHTTPBody(std::nullopt);
    auto task = std::make_shared<EMBURLSessionUploadTask>(withAdditionalHeaders(std::move(request)),
        std::move(file), weak_from_this(), std::move(completionHandler));
    configureTask(task);
    return task;
}

std::shared_ptr<EMBURLSessionDownloadTask> EMBURLSession::downloadTaskWithRequest(
    UrlRequest request, EMBURLSessionDownloadTask::CompletionHandler completionHandler)
{
    auto task = std::make_shared<EMBURLSessionDownloadTask>(
        withAdditionalHeaders(std::move(request)), weak_from_this(), std::move(completionHandler));
    configureTask(task);
    return task;
}

std::shared_ptr<EMBURLSessionDownloadTask> EMBURLSession::downloadTaskWithURL(std::string url)
{
    UrlRequest request;
    request.url = std::move(url);
    return downloadTaskWithRequest(std::move(request));
}

UrlRequest EMBURLSession::withAdditionalHeaders(UrlRequest request) const
{
    // Appended after the request's own headers, so a header present in both appears twice.
    for (const auto& header : m_configuration->HTTPAdditionalHeaders())
        request.headers.push_back(header);
    return request;
}

void EMBURLSession::configureTask(const std::shared_ptr<EMBURLSessionTask>& task)
{
    std::lock_guard lock(m_mutex);
    // This strong reference keeps the task alive until removeTask() or invalidateAndCancel().
    m_taskSet.push_back(task);
}

void EMBURLSession::getTasksWithCompletionHandler(
    std::function<void(const DataTasks&, const UploadTasks&, const DownloadTasks&)> completion)
{
    if (m_delegateQueue)
        m_delegateQueue->addOperation([completion = std::move(completion)] { completion({}, {}, {}); });
}

// The session lets go of its tasks: a task's completion handler may hold the session's owner, and a
// session holding the task would keep that owner alive for ever.
void EMBURLSession::invalidateAndCancel()
{
    // Tasks are taken out and the delegate captured under the lock, but cancelled and told outside
    // it, so nothing a cancel runs holds m_mutex. A session already waiting in
    // finishTasksAndInvalidate() hands over its kept delegate, so that delegate is told only once.
    std::vector<std::shared_ptr<EMBURLSessionTask>> tasks;
    std::shared_ptr<EMBURLSessionDelegate> caller;
    {
        std::lock_guard lock(m_mutex);
        tasks.swap(m_taskSet);
        caller = invalidate();
    }
    for (const auto& task : tasks)
        task->cancel();
    tellBecameInvalid(caller);
}

void EMBURLSession::finishTasksAndInvalidate()
{
    std::shared_ptr<EMBURLSessionDelegate> caller;
    {
        std::lock_guard lock(m_mutex);
        // A second call does nothing, whether the first one invalidated at once or is still
        // waiting.
        if (m_invalidated)
            return;
        // While a resumed task is still listed, invalidation waits: the delegate is held strongly
        // in m_keptDelegate, and removeTask() finishes once no resumed task remains. Tasks that
        // were never resumed do not delay it.
        if (hasResumedTask()) {
            m_invalidated = true;
            m_keptDelegate = m_delegate.lock();
            return;
        }
        caller = invalidate();
    }
    tellBecameInvalid(caller);
}

std::shared_ptr<EMBURLSessionDelegate> EMBURLSession::invalidate()
{
    // Callers hold m_mutex. A waiting invalidation answers the kept delegate and gives it up;
    // otherwise this answers the weak delegate, which may already be gone. Clearing m_delegate
    // stops every later task callback.
    auto caller = m_invalidated ? std::exchange(m_keptDelegate, nullptr) : m_delegate.lock();
    m_invalidated = true;
    m_delegate.reset();
    return caller;
}

bool EMBURLSession::hasResumedTask() const
{
    return std::any_of(
        m_taskSet.begin(), m_taskSet.end(), [](const auto& task) { return task->wasResumed(); });
}

void EMBURLSession::tellBecameInvalid(const std::shared_ptr<EMBURLSessionDelegate>& caller)
{
    // The session is captured so that it stays alive until the delegate has been told.
    if (!caller || !caller->respondsTo(Callback::DidBecomeInvalid))
        return;
    onDelegateQueue(
        [caller, self = shared_from_this()] { caller->didBecomeInvalidWithError(*self, std::nullopt); });
}

bool EMBURLSession::isInvalidated() const
{
    std::lock_guard lock(m_mutex);
    return m_invalidated;
}

std::shared_ptr<EMBURLSessionDelegate> EMBURLSession::delegate() const
{
    std::lock_guard lock(m_mutex);
    return m_delegate.lock();
}

std::string EMBURLSession::sessionDescription() const
{
    std::lock_guard lock(m_mutex);
    return m_sessionDescription;
}

void EMBURLSession::setSessionDescription(std::string description)
{
    std::lock_guard lock(m_mutex);
    m_sessionDescription = std::move(description);
}

void EMBURLSession::startConnection(
    const std::shared_ptr<platform::http::Task>& connection, double timeout, SessionEngine::Completion ended)
{
    // The engine and the trust check are made on the first connection and reused. The check holds
    // the session weakly, so the engine never keeps the session alive, and once the session is
    // gone the system's verdict stands.
    if (!m_engine) {
        m_engine = std::make_shared<SessionEngine>();
        m_trustCheck = std::make_shared<const std::function<bool(const platform::http::TrustChallenge&)>>(
            [weakSelf = weak_from_this()](const platform::http::TrustChallenge& challenge) {
                auto self = weakSelf.lock();
                return self ? self->answerChallenge(challenge) : challenge.systemTrusted;
            });
    }
    SessionEngine::Options options;
    const std::string& method = connection->method();
    // POST, PUT and PATCH send a body even when it is empty; GET and HEAD never do.
    options.sendsBody = method == "POST" || method == "PUT" || method == "PATCH"
        || (method != "GET" && method != "HEAD" && !connection->requestBody().empty());
    options.connectTimeout = timeout;
    options.timeout = timeout;
    options.trustCheck = m_trustCheck;
    m_engine->start(connection, options, std::move(ended));
}

bool EMBURLSession::answerChallenge(const platform::http::TrustChallenge& challenge)
{
    // With no delegate able to answer, default handling leaves the system's verdict. A delegate
    // that can answer starts at cancel, and the handler writes through a reference, so only an
    // answer given before didReceiveChallenge() returns counts.
    auto caller = delegate();
    auto disposition = EMBAuthChallengeDisposition::PerformDefaultHandling;
    if (caller && caller->respondsTo(Callback::DidReceiveChallenge)) {
        disposition = EMBAuthChallengeDisposition::CancelAuthenticationChallenge;
        caller->didReceiveChallenge(
            *this, challenge, [&disposition](EMBAuthChallengeDisposition answer) { disposition = answer; });
    }
    // A cancel records the host for challengeWasCancelled(), and any other answer clears it.
    // UseCredential accepts; any other answer follows system trust.
    if (disposition == EMBAuthChallengeDisposition::CancelAuthenticationChallenge) {
        m_cancelledChallengeHosts.insert(challenge.host);
        return false;
    }
    m_cancelledChallengeHosts.erase(challenge.host);
    return disposition == EMBAuthChallengeDisposition::UseCredential || challenge.systemTrusted;
}

bool EMBURLSession::challengeWasCancelled(const std::string& host) const
{
    // Only the last answer for each host counts: a later accepted challenge for that host removes
    // the mark.
    return m_cancelledChallengeHosts.contains(host);
}

std::shared_ptr<EMBURLSessionDelegate> EMBURLSession::delegateFor(
    Callback callback, const EMBURLSessionTask& task) const
{
    // Answers no delegate when the task does not invoke one, when the delegate is gone or was
    // cleared by invalidation, or when it does not respond to the callback.
    if (!task.invokesDelegate())
        return nullptr;
    auto caller = delegate();
    return caller && caller->respondsTo(callback) ? caller : nullptr;
}

void EMBURLSession::onDelegateQueue(std::function<void()> operation) const
{
    // Without a queue, the operation runs at once on the calling thread.
    if (m_delegateQueue)
        m_delegateQueue->addOperation(std::move(operation));
    else
        operation();
}

void EMBURLSession::taskDidReceiveResponse(EMBURLSessionTask& task, const HttpResponse& response)
{
    auto caller = delegateFor(Callback::DidReceiveResponse, task);
    if (!caller)
        return;
    // The session, the task and a copy of the response are captured, so all of them outlive the
    // call that reported them.
    onDelegateQueue([self = shared_from_this(), caller, task = task.shared_from_this(), response] {
        caller->didReceiveResponse(*self, *task, response);
    });
}

void EMBURLSession::taskDidReceiveData(EMBURLSessionDataTask& task, const std::string& data)
{
    auto caller = delegateFor(Callback::DidReceiveData, task);
    if (!caller)
        return;
    onDelegateQueue([self = shared_from_this(), caller, task = task.shared_from_this(), data] {
        caller->didReceiveData(*self, static_cast<EMBURLSessionDataTask&>(*task), data);
    });
}

void EMBURLSession::downloadTaskDidFinishDownloading(
    EMBURLSessionDownloadTask& task, const std::filesystem::path& location)
{
    auto caller = delegateFor(Callback::DidFinishDownloading, task);
    // With no delegate to take the file, it is cleaned up at once. Otherwise it is cleaned up only
    // after didFinishDownloadingToURL() returns, so the delegate must use the file inside that
    // call.
    if (!caller) {
        task.cleanup();
        return;
    }
    onDelegateQueue([self = shared_from_this(), caller, task = task.shared_from_this(), location] {
        auto& download = static_cast<EMBURLSessionDownloadTask&>(*task);
        caller->didFinishDownloadingToURL(*self, download, location);
        download.cleanup();
    });
}

void EMBURLSession::taskDidComplete(EMBURLSessionTask& task, const std::optional<Error>& error)
{
    auto caller = delegateFor(Callback::DidComplete, task);
    // The task leaves the set only after the delegate is told, so a waiting invalidation, which
    // removeTask() may finish, queues didBecomeInvalid after that last didComplete.
    if (!caller) {
        removeTask(task);
        return;
    }
    onDelegateQueue([self = shared_from_this(), caller, task = task.shared_from_this(), error] {
        caller->didCompleteWithError(*self, *task, error);
        self->removeTask(*task);
    });
}

void EMBURLSession::removeTask(const EMBURLSessionTask& task)
{
    std::shared_ptr<EMBURLSessionDelegate> caller;
    {
        std::lock_guard lock(m_mutex);
        // Tasks are matched by address.
        std::erase_if(m_taskSet, [&](const auto& entry) { return entry.get() == &task; });
        // Only a waiting finishTasksAndInvalidate() leaves m_keptDelegate set. It completes when
        // the last resumed task is gone, and the delegate is told outside the lock.
        if (!m_keptDelegate || hasResumedTask())
            return;
        caller = invalidate();
    }
    tellBecameInvalid(caller);
}

}
