/*
 * Checks how a session's data tasks end when cancelled or when the session is invalidated. The
 * first test runs one cancel, resume and cancel sequence on a task that has reached the server and
 * on one that never started, then invalidates the session with a transfer under way. The second
 * test checks that a handler capturing the session's owner is released, so owner and session both
 * go away.
 */
#include "kit/core/EMBURLSession.h"

#include "kit/core/tests/EMBURLSessionFixture.h"
#include "platform/foundation/MainQueue.h"

#include <gtest/gtest.h>

using namespace kit;
using kit::test::EMBURLSessionTest;
using kit::test::Outcome;
using platform::foundation::mainQueue;
using platform::http::UrlLoading;
using testing::ServerResponse;

TEST_F(EMBURLSessionTest, ACancelledTaskEndsOnceWithTheCancellationError)
{
    // The long delay keeps the transfer open, so only cancellation or invalidation can end it.
    m_server.script("GET", "/slow", ServerResponse::text(200, "late").delayed(3600));
    auto tasks = session();
    struct Case {
        const char* name;
        bool resumeFirst;
    };
    for (auto [name, resumeFirst] : { Case { "running", true }, Case { "never started", false } }) {
        SCOPED_TRACE(name);
        Outcome outcome;
        auto task = tasks->dataTaskWithRequest(request("/slow"), recordInto(outcome));
        if (resumeFirst) {
            task->resume();
            ASSERT_TRUE(waitFor([&] { return m_server.requestCount() == 1; }));
        }
        task->cancel();
        // Resuming after cancel must not restart the task: across both cases only the running
        // one's request reaches the server, which the count of 1 below checks.
        task->resume();
        task->cancel();
        ASSERT_TRUE(waitFor([&] { return outcome.calls == 1; }));
        // Gives a second completion time to arrive before the count is checked again.
        settle();
        EXPECT_EQ(outcome.calls, 1);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->domain(), UrlLoading::kErrorDomain);
        EXPECT_EQ(outcome.error->code(), UrlLoading::kCancelled);
        EXPECT_FALSE(outcome.response);
        EXPECT_EQ(task->error()->code(), UrlLoading::kCancelled);
    }
    EXPECT_EQ(m_server.requestCount(), 1u);

    // Invalidating cancels what runs: the delegate hears once that the session became invalid, and nothing
    // of the task.
    tasks->dataTaskWithRequest(request("/slow"))->resume();
    ASSERT_TRUE(waitFor([&] { return m_server.requestCount() == 2; }));
    tasks->invalidateAndCancel();
    // Finishing after invalidateAndCancel must not add a second invalid event.
    tasks->finishTasksAndInvalidate();
    EXPECT_FALSE(tasks->delegate());
    settle();
    EXPECT_EQ(m_delegate->events(), std::vector<std::string> { "invalid" });
}

// A handler that holds the session's owner (as a network client's does) must not keep it alive: the task lets
// go of its handler once it has run, and an invalidated session lets go of its tasks, even of one whose
// main-queue turn never comes.
TEST_F(EMBURLSessionTest, TasksLetGoOfTheirHandlersAndAnInvalidatedSessionOfItsTasks)
{
    m_server.script("GET", "/slow", ServerResponse::text(200, "late").delayed(3600));
    struct Case {
        const char* name;
        const char* path;
        bool invalidate;
    };
    for (auto [name, path, invalidate] :
        { Case { "answered", "/hello", false }, Case { "invalidated mid-transfer", "/slow", true } }) {
        SCOPED_TRACE(name);
        // owner wraps the session's pointer in a further shared pointer; after the reset below,
        // only the handler's capture keeps it and so the session alive, so held and tasks expiring
        // show the handler was let go of.
        auto owner = std::make_shared<std::shared_ptr<EMBURLSession>>(session());
        std::weak_ptr<EMBURLSession> tasks = *owner;
        Outcome outcome;
        auto task = (*owner)->dataTaskWithRequest(request(path),
            [owner, record = recordInto(outcome)](const auto& data, const auto& response, const auto& error) {
                record(data, response, error);
            });
        std::weak_ptr<std::shared_ptr<EMBURLSession>> held = owner;
        owner.reset();
        task->resume();
        if (invalidate) {
            ASSERT_TRUE(waitFor([&] { return m_server.requestCount() > 0; }));
            tasks.lock()->invalidateAndCancel();
            mainQueue().reset();
        }
        ASSERT_TRUE(waitFor([&] { return outcome.calls == 1; }));
        EXPECT_TRUE(waitFor([&] { return held.expired(); })) << "the handler still holds the owner";
        EXPECT_TRUE(waitFor([&] { return tasks.expired(); }));
        // Only the invalidated case ends with an error; the answered one completes cleanly.
        EXPECT_EQ(outcome.error.has_value(), invalidate);
        m_server.clearRequests();
    }
}
