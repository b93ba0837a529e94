/*
 * Uploads crash report packages in one of two ways. Urgent uploads read the whole file and send it
 * with one blocking transfer on the calling thread. Ordinary uploads become tasks of a lazily made
 * session whose callbacks run on the operation queue. m_uploading guards against starting a
 * package twice from request until finish(), including while waiting for a retry. m_tasks maps
 * each running task to its package, request, try count and received byte count, which
 * didCompleteWithError hands to the response handler to decide whether to finish or retry after a
 * delay. A single mutex guards the session, the task map, the upload set and the background
 * handler.
 */
#include "kit/crash/EMBNetworkClient.h"

#include "kit/core/CRNNetworkClient.h"
#include "kit/core/CRNNetworkResponseHandler.h"
#include "kit/core/Cairn.h"
#include "kit/crash/EMBFileManager.h"
#include "kit/crash/EMBKitLog.h"
#include "kit/crash/capture/EMBCaptureUtilities.h"
#include "kit/crash/capture/EMBSDKLog.h"

#include "platform/foundation/Dictionary.h"
#include "platform/foundation/MainQueue.h"
#include "platform/http/SessionEngine.h"

#include <fstream>
#include <iterator>
#include <unistd.h>

namespace kit {

using platform::foundation::Dictionary;
using platform::foundation::Error;
using platform::foundation::OperationQueue;
using platform::http::HttpResponse;
using platform::http::SessionEngine;
using platform::http::UrlRequest;
using ResponseType = CRNNetworkResponseHandler::ResponseType;

namespace {

// Never destroyed: an upload's completion may still log on the work queue while the process exits.
const EMBKitLog& log()
{
    static const auto* shared = new EMBKitLog("[Ember:Crash:Client]");
    return *shared;
}

bool readable(const std::string& path)
{
    return !path.empty() && access(path.c_str(), R_OK) == 0;
}

Error unreadableFileError(const std::string& path)
{
    return Error(EMBNetworkClient::kErrorDomain, EMBNetworkClient::kUnreadableFileCode,
        Dictionary::make({ { "path", path } }));
}

// "status 503" for an answer, else the transport failure's description.
std::string failureText(const std::optional<HttpResponse>& response, const std::optional<Error>& error)
{
    // A status of 0 counts as no answer. For example, status 503 with the error "timed out" gives
    // "status 503 (timed out)".
    std::string text = response && response->statusCode != 0
        ? "status " + std::to_string(response->statusCode)
        : std::string("no answer");
    if (error)
        text += " (" + error->localizedDescription() + ")";
    return text;
}

}

std::shared_ptr<EMBNetworkClient> EMBNetworkClient::create(std::shared_ptr<OperationQueue> queue,
    std::shared_ptr<const EMBFileManager> fileManager, std::weak_ptr<EMBNetworkClientDelegate> delegate,
    std::optional<std::vector<CRNCertificate>> pinnedCertificates)
{
    auto client = std::make_shared<EMBNetworkClient>(std::move(queue), std::move(fileManager),
        std::move(delegate), pinnedCertificates ? std::move(*pinnedCertificates) : CRNBuiltinCertificates());
    // The delegate is asked only here. If it is already gone, background sessions stay off for
    // this client.
    if (auto caller = client->m_delegate.lock())
        client->m_canUseBackgroundSession = caller->networkClientCanUseBackgroundSessions(*client);
    log().progress(client->m_canUseBackgroundSession
            ? "Background session uploading supported"
            : "Background session uploading not supported, asynchronous uploading will be used");
    return client;
}

EMBNetworkClient::EMBNetworkClient(std::shared_ptr<OperationQueue> queue,
    std::shared_ptr<const EMBFileManager> fileManager, std::weak_ptr<EMBNetworkClientDelegate> delegate,
    std::vector<CRNCertificate> pinnedCertificates)
    : m_operationQueue(std::move(queue))
    , m_fileManager(std::move(fileManager))
    , m_delegate(std::move(delegate))
    , m_certPinner(std::move(pinnedCertificates))
{
}

EMBNetworkClient::~EMBNetworkClient()
{
    if (m_session)
        m_session->finishTasksAndInvalidate();
}

void EMBNetworkClient::finishTasksAndInvalidate()
{
    std::shared_ptr<EMBURLSession> session;
    {
        std::lock_guard lock(m_mutex);
        // The session is copied under the lock and invalidated outside it, so the call runs
        // without m_mutex held.
        session = m_session;
    }
    if (session)
        session->finishTasksAndInvalidate();
}

bool EMBNetworkClient::supportsBackgroundRequests() const
{
    return EMBURLSession::NSURLSessionShouldBeUsed() && m_canUseBackgroundSession;
}

std::shared_ptr<EMBURLSession> EMBNetworkClient::session()
{
    std::lock_guard lock(m_mutex);
    // Made once; later calls return the same session even if background support would now answer
    // differently.
    if (m_session)
        return m_session;
    std::shared_ptr<EMBURLSessionConfiguration> configuration;
    if (supportsBackgroundRequests())
        configuration = EMBURLSessionConfiguration::backgroundSessionConfigurationWithIdentifier(
            kBackgroundSessionIdentifier);
    // Falls back to the default configuration when background sessions are unsupported or the
    // background configuration cannot be made.
    if (!configuration)
        configuration = EMBURLSessionConfiguration::defaultSessionConfiguration();
    // weak_from_this is empty unless the client is owned by a shared_ptr, which is why clients
    // come from create().
    m_session = EMBURLSession::sessionWithConfiguration(configuration, weak_from_this(), m_operationQueue);
    if (!m_session)
        log().write("Failed to initialize");
    return m_session;
}

std::optional<std::string> EMBNetworkClient::taskDescriptionForPath(const std::string& path) const
{
    const std::string prefix = m_fileManager->rootPath() + "/";
    // The trailing slash keeps a sibling such as "<root>x/..." from matching. For example, root
    // "/r" and "/r/v3/prepared/p" give "v3/prepared/p".
    if (!path.starts_with(prefix)) {
        EMBSDKFileLog("%s: Error: path '%s' is not at the root '%s'\n", __func__, path.c_str(),
            m_fileManager->rootPath().c_str());
        return std::nullopt;
    }
    return path.substr(prefix.size());
}

void EMBNetworkClient::startUploadRequest(
    const UrlRequest& request, const std::string& path, bool immediately)
{
    // The synchronous path never enters m_uploading, so it is not deduplicated against running
    // tasks.
    if (immediately && !supportsBackgroundRequests()) {
        uploadSynchronously(request, path);
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        // insert reports false when the path is already present, so a running or retry-waiting
        // upload is not started twice.
        if (!m_uploading.insert(path).second) {
            log().progress("A task currently exists for this upload, skipping");
            return;
        }
    }
    if (immediately) {
        startUploadTask(request, path, 0);
        return;
    }
    // Capturing a shared pointer keeps the client alive until the queued operation runs.
    m_operationQueue->addOperation(
        [self = shared_from_this(), request, path] { self->startUploadTask(request, path, 0); });
}

void EMBNetworkClient::startUploadTask(const UrlRequest& request, const std::string& path, std::size_t tries)
{
    // Reported through finish on the queue, which also removes the path from m_uploading.
    if (!readable(path)) {
        m_operationQueue->addOperation(
            [self = shared_from_this(), path] { self->finish(path, unreadableFileError(path)); });
        return;
    }
    auto urlSession = session();
    // The path is released so a later request can try again. The delegate is not told.
    if (!urlSession) {
        std::lock_guard lock(m_mutex);
        m_uploading.erase(path);
        return;
    }
    auto task = urlSession->uploadTaskWithRequest(request, path);
    // A path outside the root gets an empty description rather than none.
    task->setTaskDescription(taskDescriptionForPath(path).value_or(""));
    {
        std::lock_guard lock(m_mutex);
        // Registered before resume so that completion callbacks for this task find its entry.
        m_tasks[task.get()] = Upload { path, request, tries, 0 };
    }
    task->resume();
}

void EMBNetworkClient::uploadSynchronously(const UrlRequest& request, const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    // Checks both access() and the stream, so a file that exists but will not open is also
    // refused.
    if (!readable(path) || !file) {
        EMBSDKFileLog("%s: Error: file unreadable\n", __func__);
        log().write("Unable to read the package " + path);
        return;
    }
    // The whole package is held in memory as the request body.
    std::string body(std::istreambuf_iterator<char>(file), {});
    auto connection
        = std::make_shared<platform::http::Task>(request.method, request.url, request.headers, body);
    SessionEngine::Options options;
    options.sendsBody = true;
    options.connectTimeout = request.timeoutInterval;
    options.timeout = request.timeoutInterval;
    // Without a trust check, outside debug mode, the transfer would not be pinned; in debug mode
    // the default trust handling applies.
    if (!Cairn::sharedSDK().debug())
        options.trustCheck
            = std::make_shared<const platform::http::SessionManager::TrustCheck>(m_certPinner.trustCheck());
    std::optional<HttpResponse> response;
    std::optional<Error> failure;
    SessionEngine::perform(
        connection, options, [&](const platform::http::Task& sent, const SessionEngine::Outcome& outcome) {
            if (outcome.transportFailed) {
                failure = platform::http::UrlLoading::error(
                    outcome.loadingCode, outcome.transportMessage, request.url);
                return;
            }
            response = HttpResponse { request.url, sent.statusCode(), sent.responseHeaders() };
        });
    // A missing response is passed as null and left to the handler to classify. Anything but
    // Success is logged, and the delegate is not told.
    if (CRNNetworkResponseHandler::clientResponseType(response ? &*response : nullptr)
        != ResponseType::Success) {
        log().write("Urgent upload of " + path + " failed: " + failureText(response, failure));
        return;
    }
    if (auto caller = m_delegate.lock())
        caller->networkClientDidFinishUploadWithPath(*this, path, std::nullopt);
}

void EMBNetworkClient::attemptToReconnectBackgroundSessionWithCompletionBlock(
    const std::function<void()>& block)
{
    if (!supportsBackgroundRequests()) {
        block();
        return;
    }
    // With background sessions, the block is deferred to the operation queue instead of running at
    // once.
    m_operationQueue->addOperation(block);
}

bool EMBNetworkClient::respondsTo(Callback callback) const
{
    // Only these four callbacks are delivered; the session skips the others.
    return callback == Callback::DidReceiveData || callback == Callback::DidComplete
        || callback == Callback::DidReceiveChallenge || callback == Callback::DidBecomeInvalid;
}

void EMBNetworkClient::didBecomeInvalidWithError(EMBURLSession&, const std::optional<Error>& error)
{
    log().progress(
        "session became invalid: " + (error ? error->localizedDescription() : std::string("(null)")));
}

void EMBNetworkClient::setBackgroundCompletionHandler(std::function<void()> handler)
{
    std::lock_guard lock(m_mutex);
    m_backgroundCompletionHandler = std::move(handler);
}

void EMBNetworkClient::didFinishEventsForBackgroundURLSession()
{
    std::function<void()> handler;
    {
        std::lock_guard lock(m_mutex);
        // Swapping leaves the member empty, so the handler runs at most once.
        handler.swap(m_backgroundCompletionHandler);
    }
    if (!handler) {
        log().write("background callback is nil?");
        return;
    }
    platform::foundation::mainQueue().async(std::move(handler));
}

void EMBNetworkClient::didReceiveData(EMBURLSession&, EMBURLSessionDataTask& task, const std::string& data)
{
    std::lock_guard lock(m_mutex);
    // Accumulates the response body length for the task, later passed to the response handler.
    if (auto found = m_tasks.find(&task); found != m_tasks.end())
        found->second.bodyLength += data.size();
}

void EMBNetworkClient::didCompleteWithError(
    EMBURLSession&, EMBURLSessionTask& task, const std::optional<Error>& transportError)
{
    Upload upload;
    {
        std::lock_guard lock(m_mutex);
        auto found = m_tasks.find(&task);
        // Callbacks for tasks this client did not register are ignored.
        if (found == m_tasks.end())
            return;
        upload = std::move(found->second);
        // The entry is removed before deciding, so a retry registers a fresh task under a new key.
        // The path stays in m_uploading throughout.
        m_tasks.erase(found);
    }
    auto response = task.response();
    bool retry = false;
    std::optional<Error> error;
    CRNNetworkResponseHandler::handleCompletedResponse(response ? &*response : nullptr,
        upload.request.headers, upload.bodyLength, transportError,
        [&](bool shouldRetry, const std::optional<Error>& verdict) {
            retry = shouldRetry;
            error = verdict;
        });
    // No retry means the upload ends now: with the handler's error, or without one as an accepted
    // upload.
    if (!retry) {
        if (error)
            log().write("Upload of " + upload.path + " failed: " + failureText(response, error));
        finish(upload.path, error);
        return;
    }
    // The delay depends on the response and on how many tries have already been made.
    double delay = CRNNetworkClient::computeDelayForResponse(response ? &*response : nullptr, upload.tries);
    log().write("Upload of " + upload.path + " failed: " + failureText(response, error) + "; retrying in "
        + std::to_string(delay) + " s");
    EMBAddOperationAfter(
        *m_operationQueue,
        [self = shared_from_this(), upload] {
            // The next try carries the count plus one, which lengthens the back-off computed at
            // its completion.
            self->startUploadTask(upload.request, upload.path, upload.tries + 1);
        },
        static_cast<float>(delay));
}

void EMBNetworkClient::finish(const std::string& path, const std::optional<Error>& error)
{
    {
        std::lock_guard lock(m_mutex);
        m_uploading.erase(path);
    }
    if (auto caller = m_delegate.lock())
        caller->networkClientDidFinishUploadWithPath(*this, path, error);
}

void EMBNetworkClient::didReceiveChallenge(EMBURLSession&, const platform::http::TrustChallenge& challenge,
    const std::function<void(EMBAuthChallengeDisposition)>& completion)
{
    // Debug mode skips pinning entirely.
    if (Cairn::sharedSDK().debug()) {
        completion(EMBAuthChallengeDisposition::PerformDefaultHandling);
        return;
    }
    m_certPinner.handleChallenge(challenge, [&](CRNCertificatePinner::ChallengeDisposition disposition) {
        // Only the pinner's UseCredential verdict lets the connection proceed; every other verdict
        // cancels it.
        completion(disposition == CRNCertificatePinner::ChallengeDisposition::UseCredential
                ? EMBAuthChallengeDisposition::UseCredential
                : EMBAuthChallengeDisposition::CancelAuthenticationChallenge);
    });
}

}
