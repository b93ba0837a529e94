#include "testing/server/LoopbackServer.h"

#include "platform/foundation/Dictionary.h"
#include "testing/server/RawBodies.h"
#include "testing/server/RoutePattern.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <csignal>
#include <filesystem>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace testing {

namespace {

// Enough threads that the connections a few clients keep open never
// starve a new one; idle connections close after this many seconds.
constexpr std::size_t kServerThreads = 32;
// Idle keep-alive connections close after 2 seconds, and one connection may carry up to 100000
// requests, so a client can reuse one connection for a whole test.
constexpr time_t kKeepAliveSeconds = 2;
constexpr std::size_t kRequestsPerConnection = 100000;

// Gives -1 for a family other than IPv4 or IPv6, such as a Unix socket, and no port ever equals
// -1.
int portOf(const sockaddr_storage& address)
{
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return -1;
}

// The ports of a connected socket, or nullopt for anything else.
std::optional<std::pair<int, int>> portsOf(int descriptor)
{
    // getsockname or getpeername fails on a descriptor that is not a connected socket, such as a
    // file or a listening socket, and that is how such descriptors are skipped.
    sockaddr_storage local {};
    sockaddr_storage peer {};
    socklen_t localLength = sizeof local;
    socklen_t peerLength = sizeof peer;
    if (getsockname(descriptor, reinterpret_cast<sockaddr*>(&local), &localLength) != 0
        || getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0)
        return std::nullopt;
    return std::make_pair(portOf(local), portOf(peer));
}

// Shuts down this process's connected sockets whose local port is
// `localPort` and, when given, whose peer's port is `peerPort`: the
// server's side of its connections (a client's own sockets have the
// server's port as their peer's, not their own).
void shutDownConnections(int localPort, std::optional<int> peerPort)
{
    std::error_code error;
    // Lists this process's open descriptors through /proc, which is Linux-specific; if the
    // directory cannot be opened, the error leaves the loop with no entries.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        int descriptor = -1;
        try {
            // Entry names are descriptor numbers; a name that does not parse is skipped.
            descriptor = std::stoi(entry.path().filename().string());
        } catch (const std::exception&) {
            continue;
        }
        auto ports = portsOf(descriptor);
        // shutdown rather than close ends the connection in both directions, while the descriptor
        // stays with the server, which closes it itself.
        if (ports && ports->first == localPort && (!peerPort || ports->second == *peerPort))
            ::shutdown(descriptor, SHUT_RDWR);
    }
}

}

// Everything behind LoopbackServer's pointer. Handler threads and test code meet at mutex, which
// guards stopped and every field after it; port and secure are set before any request arrives.
struct LoopbackServer::State {
    struct Route {
        RoutePattern pattern;
        Handler handler;
    };
    struct Script {
        RoutePattern pattern;
        ServerResponse response;
        // nullopt answers forever; a count drops by one per use, and the script is erased at zero.
        std::optional<std::size_t> remaining;
    };
    struct NextAnswer {
        ServerResponse response;
        // The number of requests this answer still serves; never 0 while queued, since scriptNext
        // refuses a count of 0 and answer pops at 0.
        std::size_t remaining;
    };

    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port { 0 };
    bool secure { false };

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    bool stopped { false };
    std::vector<Route> routes;
    std::vector<Script> scripts;
    std::deque<NextAnswer> next;
    std::vector<ServerRequest> received;
    AnswerObserver answered;

    void start();
    void handle(const httplib::Request& request, httplib::Response& response);
    ServerResponse answer(ServerRequest& request);
};

void LoopbackServer::State::start()
{
    // A peer that hangs up mid-answer must not end the test process.
    std::signal(SIGPIPE, SIG_IGN);
    // A factory that the server calls for its pool of 32 worker threads.
    server->new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
    server->set_keep_alive_timeout(kKeepAliveSeconds);
    server->set_keep_alive_max_count(kRequestsPerConnection);
    // An answer goes out as headers and body in two writes; without this the
    // body waits for the client's delayed acknowledgement of the headers.
    server->set_tcp_nodelay(true);
    keepRawBodies(*server);
    // SO_REUSEADDR, which the connections it accepts carry into TIME_WAIT, so that once it stops a server
    // may bind its port again at once (a back-end started on the port the last run was given). Not the
    // library's SO_REUSEPORT: that would let a second live server share the port instead of being refused.
    server->set_socket_options([](int socket) {
        int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // One handler under a catch-all pattern for each method, so State::answer does the routing,
    // not httplib.
    auto handler
        = [this](const httplib::Request& request, httplib::Response& response) { handle(request, response); };
    server->Get(".*", handler);
    server->Post(".*", handler);
    server->Put(".*", handler);
    server->Patch(".*", handler);
    server->Delete(".*", handler);
    server->Options(".*", handler);
    // Binds to a free port on the loopback address; a result of 0 or less means the bind failed.
    port = server->bind_to_any_port("127.0.0.1");
    if (port <= 0)
        throw std::runtime_error("The loopback server could not bind to 127.0.0.1");
    // The thread clears this flag when listen_after_bind returns, so the wait below also ends if
    // listening fails at once. It is shared so the flag outlives whichever side finishes first.
    auto listening = std::make_shared<std::atomic<bool>>(true);
    thread = std::thread([this, listening] {
        server->listen_after_bind();
        listening->store(false);
    });
    // stop() only takes effect once the server runs.
    while (!server->is_running() && listening->load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void LoopbackServer::State::handle(const httplib::Request& request, httplib::Response& response)
{
    ServerRequest received;
    received.method = request.method;
    received.path = request.path;
    received.target = request.target;
    // With no '?' in the target, rawQuery and query stay empty. A target of "/a?x=1&y" gives
    // rawQuery "x=1&y" and the pairs (x, 1) and (y, "").
    if (auto question = request.target.find('?'); question != std::string::npos) {
        received.rawQuery = request.target.substr(question + 1);
        received.query
            = ServerRequest::pairsOf(received.rawQuery, '&', platform::foundation::PlusSign::Space);
    }
    // A copy, because unmaskContentType edits the headers and the request is const.
    auto headers = request.headers;
    unmaskContentType(headers);
    received.headers.assign(headers.begin(), headers.end());
    received.body = request.body;

    ServerResponse answer = this->answer(received);
    // The delay, in seconds and possibly fractional, waits on the condition variable rather than
    // sleeping, so stop() ends it early.
    if (answer.delay > 0) {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::duration<double>(answer.delay), [this] { return stopped; });
    }
    // The observer is copied under the lock and called outside it, so it can call the server's
    // locking methods without deadlock; a dropped answer is reported as status 0.
    AnswerObserver observer;
    {
        std::lock_guard lock(mutex);
        observer = answered;
    }
    if (observer)
        observer(received, answer.drop ? 0 : answer.status);
    if (answer.drop) {
        // The local port and the client's port pick out only this connection's socket. Returning
        // without filling the response leaves nothing to send on it.
        shutDownConnections(request.local_port, request.remote_port);
        return;
    }
    response.status = answer.status;
    for (const auto& [name, value] : answer.headers)
        response.set_header(name, value);
    response.set_content(answer.body, answer.contentType.c_str());
}

// Takes at most one queued answer or one script use per request, and records the request before
// any handler runs.
ServerResponse LoopbackServer::State::answer(ServerRequest& request)
{
    auto segments = RoutePattern::segmentsOf(request.path);
    Handler handler;
    std::optional<ServerResponse> scripted;
    {
        std::lock_guard lock(mutex);
        if (!next.empty()) {
            scripted = next.front().response;
            if (--next.front().remaining == 0)
                next.pop_front();
        }
        // Scripts are searched newest first, so a later script overrides an earlier one for the
        // same request. std::next(script).base() is the forward iterator to the element the
        // reverse iterator points at.
        for (auto script = scripts.rbegin(); !scripted && script != scripts.rend(); ++script) {
            if (script->pattern.matches(request.method, segments, request.parameters)) {
                scripted = script->response;
                if (script->remaining && --*script->remaining == 0)
                    scripts.erase(std::next(script).base());
            }
        }
        const Route* chosen = nullptr;
        // Unlike scripts, routes go to the most specific match. Searching newest first and
        // replacing only on strictly more specific means the newest wins a tie. Each candidate
        // fills a fresh map, so a losing match leaves nothing in the request.
        for (auto route = routes.rbegin(); !scripted && route != routes.rend(); ++route) {
            std::map<std::string, std::string, std::less<>> parameters;
            if (route->pattern.matches(request.method, segments, parameters)
                && (!chosen || route->pattern.isMoreSpecificThan(chosen->pattern))) {
                chosen = &*route;
                request.parameters = std::move(parameters);
            }
        }
        if (chosen)
            handler = chosen->handler;
        // The record holds the chosen route's parameters, and it includes requests that end in the
        // 404.
        received.push_back(request);
    }
    // Notified after the lock is released; this wakes waitForRequests.
    changed.notify_all();
    if (scripted)
        return *scripted;
    if (handler)
        return handler(request);
    return ServerResponse::json(404, platform::foundation::Dictionary::make({ { "error", "not found" } }));
}

LoopbackServer::LoopbackServer()
    : m_state(std::make_unique<State>())
{
    m_state->server = std::make_unique<httplib::Server>();
    m_state->start();
}

LoopbackServer::LoopbackServer(const TlsIdentity& identity)
    : m_state(std::make_unique<State>())
{
    // SSLServer loads the certificate and key files, and is_valid reports false when they cannot
    // be used.
    m_state->server = std::make_unique<httplib::SSLServer>(
        identity.certificateFile.c_str(), identity.privateKeyFile.c_str());
    if (!m_state->server->is_valid())
        throw std::runtime_error("The loopback server could not load its TLS identity");
    m_state->secure = true;
    m_state->start();
}

LoopbackServer::~LoopbackServer()
{
    stop();
}

int LoopbackServer::port() const
{
    return m_state->port;
}

std::string LoopbackServer::baseUrl() const
{
    // The scheme follows whichever constructor built the server.
    return std::string(m_state->secure ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_state->port);
}

std::string LoopbackServer::url(std::string_view path) const
{
    return baseUrl() + std::string(path);
}

void LoopbackServer::route(std::string_view method, std::string_view pattern, Handler handler)
{
    std::lock_guard lock(m_state->mutex);
    m_state->routes.push_back({ RoutePattern::parse(method, pattern), std::move(handler) });
}

void LoopbackServer::script(std::string_view method, std::string_view pattern, ServerResponse response,
    std::optional<std::size_t> times)
{
    // nullopt times means the script answers forever; 0 adds nothing.
    if (times == std::size_t { 0 })
        return;
    std::lock_guard lock(m_state->mutex);
    m_state->scripts.push_back({ RoutePattern::parse(method, pattern), std::move(response), times });
}

void LoopbackServer::scriptNext(ServerResponse response, std::size_t count)
{
    // Queued answers serve the next requests of any method and path, in order, ahead of scripts
    // and routes.
    if (count == 0)
        return;
    std::lock_guard lock(m_state->mutex);
    m_state->next.push_back({ std::move(response), count });
}

// Routes stay; only the scripted answers are removed.
void LoopbackServer::clearScripts()
{
    std::lock_guard lock(m_state->mutex);
    m_state->scripts.clear();
    m_state->next.clear();
}

std::vector<ServerRequest> LoopbackServer::requests() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->received;
}

std::size_t LoopbackServer::requestCount() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->received.size();
}

std::optional<ServerRequest> LoopbackServer::lastRequest() const
{
    std::lock_guard lock(m_state->mutex);
    if (m_state->received.empty())
        return std::nullopt;
    return m_state->received.back();
}

void LoopbackServer::setAnswerObserver(AnswerObserver observer)
{
    std::lock_guard lock(m_state->mutex);
    m_state->answered = std::move(observer);
}

void LoopbackServer::clearRequests()
{
    std::lock_guard lock(m_state->mutex);
    m_state->received.clear();
}

bool LoopbackServer::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_state->mutex);
    // Counts every request recorded since the last clearRequests, including those before this
    // call; returns false if the count is not reached within timeout.
    return m_state->changed.wait_for(lock, timeout, [&] { return m_state->received.size() >= count; });
}

// The stopped flag makes a second call, such as the destructor's after an explicit stop, return at
// once. Setting it and notifying also wakes any handler waiting out a delay.
void LoopbackServer::stop()
{
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->stopped)
            return;
        m_state->stopped = true;
    }
    m_state->changed.notify_all();
    m_state->server->stop();
    // Connections a client keeps open would hold the server's threads until
    // they idle out; end them now.
    shutDownConnections(m_state->port, std::nullopt);
    // Joined last, once listen_after_bind has returned after server->stop().
    m_state->thread.join();
}

}
