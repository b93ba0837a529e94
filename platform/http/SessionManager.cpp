/*
 * Builds each HTTP request from a method, URL, parameters and the manager's default headers, and
 * hands it to the SessionEngine as a Task. It then turns the engine's outcome into a call of the
 * success or failure callback. get, post, put, del, request and requestAndWait all go through
 * send(), which differs only in whether the engine performs the request in place or starts it.
 * Default headers, time-outs, size limit and trust check are read into each request as it is sent,
 * so changing them affects only later requests.
 */
#include "platform/http/SessionManager.h"

#include "platform/foundation/Json.h"
#include "platform/http/SessionEngine.h"
#include "platform/http/Url.h"
#include "platform/http/UrlRequest.h"

#include <algorithm>

namespace platform::http {

namespace {

// Empty text counts as blank, since all_of holds on an empty range; a whitespace-only body such as
// "\r\n" is blank too.
bool isBlank(std::string_view text)
{
    return std::all_of(
        text.begin(), text.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

std::string uppercased(std::string_view text)
{
    std::string result(text);
    // Each char goes through unsigned char so that bytes above 127 never reach toupper as negative
    // values.
    for (char& c : result)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

// Turns what came back into exactly one call of `success` or `failure`.
void conclude(const Task& task, const SessionEngine::Outcome& outcome, const SessionManager::Success& success,
    const SessionManager::Failure& failure)
{
    // A transport failure reports the engine's code and message and never parses the body; the
    // status passed along is whatever the task holds.
    if (outcome.transportFailed) {
        if (failure)
            failure(task,
                HttpError(outcome.transportCode, outcome.transportMessage, task.statusCode(), outcome.body));
        return;
    }
    int status = task.statusCode();
    bool blank = isBlank(outcome.body);
    // A blank body is never handed to the parser; a default-constructed JsonResult is used
    // instead.
    foundation::JsonResult parsed = blank ? foundation::JsonResult {} : foundation::parseJson(outcome.body);
    // Only 200 through 299 count as success: 204 goes on to the JSON check, while 199 or 300 fail
    // here. For example, a 500 with no reason gives "Request failed: unexpected status (500)",
    // carrying the parsed body when it was JSON and an empty Value otherwise.
    if (status < 200 || status > 299) {
        std::string reason = outcome.reason.empty() ? "unexpected status" : outcome.reason;
        if (failure) {
            failure(task,
                HttpError(HttpError::Code::BadStatus,
                    "Request failed: " + reason + " (" + std::to_string(status) + ")", status, outcome.body,
                    parsed.ok() ? parsed.value : foundation::Value()));
        }
        return;
    }
    // A 2xx answer whose body is not JSON still fails, with the parser's message appended.
    if (!parsed.ok()) {
        if (failure) {
            failure(task,
                HttpError(HttpError::Code::CannotParseResponse,
                    "The server's answer could not be read as JSON: " + parsed.error, status, outcome.body));
        }
        return;
    }
    // Each path calls at most one callback, and a missing callback means nothing is called for
    // that path.
    if (success)
        success(task, parsed.value);
}

}

SessionManager::SessionManager()
    : m_engine(std::make_shared<SessionEngine>())
{
}

SessionManager::~SessionManager() = default;

// get, post, put and del only fix the method; send() makes the body-or-query choice from it.
std::shared_ptr<Task> SessionManager::get(
    std::string_view url, const foundation::Value& parameters, Success success, Failure failure)
{
    return request("GET", url, parameters, std::move(success), std::move(failure));
}

std::shared_ptr<Task> SessionManager::post(
    std::string_view url, const foundation::Value& parameters, Success success, Failure failure)
{
    return request("POST", url, parameters, std::move(success), std::move(failure));
}

std::shared_ptr<Task> SessionManager::put(
    std::string_view url, const foundation::Value& parameters, Success success, Failure failure)
{
    return request("PUT", url, parameters, std::move(success), std::move(failure));
}

std::shared_ptr<Task> SessionManager::del(
    std::string_view url, const foundation::Value& parameters, Success success, Failure failure)
{
    return request("DELETE", url, parameters, std::move(success), std::move(failure));
}

std::shared_ptr<Task> SessionManager::request(std::string_view method, std::string_view url,
    const foundation::Value& parameters, Success success, Failure failure)
{
    return send(method, url, parameters, std::move(success), std::move(failure), false);
}

// Builds the request exactly as request() does; only the engine call differs (perform instead of
// start).
std::shared_ptr<Task> SessionManager::requestAndWait(std::string_view method, std::string_view url,
    const foundation::Value& parameters, Success success, Failure failure)
{
    return send(method, url, parameters, std::move(success), std::move(failure), true);
}

std::shared_ptr<Task> SessionManager::send(std::string_view method, std::string_view url,
    const foundation::Value& parameters, Success success, Failure failure, bool wait)
{
    UrlRequest request;
    // Uppercasing first lets "post" or "patch" choose a body just as "POST" does, and the Task
    // records the uppercased name.
    request.method = uppercased(method);
    // PATCH sends a body like POST and PUT; every other method, DELETE included, carries its
    // parameters in the query.
    bool sendsBody = request.method == "POST" || request.method == "PUT" || request.method == "PATCH";
    request.headers = { { "Accept", "application/json" } };
    if (sendsBody) {
        request.url = url;
        // Null parameters give no body and no Content-Type, though the engine is still told that
        // the method sends a body.
        if (!parameters.isNull()) {
            request.setHTTPBody(foundation::toJson(parameters));
            request.headers.emplace_back("Content-Type", "application/json");
        }
    } else {
        request.url = appendQuery(url, queryString(parameters));
    }
    // Default headers are applied last, and any header of the same name in any case is removed
    // first. So setHeader("accept", "text/plain") replaces the built-in Accept rather than sending
    // both.
    for (const auto& header : m_headers) {
        std::erase_if(request.headers,
            [&](const auto& existing) { return sameHeaderName(existing.first, header.first); });
        request.headers.push_back(header);
    }

    // The request's fields are moved into the Task, so request must not be read after this.
    auto task = std::make_shared<Task>(std::move(request.method), std::move(request.url),
        std::move(request.headers), std::move(request.body), std::move(request.properties));
    SessionEngine::Options options;
    options.sendsBody = sendsBody;
    options.connectTimeout = m_connectTimeout;
    options.timeout = m_timeout;
    options.maximumResponseSize = m_maximumResponseSize;
    options.trustCheck = m_trustCheck;
    // The completion owns the callbacks from here on.
    auto completion
        = [success = std::move(success), failure = std::move(failure)](const Task& finished,
              const SessionEngine::Outcome& outcome) { conclude(finished, outcome, success, failure); };
    // perform receives the completion as an lvalue, while start takes it by move.
    if (wait)
        m_engine->perform(task, options, completion);
    else
        m_engine->start(task, options, std::move(completion));
    return task;
}

void SessionManager::setTrustCheck(TrustCheck check)
{
    // An empty std::function clears the check. Otherwise it is held through a shared_ptr to const,
    // so requests already sent keep the pointer copied into their options even after it is
    // replaced.
    m_trustCheck = check ? std::make_shared<const TrustCheck>(std::move(check)) : nullptr;
}

void SessionManager::setHeader(std::string_view name, std::string_view value)
{
    for (auto& header : m_headers) {
        // A match keeps its original spelling and position, and only its value changes; with no
        // match the header is appended.
        if (sameHeaderName(header.first, name)) {
            header.second = value;
            return;
        }
    }
    m_headers.emplace_back(name, value);
}

void SessionManager::removeHeader(std::string_view name)
{
    // Removes every entry of that name, in any case.
    std::erase_if(m_headers, [&](const auto& header) { return sameHeaderName(header.first, name); });
}

std::optional<std::string> SessionManager::header(std::string_view name) const
{
    for (const auto& header : m_headers) {
        // Returns the first match, ignoring case.
        if (sameHeaderName(header.first, name))
            return header.second;
    }
    return std::nullopt;
}

}
