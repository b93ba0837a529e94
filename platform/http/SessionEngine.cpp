/*
 * Runs HTTP transfers on libcurl's multi interface, driven by the main queue's poll loop.
 * libcurl's socket and timer callbacks record which sockets to watch and when to call back.
 * prepare() hands these to the main queue, and dispatch() turns the poll results into socket
 * actions. Each finished transfer either starts its next hop on the same easy handle, or gives its
 * handle back and has its completion posted to the main queue. perform() runs a single transfer on
 * the caller's thread with curl_easy_perform.
 */
#include "platform/http/SessionEngine.h"

#include "platform/foundation/MainQueue.h"
#include "platform/http/Transfer.h"
#include "platform/http/TrustContexts.h"

#include <curl/curl.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace platform::http {

namespace {

// Connections kept open to one host at a time; later requests wait for one.
constexpr long kMaximumConnectionsPerHost = 6;
// Easy handles kept for the next requests once their transfers end.
constexpr std::size_t kSpareHandles = 8;

// Global libcurl setup runs once per process, from the constructor or from perform(), whichever
// runs first.
std::once_flag curlInitialisation;

}

struct SessionEngine::Impl {
    CURLM* multi { nullptr };
    // Owns each running Transfer under its easy handle, the key that finish() and cancel() look it
    // up by.
    std::map<CURL*, std::unique_ptr<Transfer>> running;
    std::vector<CURL*> spareHandles;
    TrustContexts trustContexts;

    // What libcurl asked to wait for: each socket's events, and when to call it back.
    std::map<curl_socket_t, short> sockets;
    // Set by setTimer(). It is empty when libcurl wants no call back, and it is cleared when the
    // time-out action runs.
    std::optional<Deadline> deadline;

    CURL* takeHandle();
    void returnHandle(CURL* easy);
    void add(CURL* easy);
    /// Lets libcurl act on `socket` (or on its time-out), then finishes what ended.
    void act(curl_socket_t socket, int events);
    void finish(CURL* easy, CURLcode code);

    static int watchSocket(CURL*, curl_socket_t socket, int what, void* user, void*);
    static int setTimer(CURLM*, long milliseconds, void* user);
};

SessionEngine::SessionEngine()
    : m_impl(std::make_unique<Impl>())
{
    std::call_once(curlInitialisation, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURLM* multi = curl_multi_init();
    m_impl->multi = multi;
    curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, kMaximumConnectionsPerHost);
    curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, Impl::watchSocket);
    // The callbacks get the Impl pointer back as `user`.
    curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, m_impl.get());
    curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, Impl::setTimer);
    curl_multi_setopt(multi, CURLMOPT_TIMERDATA, m_impl.get());
    foundation::mainQueue().addSource(*this);
}

SessionEngine::~SessionEngine()
{
    foundation::mainQueue().removeSource(*this);
    // Each easy handle leaves the multi handle before clear() destroys its Transfer.
    for (auto& [easy, transfer] : m_impl->running)
        curl_multi_remove_handle(m_impl->multi, easy);
    m_impl->running.clear();
    for (CURL* easy : m_impl->spareHandles)
        curl_easy_cleanup(easy);
    curl_multi_cleanup(m_impl->multi);
}

void SessionEngine::start(const std::shared_ptr<Task>& task, const Options& options, Completion completion)
{
    task->m_engine = weak_from_this();
    auto transfer = std::make_unique<Transfer>(task, options, std::move(completion));
    transfer->begin(m_impl->takeHandle(), m_impl->trustContexts);
    CURL* easy = transfer->easy();
    // The transfer has to be in `running` before add(), because add() acts at once, and finish()
    // ignores any handle it cannot find there.
    m_impl->running.emplace(easy, std::move(transfer));
    m_impl->add(easy);
}

// Blocks the calling thread and runs the completion there. It uses its own trust contexts and a
// new handle, then frees that handle rather than keeping it as a spare.
void SessionEngine::perform(
    const std::shared_ptr<Task>& task, const Options& options, const Completion& completion)
{
    std::call_once(curlInitialisation, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    TrustContexts trust;
    Transfer transfer(task, options, nullptr);
    transfer.begin(curl_easy_init(), trust);
    // Each hop runs a whole transfer on the same handle, and the loop repeats while endHop()
    // answers Again.
    while (transfer.endHop(curl_easy_perform(transfer.easy())) == Transfer::Hop::Again)
        ;
    curl_easy_cleanup(transfer.releaseHandle());
    applyResponse(*task, transfer.status(), std::move(transfer.responseHeaders()));
    completion(*task, transfer.outcome());
}

void SessionEngine::cancel(const Task& task)
{
    auto& running = m_impl->running;
    auto found = std::find_if(running.begin(), running.end(),
        [&](const auto& entry) { return entry.second->task().get() == &task; });
    // A task that has already finished or never started is not running, so nothing happens.
    if (found == running.end())
        return;
    // The handle comes off the multi handle before it goes back to the spares, where another
    // request may reuse it.
    curl_multi_remove_handle(m_impl->multi, found->first);
    auto transfer = std::shared_ptr<Transfer>(std::move(found->second));
    running.erase(found);
    m_impl->returnHandle(transfer->releaseHandle());
    // The callbacks may hold what called cancel(): they are let go once it has returned.
    foundation::mainQueue().async([transfer = std::move(transfer)] {});
}

std::optional<SessionEngine::Deadline> SessionEngine::prepare(std::vector<pollfd>& descriptors)
{
    for (auto [socket, events] : m_impl->sockets)
        descriptors.push_back({ socket, events, 0 });
    return m_impl->deadline;
}

void SessionEngine::dispatch(std::span<const pollfd> descriptors)
{
    // A held reference: a completion cannot run here, but a trust check could let go of the manager.
    auto self = shared_from_this();
    for (const pollfd& entry : descriptors) {
        if (!entry.revents)
            continue;
        int events = 0;
        // A hang-up is reported as readable, so that libcurl reads the end of the connection and
        // finishes the transfer.
        if (entry.revents & (POLLIN | POLLHUP))
            events |= CURL_CSELECT_IN;
        if (entry.revents & POLLOUT)
            events |= CURL_CSELECT_OUT;
        if (entry.revents & (POLLERR | POLLNVAL))
            events |= CURL_CSELECT_ERR;
        m_impl->act(entry.fd, events);
    }
    // The time-out runs after the sockets, once the deadline has passed.
    if (m_impl->deadline && std::chrono::steady_clock::now() >= *m_impl->deadline)
        m_impl->act(CURL_SOCKET_TIMEOUT, 0);
}

CURL* SessionEngine::Impl::takeHandle()
{
    if (spareHandles.empty())
        return curl_easy_init();
    CURL* easy = spareHandles.back();
    spareHandles.pop_back();
    return easy;
}

void SessionEngine::Impl::returnHandle(CURL* easy)
{
    if (spareHandles.size() < kSpareHandles)
        spareHandles.push_back(easy);
    else
        curl_easy_cleanup(easy);
}

// The request goes out at once when a connection is open, before the main queue next waits.
void SessionEngine::Impl::add(CURL* easy)
{
    curl_multi_add_handle(multi, easy);
    act(CURL_SOCKET_TIMEOUT, 0);
}

void SessionEngine::Impl::act(curl_socket_t socket, int events)
{
    if (socket == CURL_SOCKET_TIMEOUT)
        deadline.reset();
    int active = 0;
    curl_multi_socket_action(multi, socket, events, &active);
    int queued = 0;
    // Drains every queued message. Handles that finish() puts back for another hop are handled by
    // the act() that add() runs.
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg == CURLMSG_DONE)
            finish(message->easy_handle, message->data.result);
    }
}

void SessionEngine::Impl::finish(CURL* easy, CURLcode code)
{
    auto found = running.find(easy);
    if (found == running.end())
        return;
    curl_multi_remove_handle(multi, easy);
    // Another hop keeps the transfer in `running` and puts the same handle back.
    if (found->second->endHop(code) == Transfer::Hop::Again) {
        add(easy);
        return;
    }
    auto transfer = std::shared_ptr<Transfer>(std::move(found->second));
    running.erase(found);
    returnHandle(transfer->releaseHandle());
    foundation::mainQueue().async([transfer = std::move(transfer)] {
        Task& task = *transfer->task();
        auto engine = task.m_engine.lock();
        // Nothing is applied if the engine was destroyed or the task was cancelled before this
        // ran.
        if (!engine || task.isCancelled())
            return;
        applyResponse(task, transfer->status(), std::move(transfer->responseHeaders()));
        transfer->completion()(task, transfer->outcome());
    });
}

int SessionEngine::Impl::watchSocket(CURL*, curl_socket_t socket, int what, void* user, void*)
{
    auto* impl = static_cast<Impl*>(user);
    if (what == CURL_POLL_REMOVE) {
        impl->sockets.erase(socket);
    } else {
        // For example, CURL_POLL_INOUT maps to POLLIN | POLLOUT, and the new mask replaces the old
        // one.
        short events = 0;
        if (what & CURL_POLL_IN)
            events |= POLLIN;
        if (what & CURL_POLL_OUT)
            events |= POLLOUT;
        impl->sockets[socket] = events;
    }
    return 0;
}

int SessionEngine::Impl::setTimer(CURLM*, long milliseconds, void* user)
{
    auto* impl = static_cast<Impl*>(user);
    if (milliseconds < 0)
        impl->deadline.reset();
    else
        impl->deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    return 0;
}

void SessionEngine::applyResponse(Task& task, int statusCode, Task::Headers headers)
{
    task.m_statusCode = statusCode;
    task.m_responseHeaders = std::move(headers);
    // Dropping the engine reference marks the task as done, so a late completion finds no engine
    // and returns early.
    task.m_engine.reset();
}

}
