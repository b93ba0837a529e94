/*
 * Shared scaffolding for the session tests: a loopback server answering GET /hello, a delegate
 * that writes each callback down as one short line, and a record of what a completion handler
 * received. A test builds requests against m_server, makes sessions tied to m_delegate through
 * session(), and passes recordInto or recordDownloadInto as the handler. It then runs the main
 * queue with waitFor until a condition holds, and calls settle to give late callbacks a fixed
 * window before checking that nothing extra arrived. The delegate keeps its lines in a separately
 * shared HeardEvents, so a test can release the delegate and still read them.
 */
#pragma once

#include "kit/core/EMBURLSession.h"

#include "platform/foundation/MainQueue.h"

#include "testing/server/LoopbackServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit::test {

/// What a delegate heard, one line per callback, from whatever thread; it may outlive the delegate.
class HeardEvents {
public:
    void record(std::string event)
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back(std::move(event));
    }
    // Returns a copy taken under the lock, so a caller can read it while callbacks keep recording
    // on other threads.
    std::vector<std::string> events() const
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    bool heard(const std::string& event) const
    {
        // Searches a snapshot, so the lock is held only while copying.
        auto all = events();
        return std::find(all.begin(), all.end(), event) != all.end();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_events;
};

/// Writes down what the session tells it, one line per callback, from whatever thread.
class RecordingDelegate : public EMBURLSessionDelegate {
public:
    bool respondsTo(Callback callback) const override
    {
        // Every callback is claimed except the challenge, which is claimed only once a test has
        // set challengeAnswer; didReceiveChallenge relies on this, since it reads the answer
        // without checking it.
        return callback != Callback::DidReceiveChallenge || challengeAnswer.has_value();
    }
    void didReceiveResponse(
        EMBURLSession&, EMBURLSessionTask&, const platform::http::HttpResponse& response) override
    {
        record("response " + std::to_string(response.statusCode));
    }
    void didReceiveData(EMBURLSession&, EMBURLSessionDataTask&, const std::string& data) override
    {
        record("data " + data);
    }
    void didFinishDownloadingToURL(
        EMBURLSession&, EMBURLSessionDownloadTask&, const std::filesystem::path& location) override
    {
        // Reads the downloaded file while the callback runs, so the line holds its whole content.
        std::ifstream file(location);
        record("file " + std::string(std::istreambuf_iterator<char>(file), {}));
    }
    void didCompleteWithError(
        EMBURLSession&, EMBURLSessionTask&, const std::optional<platform::foundation::Error>& error) override
    {
        // A failure adds its numeric code after "complete "; a success records plain "complete".
        record(error ? "complete " + std::to_string(error->code()) : "complete");
    }
    void didBecomeInvalidWithError(
        EMBURLSession&, const std::optional<platform::foundation::Error>& error) override
    {
        record(error ? "invalid " + std::to_string(error->code()) : "invalid");
    }
    void didReceiveChallenge(EMBURLSession&, const platform::http::TrustChallenge&,
        const std::function<void(EMBAuthChallengeDisposition)>& completion) override
    {
        record("challenge");
        // Answers synchronously with the configured disposition.
        completion(*challengeAnswer);
    }

    std::vector<std::string> events() const { return m_heard->events(); }
    bool heard(const std::string& event) const { return m_heard->heard(event); }
    /// What it heard, for a test that lets go of the delegate.
    const std::shared_ptr<HeardEvents>& heardEvents() const { return m_heard; }

    std::optional<EMBAuthChallengeDisposition> challengeAnswer;

private:
    void record(std::string event) { m_heard->record(std::move(event)); }

    std::shared_ptr<HeardEvents> m_heard { std::make_shared<HeardEvents>() };
};

/// What a completion handler was given, filled in on the task's thread.
struct Outcome {
    // Atomic because the handler increments it on the task's thread while waitFor polls it on the
    // main thread.
    std::atomic<int> calls { 0 };
    std::optional<std::string> data;
    std::optional<platform::http::HttpResponse> response;
    std::optional<platform::foundation::Error> error;
    // Set only by recordDownloadInto, from whether the file was at location when the handler ran.
    bool fileExisted { false };
    std::string fileContent;
    std::filesystem::path location;
};

/// A loopback server that answers GET /hello, and sessions whose delegate records what it hears.
class EMBURLSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_server.route("GET", "/hello",
            [](const auto&) { return ::testing::ServerResponse::text(200, "hello", "text/plain"); });
    }

    // Builds a request for path on the loopback server; tests pass a small timeout, such as 0.2,
    // when they want the task to time out.
    platform::http::UrlRequest request(std::string_view path, double timeout = 5) const
    {
        platform::http::UrlRequest request;
        request.url = m_server.url(path);
        request.timeoutInterval = timeout;
        return request;
    }

    std::shared_ptr<EMBURLSession> session(const std::shared_ptr<EMBURLSessionConfiguration>& configuration
        = EMBURLSessionConfiguration::defaultSessionConfiguration())
    {
        return EMBURLSession::sessionWithConfiguration(configuration, m_delegate);
    }

    static EMBURLSessionDataTask::CompletionHandler recordInto(Outcome& outcome)
    {
        // Captures outcome by reference, so the Outcome must outlive the task's completion; each
        // test keeps it on the stack and waits for calls before leaving.
        return [&outcome](const std::optional<std::string>& data,
                   const std::optional<platform::http::HttpResponse>& response,
                   const std::optional<platform::foundation::Error>& error) {
            outcome.data = data;
            outcome.response = response;
            outcome.error = error;
            // The count is raised last, after the other fields have been written.
            ++outcome.calls;
        };
    }

    static EMBURLSessionDownloadTask::CompletionHandler recordDownloadInto(Outcome& outcome)
    {
        return [&outcome](const std::filesystem::path& location,
                   const std::optional<platform::http::HttpResponse>& response,
                   const std::optional<platform::foundation::Error>& error) {
            outcome.location = location;
            // The file is checked and read inside the handler, while the handler still has
            // location to look at.
            outcome.fileExisted = std::filesystem::exists(location);
            std::ifstream file(location);
            outcome.fileContent.assign(std::istreambuf_iterator<char>(file), {});
            outcome.response = response;
            outcome.error = error;
            ++outcome.calls;
        };
    }

    static bool waitFor(const std::function<bool()>& done)
    {
        // Returns whether done became true while the main queue ran; tests assert on it.
        return platform::foundation::mainQueue().runUntil(done);
    }
    /// Lets stray callbacks arrive: the main queue, the tasks' threads and the delegate queue.
    static void settle()
    {
        // A condition that is never true makes runUntil run for the whole 150 milliseconds.
        platform::foundation::mainQueue().runUntil([] { return false; }, std::chrono::milliseconds(150));
    }

    ::testing::LoopbackServer m_server;
    // A test may replace this before calling session(), which passes whichever delegate is
    // current.
    std::shared_ptr<RecordingDelegate> m_delegate { std::make_shared<RecordingDelegate>() };
};

}
