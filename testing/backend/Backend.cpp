/*
 * Wires the loopback server to the in-memory state and the kit service, and lays test hooks over
 * the server's answers. Scripted failures, answers and drops go straight to the server's scripts.
 * Delays, answer drops and holds are kept here under m_hookMutex: takeDelay applies the newest
 * matching delay to a route's own response, and answered, called as each answer goes out, waits on
 * the gates of matching holds before telling the test's observer. Most other methods forward to
 * the state or the server.
 */
#include "testing/backend/Backend.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"

#include <algorithm>

namespace testing {

using platform::foundation::Array;
using platform::foundation::ArrayRef;
using platform::foundation::Date;
using platform::foundation::Dictionary;
using platform::foundation::Value;

namespace {

// The segments between slashes, empty ones included ("/" is one empty segment).
std::vector<std::string_view> segments(std::string_view path)
{
    std::vector<std::string_view> parts;
    // A leading slash is skipped, and the loop runs while start <= size, so a trailing slash gives
    // a final empty segment: "/a/b" gives "a","b"; "/a/" gives "a",""; "/" gives one "".
    std::size_t start = path.starts_with("/") ? 1 : 0;
    while (start <= path.size()) {
        // When no slash is left, find returns npos; clamping it to size makes the last segment run
        // to the end.
        auto end = std::min(path.find('/', start), path.size());
        parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The loopback server's rule for its scripts: ":name" is any one segment, a final "*" the
// rest (possibly nothing), the method "*" any method and "GET" also HEAD.
bool hookMatches(std::string_view method, std::string_view pattern, const ServerRequest& request)
{
    if (method != "*" && method != request.method && !(method == "GET" && request.method == "HEAD"))
        return false;
    auto wanted = segments(pattern);
    bool rest = !wanted.empty() && wanted.back() == "*";
    if (rest)
        wanted.pop_back();
    auto given = segments(request.path);
    if (rest ? given.size() < wanted.size() : given.size() != wanted.size())
        return false;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        // A ":name" segment accepts any given segment, the empty one too.
        if (!wanted[i].starts_with(':') && wanted[i] != given[i])
            return false;
    }
    return true;
}

}

Backend::Backend()
{
    setUp();
}

Backend::Backend(const LoopbackServer::TlsIdentity& identity)
    : m_server(identity)
{
    setUp();
}

void Backend::setUp()
{
    // The default configuration and the kit base URL both use the server's URL. The constructor
    // body runs after every member is built, so the server already exists here.
    m_state.setConfiguration(defaultConfiguration());
    m_kit.setBaseUrl(baseUrl());
    addRoutes();
    // The observer captures this, so it must not outlive the server, which the destructor stops
    // first.
    m_server.setAnswerObserver(
        [this](const ServerRequest& request, int status) { answered(request, status); });
}

Backend::~Backend()
{
    // Stops the server before any member is destroyed, since route handlers and the answer
    // observer use them.
    m_server.stop();
}

int Backend::port() const
{
    return m_server.port();
}

std::string Backend::baseUrl() const
{
    return m_server.baseUrl();
}

std::string Backend::url(std::string_view path) const
{
    return m_server.url(path);
}

Value Backend::defaultConfiguration() const
{
    auto document = BackendState::defaultConfiguration();
    document.dictionary()->set("redirectUrl", url("/upgrade"));
    return document;
}

void Backend::failRoute(
    std::string_view method, std::string_view pattern, int status, std::optional<std::size_t> times)
{
    // The scripted body reuses the same status as the HTTP status.
    auto reply = BackendReply::error(status, "InjectedFailure", "Failure injected by the test");
    m_server.script(method, pattern, ServerResponse::json(status, reply.json), times);
}

void Backend::answerRoute(std::string_view method, std::string_view pattern, ServerResponse response,
    std::optional<std::size_t> times)
{
    m_server.script(method, pattern, std::move(response), times);
}

void Backend::dropRoute(std::string_view method, std::string_view pattern, std::optional<std::size_t> times)
{
    m_server.script(method, pattern, ServerResponse::dropped(), times);
}

void Backend::delayRoute(
    std::string_view method, std::string_view pattern, double seconds, std::optional<std::size_t> times)
{
    // Delays and answer drops are not server scripts: the route still runs, and only its response
    // is changed, by takeDelay.
    std::lock_guard lock(m_hookMutex);
    m_delays.push_back(Delay { std::string(method), std::string(pattern), seconds, false, times });
}

void Backend::dropAnswer(std::string_view method, std::string_view pattern, std::optional<std::size_t> times)
{
    std::lock_guard lock(m_hookMutex);
    m_delays.push_back(Delay { std::string(method), std::string(pattern), 0, true, times });
}

void Backend::holdRoute(std::string_view method, std::string_view pattern, const Gate& gate)
{
    std::lock_guard lock(m_hookMutex);
    m_holds.push_back(Hold { std::string(method), std::string(pattern), gate.waiting() });
}

void Backend::clearHooks()
{
    m_server.clearScripts();
    std::lock_guard lock(m_hookMutex);
    m_delays.clear();
    m_holds.clear();
}

void Backend::setAnswerObserver(LoopbackServer::AnswerObserver observer)
{
    std::lock_guard lock(m_hookMutex);
    m_answerObserver = std::move(observer);
}

void Backend::answered(const ServerRequest& request, int status)
{
    // The gates and the observer are copied under the lock and called outside it. A blocking wait
    // therefore does not hold m_hookMutex, and clearHooks cannot release an answer already
    // waiting.
    std::vector<std::function<void()>> gates;
    LoopbackServer::AnswerObserver observer;
    {
        std::lock_guard lock(m_hookMutex);
        for (const auto& hold : m_holds) {
            if (hookMatches(hold.method, hold.pattern, request))
                gates.push_back(hold.wait);
        }
        observer = m_answerObserver;
    }
    for (const auto& wait : gates)
        wait();
    if (observer)
        observer(request, status);
}

void Backend::takeDelay(const ServerRequest& request, ServerResponse& response)
{
    std::lock_guard lock(m_hookMutex);
    // Walking in reverse makes the most recently added matching hook win.
    for (auto it = m_delays.rbegin(); it != m_delays.rend(); ++it) {
        if (!hookMatches(it->method, it->pattern, request))
            continue;
        response.delay = it->seconds;
        response.drop = it->drop;
        // A counted hook loses one turn per match and is erased at zero (times 2: remaining 1,
        // then 0 and erased). A nullopt count never expires. std::next(it).base() is the forward
        // iterator to the same element.
        if (it->remaining && --*it->remaining == 0)
            m_delays.erase(std::next(it).base());
        return;
    }
}

void Backend::setConfiguration(const Value& document)
{
    m_state.setConfiguration(document);
}

void Backend::setAcceptedVersions(const std::vector<std::string>& versions)
{
    auto document = m_state.configuration().json;
    auto record = document.dictionary();
    // A configuration that is not a dictionary is replaced by the default before the versions are
    // set.
    if (!record) {
        document = defaultConfiguration();
        record = document.dictionary();
    }
    auto accepted = Array::make();
    for (const auto& version : versions)
        accepted->append(version);
    // Replaces the whole "versions" entry and keeps every other key.
    record->set("versions", Dictionary::make({ { "accepted", accepted } }));
    m_state.setConfiguration(document);
}

void Backend::setCompanies(const Value& companies)
{
    m_state.setCompanies(companies);
}

void Backend::setClock(BackendState::Clock clock)
{
    m_state.setClock(std::move(clock));
}

bool Backend::setInvoiceSent(std::int64_t invoiceId, Date date)
{
    return m_state.setInvoiceSent(invoiceId, date);
}

ArrayRef Backend::freelancers() const
{
    return m_state.freelancers();
}

ArrayRef Backend::businesses() const
{
    return m_state.businesses();
}

ArrayRef Backend::invoices() const
{
    return m_state.invoices();
}

std::vector<ServerRequest> Backend::requests() const
{
    return m_server.requests();
}

std::optional<ServerRequest> Backend::lastRequest() const
{
    return m_server.lastRequest();
}

void Backend::clearRequests()
{
    m_server.clearRequests();
}

bool Backend::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const
{
    return m_server.waitForRequests(count, timeout);
}

}
