#include "platform/http/SessionManager.h"

#include "platform/foundation/Dictionary.h"
#include "platform/foundation/MainQueue.h"
#include "platform/http/tests/SessionManagerFixture.h"
#include "testing/server/Gate.h"
#include "testing/server/RefusingPort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

using namespace platform::http;
using platform::foundation::Dictionary;
using platform::foundation::mainQueue;
using platform::http::test::Outcome;
using platform::http::test::SessionManagerTest;
using testing::Gate;
using testing::ServerRequest;
using testing::ServerResponse;

namespace {

TEST_F(SessionManagerTest, ARefusedConnectionFailsWithStatusZero)
{
    testing::RefusingPort closed;
    auto outcome = std::make_shared<Outcome>();
    start("GET", closed.url("/api/freelancers"), {}, outcome);
    ASSERT_TRUE(mainQueue().runUntil([&] { return outcome->calls > 0; }));
    EXPECT_FALSE(outcome->succeeded);
    EXPECT_EQ(outcome->taskStatus, 0);
    EXPECT_EQ(outcome->error.statusCode(), 0);
    EXPECT_EQ(outcome->error.code(), HttpError::Code::CannotConnect);
}

TEST_F(SessionManagerTest, ADroppedConnectionFailsWithStatusZero)
{
    server.scriptNext(ServerResponse::dropped());
    auto outcome = send("PUT", "/api/business", Dictionary::make({ { "name", "Ann" } }));
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(outcome.error.statusCode(), 0);
    EXPECT_EQ(outcome.error.code(), HttpError::Code::CannotConnect);
}

TEST_F(SessionManagerTest, APostOrPatchIsNeverSentTwice)
{
    for (const char* method : { "POST", "PATCH" }) {
        SCOPED_TRACE(method);
        server.clearRequests();
        // A connection kept open for the next request, which the server then drops without an answer.
        send("GET", "/warm");
        server.scriptNext(ServerResponse::dropped());
        auto outcome
            = send(method, "/api/freelancers/42/invoices", Dictionary::make({ { "reference", "1" } }));
        EXPECT_FALSE(outcome.succeeded);
        EXPECT_EQ(outcome.error.code(), HttpError::Code::CannotConnect);
        EXPECT_EQ(server.requestCount(), 2u) << "the warm-up and one " << method;
    }
}

// PUT and DELETE leave the server as they find it however often they are sent: they go out on the connection
// kept from the request before, and when the server drops it unanswered they are sent again on a new one.
TEST_F(SessionManagerTest, APutOrDeleteOnADeadKeptConnectionIsSentAgain)
{
    struct Case {
        const char* method;
        const char* body;
        const char* query;
    };
    for (auto [method, body, query] :
        { Case { "PUT", R"({"reference":"1"})", "" }, Case { "DELETE", "", "reference=1" } }) {
        SCOPED_TRACE(method);
        server.clearRequests();
        send("GET", "/warm");
        server.scriptNext(ServerResponse::dropped());
        auto outcome
            = send(method, "/api/freelancers/42/invoices/7", Dictionary::make({ { "reference", "1" } }));
        EXPECT_TRUE(outcome.succeeded) << outcome.error.message();
        EXPECT_EQ(outcome.taskStatus, 200);
        EXPECT_EQ(server.requestCount(), 3u) << "the warm-up, the " << method << " dropped and its re-send";
        auto resent = lastRequest();
        EXPECT_EQ(resent.method, method);
        EXPECT_EQ(resent.body, body);
        EXPECT_EQ(resent.rawQuery, query);
    }
}

// A server that acts on a save or a removal and then drops the connection without answering has it once
// more, on a new connection, and never a third time, however many connections to it are kept open.
TEST_F(SessionManagerTest, AnIdempotentRequestTheServerActsOnAndDropsIsSentAtMostTwice)
{
    constexpr std::size_t kKeptConnections = 6;
    const char* const path = "/api/freelancers/42/business/bank-account";
    for (const char* method : { "PUT", "DELETE" }) {
        SCOPED_TRACE(method);
        server.clearScripts();
        server.clearRequests();
        Gate warmUpsHeld;
        server.setAnswerObserver([wait = warmUpsHeld.waiting()](const ServerRequest& request, int) {
            if (request.path == "/warm")
                wait();
        });
        std::vector<std::shared_ptr<Outcome>> warmUps;
        for (std::size_t i = 0; i < kKeptConnections; ++i) {
            warmUps.push_back(std::make_shared<Outcome>());
            start("GET", server.url("/warm"), {}, warmUps.back());
        }
        // All at the server at once, each on a connection of its own, which is kept after its answer.
        ASSERT_TRUE(mainQueue().runUntil([&] { return server.requestCount() == kKeptConnections; }));
        warmUpsHeld.open();
        ASSERT_TRUE(mainQueue().runUntil([&] {
            return std::all_of(
                warmUps.begin(), warmUps.end(), [](const auto& outcome) { return outcome->calls > 0; });
        }));
        server.setAnswerObserver(nullptr);

        server.script(method, path, ServerResponse::dropped());
        auto outcome = send(method, path, Dictionary::make({ { "sortCode", "12-34-56" } }));
        EXPECT_FALSE(outcome.succeeded);
        EXPECT_EQ(outcome.error.code(), HttpError::Code::CannotConnect);
        EXPECT_EQ(outcome.taskStatus, 0);
        auto requests = server.requests();
        // Twice when it went out on a kept connection first; once when the server had closed them all by
        // then.
        EXPECT_LE(std::count_if(requests.begin(), requests.end(),
                      [&](const auto& request) { return request.method == method; }),
            2);

        // Answered, it goes out once.
        server.clearScripts();
        server.clearRequests();
        auto answered = send(method, path, Dictionary::make({ { "sortCode", "12-34-56" } }));
        EXPECT_TRUE(answered.succeeded) << answered.error.message();
        EXPECT_EQ(answered.taskStatus, 200);
        EXPECT_EQ(server.requestCount(), 1u);
    }
}

TEST_F(SessionManagerTest, ASlowAnswerTimesOut)
{
    manager->setTimeout(0.2);
    // Held until the server stops: only the time-out can end the request.
    server.scriptNext(ServerResponse::json(200, Dictionary::make()).delayed(3600));
    auto started = std::chrono::steady_clock::now();
    auto outcome = send("GET", "/api/slow");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(outcome.error.code(), HttpError::Code::TimedOut);
    EXPECT_EQ(outcome.error.statusCode(), 0);
}

}
