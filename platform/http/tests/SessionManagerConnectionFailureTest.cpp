#include "platform/http/SessionManager.h"

#include "platform/foundation/Dictionary.h"
#include "platform/foundation/MainQueue.h"
#include "platform/http/tests/SessionManagerFixture.h"
#include "testing/server/RefusingPort.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace platform::http;
using platform::foundation::Dictionary;
using platform::foundation::mainQueue;
using platform::http::test::Outcome;
using platform::http::test::SessionManagerTest;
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
