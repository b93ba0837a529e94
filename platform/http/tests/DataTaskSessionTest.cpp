/*
 * Checks that a DataTaskSession reports any HTTP status, even 418, as a response with its body and
 * no error, on a thread other than the main one. It also checks that a refused connection becomes
 * a UrlLoading cannot-connect error.
 */
#include "platform/http/DataTaskSession.h"

#include "platform/foundation/MainQueue.h"
#include "testing/server/LoopbackServer.h"
#include "testing/server/RefusingPort.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace platform::http::test {
namespace {

/// What one task's completion was told, and on which thread.
struct DataTaskOutcome {
    std::string body;
    std::optional<HttpResponse> response;
    std::optional<foundation::Error> error;
    // Starts true, so a completion that never ran fails the off-main-thread check instead of
    // passing it.
    bool onMainThread { true };
};

DataTaskOutcome send(UrlRequest request)
{
    DataTaskSession session(1);
    DataTaskOutcome outcome;
    session.dataTask(std::move(request),
        [&](const std::string& body, const std::optional<HttpResponse>& response,
            const std::optional<foundation::Error>& error) {
            outcome = { body, response, error, foundation::mainQueue().isMainThread() };
        });
    // The completion writes into `outcome` by reference, and send reads it only after
    // waitUntilIdle returns.
    session.waitUntilIdle();
    return outcome;
}

TEST(DataTaskSessionTest, AnAnswerOfAnyStatusArrivesOffTheMainThread)
{
    testing::LoopbackServer server;
    server.route("POST", "/echo", [](const testing::ServerRequest& request) {
        return testing::ServerResponse::text(
            418, "got " + request.body + " as " + request.header("Content-Type").value_or(""));
    });
    UrlRequest request;
    request.url = server.url("/echo");
    request.method = "POST";
    request.body = "a=1";
    request.setValue("application/text", "Content-Type");

    auto outcome = send(request);
    ASSERT_TRUE(outcome.response.has_value());
    EXPECT_FALSE(outcome.error.has_value());
    EXPECT_EQ(outcome.response->statusCode, 418);
    EXPECT_EQ(outcome.body, "got a=1 as application/text");
    EXPECT_FALSE(outcome.onMainThread) << "the main queue need not turn";
}

TEST(DataTaskSessionTest, NoAnswerIsATransportError)
{
    testing::RefusingPort port;
    UrlRequest request;
    request.url = port.url("/stats");
    auto outcome = send(request);
    EXPECT_FALSE(outcome.response.has_value());
    ASSERT_TRUE(outcome.error.has_value());
    EXPECT_EQ(outcome.error->domain(), UrlLoading::kErrorDomain);
    EXPECT_EQ(outcome.error->code(), UrlLoading::kCannotConnectToHost);
}

}
}
