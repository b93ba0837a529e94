/*
 * Drives one ping to its end. make() or pingerWithRequestString() builds the pinger; ping() stores
 * it in the application's pinger store and starts a UrlConnection on the main thread; the
 * connection's callbacks then decide between success, retry and giving up. The state it shares
 * with the rest of the program is the pinger store (keyed by requestString()), the retry queue
 * reached through the retry scheduler, and the success flag in the standard defaults. Callbacks
 * and the main-queue hop use shared_from_this(), so a pinger must be owned by a shared_ptr before
 * ping().
 */
#include "conversion/ACTPinger.h"

#include "conversion/ACTApplication.h"
#include "conversion/ACTLog.h"
#include "conversion/ACTPingRetryQueue.h"
#include "conversion/ACTPingRetryScheduler.h"
#include "conversion/ACTPingerStore.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Defaults.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/Text.h"
#include "platform/http/StatusText.h"
#include "platform/http/UrlConnection.h"

namespace conversion {

using platform::foundation::Date;
using platform::foundation::Dictionary;
using platform::foundation::DictionaryRef;
using platform::foundation::Error;
using platform::http::UrlConnection;
using platform::http::UrlRequest;

std::shared_ptr<ACTPinger> ACTPinger::make(UrlRequest request)
{
    // false: the first attempt goes out unmarked, and ping() adds the retry marker after copying
    // it.
    return std::make_shared<ACTPinger>(
        std::move(request), kRetryCount, platform::foundation::now().addingSeconds(kStaleInterval), false);
}

std::shared_ptr<ACTPinger> ACTPinger::pingerWithRequestString(
    const std::optional<std::string>& requestString, const DictionaryRef& retryParameters)
{
    if (!requestString)
        return nullptr;
    UrlRequest request;
    request.url = *requestString;
    std::uint64_t count = kRetryCount;
    std::optional<Date> staleDate = platform::foundation::now().addingSeconds(kStaleInterval);
    if (retryParameters) {
        auto stored = retryParameters->get(kRetryCountKey).integer();
        // A zero, negative or missing count becomes 0, so shouldRetry() is false and the first
        // failure gives the ping up; for example, a stored -3 becomes 0.
        count = stored && *stored > 0 ? static_cast<std::uint64_t>(*stored) : 0;
        auto stale = retryParameters->get(kStaleDateKey);
        // A stored Date is used as is; otherwise a number not typed Bool becomes a Date; anything
        // else leaves no stale date.
        staleDate = stale.date();
        if (!staleDate && stale.type() != platform::foundation::Value::Type::Bool && stale.number())
            staleDate = Date { *stale.number() };
    }
    // Marked for retry already: the stored URL carries "retry=1", so appendRetryParameter() must
    // not add it again.
    auto pinger = std::make_shared<ACTPinger>(std::move(request), count, staleDate, true);
    auto flag = retryParameters ? retryParameters->get(kSuccessFlagKey) : platform::foundation::Value();
    if (flag.string())
        pinger->m_successFlagKey = *flag.string();
    return pinger;
}

ACTPinger::ACTPinger(UrlRequest request, std::uint64_t remainingRetryCount, std::optional<Date> staleDate,
    bool modifiedForRetry)
    : m_modifiedForRetry(modifiedForRetry)
    , m_request(std::move(request))
    , m_remainingRetryCount(remainingRetryCount)
    , m_staleDate(staleDate)
{
}

ACTPinger::~ACTPinger()
{
    m_delegate.reset();
    if (m_connection)
        m_connection->cancel();
}

void ACTPinger::ping()
{
    if (m_connection)
        return;
    auto application = ACTApplication::sharedApplication();
    if (m_successFlagKey && platform::foundation::Defaults::standard()->boolean(*m_successFlagKey)) {
        // Delivered already: the process was killed after setting the flag, before the store let go of it.
        application->pingerStore()->removePinger(*this);
        m_delegate.reset();
        return;
    }
    UrlRequest attempt = m_request;
    appendRetryParameter();
    // Stored before the main-queue hop, so a ping() called off the main thread has stored the
    // pinger by the time it returns.
    application->pingerStore()->addPinger(*this);
    if (!platform::foundation::mainQueue().isMainThread()) {
        platform::foundation::mainQueue().async(
            [self = shared_from_this(), attempt = std::move(attempt)] { self->connect(attempt); });
        return;
    }
    connect(attempt);
}

void ACTPinger::connect(const UrlRequest& attempt)
{
    // A ping() called twice before its queued connect runs queues two connects, and the second one
    // stops here.
    if (m_connection)
        return;
    auto self = shared_from_this();
    UrlConnection::Callbacks callbacks {
        [self](
            const platform::http::HttpResponse& response) { self->connectionDidReceiveResponse(response); },
        [self](const std::string& data) { self->connectionDidReceiveData(data); },
        [self] { self->connectionDidFinishLoading(); },
        [self](const Error& error) { self->connectionDidFailWithError(error); },
    };
    setConnection(UrlConnection::start(
        ACTApplication::sharedApplication()->sessionEngine(), attempt, std::move(callbacks)));
    if (!m_connection) {
        ACTLog::logPublicMessage("could not initiate connection.");
        // No error object exists here, so a ping that is given up logs "(null)".
        handleFailureWithError(std::nullopt);
    }
}

bool ACTPinger::shouldRetry() const
{
    // No stale date means no retries at all, whatever the count.
    return m_remainingRetryCount != 0 && m_staleDate && *m_staleDate > platform::foundation::now();
}

void ACTPinger::appendRetryParameter()
{
    if (m_modifiedForRetry)
        return;
    UrlRequest request;
    // "…/c?x=1" becomes "…/c?x=1&retry=1" and "…/c" becomes "…/c?retry=1". The fresh UrlRequest
    // keeps only the URL.
    request.url = m_request.url + (m_request.url.find('?') != std::string::npos ? "&retry=1" : "?retry=1");
    m_request = std::move(request);
    m_modifiedForRetry = true;
}

void ACTPinger::handleFailureWithError(const std::optional<Error>& error)
{
    if (shouldRetry()) {
        // The count drops after queuing: a ping with one retry left is queued and then has 0, so
        // its next failure gives it up. A full queue does not take the pinger, but the pinger
        // stays in the store.
        ACTApplication::sharedApplication()->retryScheduler()->retryQueue().addPinger(shared_from_this());
        --m_remainingRetryCount;
        return;
    }
    ACTLog::logPublicMessage(
        "ping unsuccessful. Error: " + (error ? error->localizedDescription() : std::string("(null)")) + ".");
    ACTApplication::sharedApplication()->pingerStore()->removePinger(*this);
    // The exchange lets the delegate go before calling it, so it is told only once.
    if (auto delegate = std::exchange(m_delegate, nullptr))
        delegate->pingDidFail(*this, error);
}

void ACTPinger::connectionDidReceiveResponse(const platform::http::HttpResponse& response)
{
    m_response = response;
    // A later response discards the body gathered so far, so the error text carries only the last
    // response's body.
    m_receivedData.clear();
}

void ACTPinger::connectionDidReceiveData(const std::string& data)
{
    m_receivedData += data;
}

void ACTPinger::connectionDidFinishLoading()
{
    // With no response the status reads as 0, which matches neither branch, so the ping stays in
    // the store.
    int status = m_response ? m_response->statusCode : 0;
    if (status >= 400) {
        // As after a transport error, the delegate stays to hear of the retry's outcome; a ping given up
        // has told it and let it go.
        auto body
            = platform::foundation::isValidUtf8(m_receivedData) ? m_receivedData : std::string("(null)");
        handleFailureWithError(Error::withDescription(kErrorDomain, status,
            platform::http::localizedStringForStatusCode(status) + " \"" + body + "\""));
        // Clearing the connection lets the retry queue's later ping() start a new attempt, since
        // ping() returns early while a connection is set.
        setConnection(nullptr);
        return;
    }
    if (status >= 200 && status < 300) {
        ACTLog::logPublicMessage("ping successful.");
        // The flag first: a kill between the two leaves a ping that its flag already marks as delivered.
        if (m_successFlagKey)
            platform::foundation::Defaults::standard()->setValue(*m_successFlagKey, true);
        ACTApplication::sharedApplication()->pingerStore()->removePinger(*this);
        if (m_delegate)
            m_delegate->pingDidSucceed(*this);
    }
    setConnection(nullptr);
    m_delegate.reset();
}

void ACTPinger::connectionDidFailWithError(const Error& error)
{
    handleFailureWithError(error);
    // As after an error status, this clears the way for the retry's ping().
    setConnection(nullptr);
}

DictionaryRef ACTPinger::parameters() const
{
    if (!m_staleDate)
        return nullptr;
    // For example, 200 retries left gives {"marquee_ping_rc": 200, "marquee_ping_stalets": date},
    // plus the success flag when there is one.
    auto parameters = Dictionary::make({ { kRetryCountKey, static_cast<std::int64_t>(m_remainingRetryCount) },
        { kStaleDateKey, *m_staleDate } });
    if (m_successFlagKey)
        parameters->set(kSuccessFlagKey, *m_successFlagKey);
    return parameters;
}

bool ACTPinger::isEqual(const ACTPinger& other) const
{
    // Retry count, stale date and success flag are ignored, so two pingers for the same URL count
    // as one in a retry batch.
    return m_request.method == other.m_request.method && m_request.url == other.m_request.url;
}

void ACTPinger::setConnection(std::shared_ptr<UrlConnection> connection)
{
    auto replaced = std::exchange(m_connection, std::move(connection));
    // Clearing with nullptr after an answer still cancels the finished connection; setting the
    // same connection again cancels nothing.
    if (replaced && replaced != m_connection)
        replaced->cancel();
}

}
