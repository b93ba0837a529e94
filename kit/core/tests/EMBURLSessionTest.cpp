/*
 * Checks the ordinary path of a session's tasks: a completion handler taking the delegate's place,
 * the delegate's ordered callbacks when there is no handler, merging of configuration headers,
 * getTasks answering only on a delegate queue, a single send on a double resume, redirects, and
 * the factory limits of connection mode. Each test starts a task against the fixture's loopback
 * server and waits on the main queue for its end. Most then settle before checking that no extra
 * callbacks or requests arrived.
 */
#include "kit/core/EMBURLSession.h"

#include "kit/core/tests/EMBURLSessionFixture.h"
#include "platform/foundation/MainQueue.h"

#include <gtest/gtest.h>

using namespace kit;
using kit::test::EMBURLSessionTest;
using kit::test::Outcome;
using testing::ServerResponse;

TEST_F(EMBURLSessionTest, ACompletionHandlerReplacesTheDelegate)
{
    auto tasks = session();
    Outcome outcome;
    auto task = tasks->dataTaskWithRequest(request("/hello"), recordInto(outcome));
    // A task given a handler reports that it will not call the delegate, which the empty event
    // list at the end confirms.
    EXPECT_FALSE(task->invokesDelegate());
    task->resume();

    ASSERT_TRUE(waitFor([&] { return outcome.calls == 1; }));
    settle();
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.data, "hello");
    ASSERT_TRUE(outcome.response);
    EXPECT_EQ(outcome.response->statusCode, 200);
    EXPECT_EQ(outcome.response->header("content-type"), "text/plain");
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(task->response()->statusCode, 200);
    EXPECT_TRUE(m_delegate->events().empty());
}

TEST_F(EMBURLSessionTest, WithoutAHandlerTheDelegateHearsEachStepOnceInOrder)
{
    m_server.script("GET", "/missing", ServerResponse::empty(404));
    auto tasks = session();
    tasks->dataTaskWithRequest(request("/hello"))->resume();
    // Waiting for the first task's complete before starting the second keeps their events from
    // interleaving, so the expected list can be exact.
    ASSERT_TRUE(waitFor([&] { return m_delegate->heard("complete"); }));
    tasks->dataTaskWithRequest(request("/missing"))->resume();
    // Five lines: three from the 200 with a body, two from the empty 404.
    ASSERT_TRUE(waitFor([&] { return m_delegate->events().size() == 5; }));
    settle();

    // A 404 is an answer like any other: no data, no error.
    EXPECT_EQ(m_delegate->events(),
        (std::vector<std::string> { "response 200", "data hello", "complete", "response 404", "complete" }));
}

TEST_F(EMBURLSessionTest, ConfigurationHeadersAreAddedBesideTheRequestsOwn)
{
    auto configuration = EMBURLSessionConfiguration::defaultSessionConfiguration();
    configuration->setHTTPAdditionalHeaders({ { "X-Kit", "from-session" }, { "X-Session", "1" } });
    auto tasks = session(configuration);
    // The session took a copy: later changes do not reach it.
    configuration->setHTTPAdditionalHeaders({});

    auto asked = request("/hello");
    asked.headers = { { "X-Kit", "from-request" } };
    Outcome outcome;
    auto task = tasks->dataTaskWithRequest(asked, recordInto(outcome));
    // The request's own X-Kit comes first, and the session's same-named header is added after it
    // rather than replacing it.
    EXPECT_EQ(task->originalRequest().headers,
        (platform::http::Task::Headers {
            { "X-Kit", "from-request" }, { "X-Kit", "from-session" }, { "X-Session", "1" } }));
    task->resume();
    ASSERT_TRUE(waitFor([&] { return outcome.calls == 1; }));

    auto received = m_server.lastRequest();
    ASSERT_TRUE(received);
    std::string kitValues;
    // Joins repeated X-Kit values in arrival order, so the expected string also checks that the
    // request's value was sent first.
    for (const auto& [name, value] : received->headers) {
        if (name == "X-Kit")
            kitValues += (kitValues.empty() ? "" : ", ") + value;
    }
    EXPECT_EQ(kitValues, "from-request, from-session");
    EXPECT_EQ(received->header("X-Session"), "1");
}

TEST_F(EMBURLSessionTest, GettingTasksAnswersEmptyListsOnTheDelegateQueueOnly)
{
    m_server.script("GET", "/slow", ServerResponse::text(200, "late").delayed(3600));
    auto tasks = session();
    Outcome outcome;
    tasks->dataTaskWithRequest(request("/slow"), recordInto(outcome))->resume();

    std::atomic<int> answers { 0 };
    // The lists are expected empty even with the /slow task under way.
    tasks->getTasksWithCompletionHandler([&](const auto& data, const auto& uploads, const auto& downloads) {
        EXPECT_TRUE(data.empty() && uploads.empty() && downloads.empty());
        ++answers;
    });
    ASSERT_TRUE(waitFor([&] { return answers == 1; }));

    auto withoutQueue
        = EMBURLSession::sessionWithConfiguration(EMBURLSessionConfiguration::defaultSessionConfiguration());
    // A session made without a delegate has no delegate queue, so its getTasks handler must never
    // run: waiting for the /slow task to end by its timeout of 5 gives any such call time to
    // arrive, and answers must stay at 1.
    EXPECT_FALSE(withoutQueue->delegateQueue());
    withoutQueue->getTasksWithCompletionHandler([&](const auto&, const auto&, const auto&) { ++answers; });
    ASSERT_TRUE(waitFor([&] { return outcome.calls == 1; }));
    EXPECT_EQ(answers, 1);
}

TEST_F(EMBURLSessionTest, ResumingTwiceSendsOneRequest)
{
    auto tasks = session();
    Outcome outcome;
    auto task = tasks->dataTaskWithRequest(request("/hello"), recordInto(outcome));
    task->resume();
    task->resume();
    ASSERT_TRUE(waitFor([&] { return outcome.calls == 1; }));
    settle();
    // One request at the server and one completion show that the second resume did nothing.
    EXPECT_EQ(m_server.requestCount(), 1u);
    EXPECT_EQ(outcome.calls, 1);
}

TEST_F(EMBURLSessionTest, RedirectsAreFollowed)
{
    m_server.script("GET", "/old", { 302, { { "Location", "/hello" } }, "", "text/plain" });
    auto tasks = session();
    Outcome outcome;
    tasks->dataTaskWithRequest(request("/old"), recordInto(outcome))->resume();
    ASSERT_TRUE(waitFor([&] { return outcome.calls == 1; }));
    EXPECT_EQ(outcome.response->statusCode, 200);
    EXPECT_EQ(outcome.data, "hello");
    // The server's last request is the redirect target, so the follow-up went to the Location
    // path.
    EXPECT_EQ(m_server.lastRequest()->path, "/hello");
}

TEST(EMBURLSessionFactoryTest, ConnectionModeHasNoBackgroundSessions)
{
    // Connection mode returns empty results for a background configuration and for a null
    // configuration.
    EXPECT_FALSE(EMBURLSession::NSURLSessionShouldBeUsed());
    EXPECT_FALSE(
        EMBURLSessionConfiguration::backgroundSessionConfigurationWithIdentifier("com.ember.upload"));
    EXPECT_FALSE(EMBURLSession::sessionWithConfiguration(nullptr));

    auto configuration = EMBURLSessionConfiguration::ephemeralSessionConfiguration();
    configuration->setHTTPCookieAcceptPolicy(2);
    configuration->setHTTPAdditionalHeaders({ { "X-A", "1" } });
    // The copy keeps the headers but not the cookie policy set on the ephemeral configuration,
    // which reads back as 0.
    auto copied = configuration->copy();
    EXPECT_EQ(copied->HTTPAdditionalHeaders(), configuration->HTTPAdditionalHeaders());
    EXPECT_EQ(copied->HTTPCookieAcceptPolicy(), 0u);
    EXPECT_FALSE(copied->sessionSendsLaunchEvents());

    auto queue = EMBURLSession::newDefaultDelegateQueue();
    // The default delegate queue runs one operation at a time and is named with a hexadecimal
    // address suffix.
    EXPECT_EQ(queue->maxConcurrentOperationCount(), 1u);
    EXPECT_TRUE(queue->name().starts_with("EMBURLSession 0x")) << queue->name();
}
