// How a request travels: redirects, the size limit on answers, and transfers that break after their headers.

#include "platform/http/SessionManager.h"

#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/MainQueue.h"
#include "testing/server/LoopbackServer.h"
#include "testing/server/RawAnswerServer.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace platform::http;
using platform::foundation::Dictionary;
using platform::foundation::mainQueue;
using platform::foundation::toJson;
using platform::foundation::Value;
using testing::LoopbackServer;
using testing::RawAnswerServer;
using testing::ServerRequest;
using testing::ServerResponse;

namespace {

// Like the fixture's Outcome, but also counts the response headers the task holds when a callback
// runs, which shows whether headers from a broken transfer stayed on the task.
struct TransferOutcome {
    int calls { 0 };
    bool succeeded { false };
    Value value;
    HttpError error;
    int taskStatus { -1 };
    std::size_t taskHeaders { 0 };
};

class TransferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.route(
            "*", "/to", [](const ServerRequest&) { return ServerResponse::json(200, Dictionary::make()); });
    }

    TransferOutcome send(std::string_view method, const std::string& url, const Value& parameters = {})
    {
        TransferOutcome outcome;
        // Shared by both callbacks. It captures outcome by reference, which holds only because
        // send waits below for a callback before returning.
        auto record = [&outcome](const Task& task) {
            outcome.calls++;
            outcome.taskStatus = task.statusCode();
            outcome.taskHeaders = task.responseHeaders().size();
        };
        manager->request(
            method, url, parameters,
            [&](const Task& task, const Value& value) {
                record(task);
                outcome.succeeded = true;
                outcome.value = value;
            },
            [&](const Task& task, const HttpError& error) {
                record(task);
                outcome.error = error;
            });
        // A bound for a transfer that never ends, wide enough for 32 MiB on a loaded machine.
        EXPECT_TRUE(mainQueue().runUntil([&] { return outcome.calls > 0; }, std::chrono::seconds(30)));
        // Runs to idle so that a second callback would be counted before the outcome is copied
        // out.
        mainQueue().runUntilIdle();
        return outcome;
    }

    // Builds a redirect with a short text body and a Location header; the location may be a path
    // or a full URL.
    static ServerResponse redirectTo(int status, std::string location)
    {
        auto response = ServerResponse::text(status, "moved", "text/plain");
        response.headers.emplace_back("Location", std::move(location));
        return response;
    }

    LoopbackServer server;
    std::shared_ptr<SessionManager> manager { std::make_shared<SessionManager>() };
};

// Only a POST may become a GET on 301 and 302: a PUT, PATCH or DELETE turned into a read would be told of
// a success while the save or the removal never reached the server.
TEST_F(TransferTest, RedirectsKeepTheMethodAndBodyUnlessThePostOrTheServerSaysOtherwise)
{
    // The target echoes the method it received, so the answer itself shows how the redirect was
    // followed.
    server.route("*", "/to", [](const ServerRequest& request) {
        return ServerResponse::json(200, Dictionary::make({ { "method", request.method } }));
    });
    struct Case {
        const char* method;
        int status;
        const char* followedWith; // the method of the request to the new address
    };
    // 303 turns every method into GET. 301 and 302 turn only POST into GET. 307 and 308 keep every
    // method, and GET stays GET throughout.
    const Case cases[] = {
        { "POST", 301, "GET" },
        { "POST", 302, "GET" },
        { "POST", 303, "GET" },
        { "POST", 307, "POST" },
        { "POST", 308, "POST" },
        { "PUT", 301, "PUT" },
        { "PUT", 302, "PUT" },
        { "PUT", 303, "GET" },
        { "PUT", 307, "PUT" },
        { "PUT", 308, "PUT" },
        { "PATCH", 301, "PATCH" },
        { "PATCH", 302, "PATCH" },
        { "PATCH", 303, "GET" },
        { "PATCH", 307, "PATCH" },
        { "PATCH", 308, "PATCH" },
        { "DELETE", 301, "DELETE" },
        { "DELETE", 302, "DELETE" },
        { "DELETE", 303, "GET" },
        { "DELETE", 307, "DELETE" },
        { "DELETE", 308, "DELETE" },
        { "GET", 301, "GET" },
        { "GET", 302, "GET" },
        { "GET", 303, "GET" },
        { "GET", 307, "GET" },
        { "GET", 308, "GET" },
    };
    const Value parameters = Dictionary::make({ { "reference", "INV-001" } });
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::to_string(testCase.status) + " after " + testCase.method);
        // Clears the record so the index checks below count only this case's requests.
        server.clearRequests();
        server.scriptNext(redirectTo(testCase.status, "/to"));
        std::string_view method = testCase.method;
        // GET and DELETE never carry a body, so only these three methods can resend one.
        bool sendsBody = method == "POST" || method == "PUT" || method == "PATCH";
        auto outcome = send(method, server.url("/from"), parameters);
        // Exactly two requests: the original to /from and one follow to /to, with no retry of
        // either.
        ASSERT_EQ(server.requestCount(), 2u);
        ServerRequest followed = server.requests()[1];
        EXPECT_EQ(followed.path, "/to");
        EXPECT_EQ(followed.method, testCase.followedWith);
        // The body and its Content-Type follow only when the method was kept; a switch to GET
        // drops both.
        if (sendsBody && followed.method == method) {
            EXPECT_EQ(followed.body, toJson(parameters));
            EXPECT_EQ(followed.header("Content-Type"), "application/json");
        } else {
            EXPECT_EQ(followed.body, "");
            EXPECT_EQ(followed.header("Content-Type"), std::nullopt);
        }
        EXPECT_EQ(followed.header("Accept"), "application/json");
        // The caller sees the answer of the request that was followed, and only that.
        EXPECT_TRUE(outcome.succeeded) << outcome.error.message();
        EXPECT_EQ(outcome.taskStatus, 200);
        // The echo must name the method from the table, which proves the answer came from /to and
        // not from /from.
        EXPECT_EQ(toJson(outcome.value), std::string(R"({"method":")") + testCase.followedWith + "\"}");
    }
}

TEST_F(TransferTest, CredentialsGoOnlyToTheOriginTheyWereSetFor)
{
    // A second loopback server listens on its own port and so is a different origin, even on the
    // same host.
    LoopbackServer elsewhere;
    elsewhere.route(
        "*", "/*", [](const ServerRequest&) { return ServerResponse::json(200, Dictionary::make()); });
    manager->setHeader("Authorization", "token-1");

    server.scriptNext(redirectTo(302, "/to"));
    EXPECT_TRUE(send("GET", server.url("/from")).succeeded);
    // A redirect within the same origin keeps the Authorization header.
    EXPECT_EQ(server.lastRequest()->header("Authorization"), "token-1");

    // A save sent on to another origin goes whole, without the credentials.
    for (int status : { 301, 302, 307, 308 }) {
        // Only the statuses that keep a PUT a PUT are looped, so the body must reach the other
        // origin unchanged.
        SCOPED_TRACE(status);
        elsewhere.clearRequests();
        server.scriptNext(redirectTo(status, elsewhere.url("/to")));
        EXPECT_TRUE(send("PUT", server.url("/from"), Dictionary::make({ { "a", 1 } })).succeeded);
        // One request there: the save was followed exactly once.
        ASSERT_EQ(elsewhere.requestCount(), 1u);
        EXPECT_EQ(elsewhere.lastRequest()->method, "PUT");
        EXPECT_EQ(elsewhere.lastRequest()->body, R"({"a":1})");
        // Dropped for the new origin, while Accept is still sent.
        EXPECT_EQ(elsewhere.lastRequest()->header("Authorization"), std::nullopt);
        EXPECT_EQ(elsewhere.lastRequest()->header("Accept"), "application/json");
    }
}

TEST_F(TransferTest, RedirectsThatGoNowhereFail)
{
    // /loop redirects to itself on every request.
    server.route("GET", "/loop", [](const ServerRequest&) { return redirectTo(302, "/loop"); });
    auto loop = send("GET", server.url("/loop"));
    EXPECT_FALSE(loop.succeeded);
    EXPECT_EQ(loop.error.message(), "There were too many redirects.");
    // 0 because no answer was accepted as final.
    EXPECT_EQ(loop.taskStatus, 0);
    // Eleven requests: the first one and ten follows, after which the manager gives up.
    EXPECT_EQ(server.requestCount(), 11u);

    // A Location with a non-HTTP scheme is not followed, and the request fails as Other with no
    // status.
    server.scriptNext(redirectTo(301, "ftp://127.0.0.1/file"));
    auto elsewhere = send("GET", server.url("/from"));
    EXPECT_FALSE(elsewhere.succeeded);
    EXPECT_EQ(elsewhere.error.code(), HttpError::Code::Other);
    EXPECT_EQ(elsewhere.error.statusCode(), 0);

    // A redirect status without a place to go is an answer like any other.
    server.scriptNext(ServerResponse::empty(302));
    auto nowhere = send("GET", server.url("/from"));
    // Without a Location the 302 is not followed, so it fails as a non-2xx status.
    EXPECT_EQ(nowhere.error.code(), HttpError::Code::BadStatus);
    EXPECT_EQ(nowhere.error.statusCode(), 302);
}

// Builds a complete raw HTTP/1.1 answer with no Content-Length. The body is sent in pieces of at
// most 100 bytes, each prefixed by its length in hex and CRLF. A 1001-byte body gives ten chunks
// headed 64 and a last one headed 1, followed by the closing 0 chunk.
std::string chunked(const std::string& body)
{
    std::string text
        = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (std::size_t at = 0; at < body.size(); at += 100) {
        std::string chunk = body.substr(at, 100);
        char size[16];
        std::snprintf(size, sizeof size, "%zx", chunk.size());
        text += std::string(size) + "\r\n" + chunk + "\r\n";
    }
    return text + "0\r\n\r\n";
}

// Returns a JSON string literal exactly length bytes long, counting both quotes: 1000 gives 998 x
// characters. length must be at least 2.
std::string jsonString(std::size_t length)
{
    return "\"" + std::string(length - 2, 'x') + "\"";
}

TEST_F(TransferTest, AnAnswerLargerThanTheLimitFails)
{
    // A body of exactly the limit fits and one byte more fails, as the cases below show.
    manager->setMaximumResponseSize(1000);
    // Chunked with no Content-Length, so the size becomes known only as the bytes arrive.
    RawAnswerServer unsized(chunked(jsonString(1001)));
    RawAnswerServer fitting(chunked(jsonString(1000)));
    server.route("GET", "/sized",
        [](const ServerRequest&) { return ServerResponse::text(200, jsonString(1001), "application/json"); });
    // The loopback answer and the chunked raw one both exceed the limit by a single byte and must
    // fail alike.
    for (const std::string& url : { server.url("/sized"), unsized.url("/unsized") }) {
        SCOPED_TRACE(url);
        auto outcome = send("GET", url);
        EXPECT_FALSE(outcome.succeeded);
        EXPECT_EQ(outcome.error.code(), HttpError::Code::ResponseTooLarge);
        EXPECT_EQ(outcome.error.message(),
            "The server's answer is larger than the 1000 bytes this session accepts.");
        // No status or body is kept from an answer that was cut off for size.
        EXPECT_EQ(outcome.error.statusCode(), 0);
        EXPECT_EQ(outcome.error.body(), "");
        EXPECT_EQ(outcome.taskStatus, 0);
    }
    auto fits = send("GET", fitting.url("/fits"));
    EXPECT_TRUE(fits.succeeded) << fits.error.message();
    // The 1000-byte literal parses to its 998 inner characters.
    EXPECT_EQ(fits.value, Value(std::string(998, 'x')));
}

TEST_F(TransferTest, TheDefaultLimitIs32MiB)
{
    // 32 * 1024 * 1024 is 33554432 bytes.
    EXPECT_EQ(manager->maximumResponseSize(), 32u * 1024 * 1024);
    server.route("GET", "/huge", [](const ServerRequest&) {
        // One byte over the default limit.
        return ServerResponse::text(200, jsonString(32 * 1024 * 1024 + 1), "application/json");
    });
    auto outcome = send("GET", server.url("/huge"));
    EXPECT_EQ(outcome.error.code(), HttpError::Code::ResponseTooLarge);
    // Unlike the explicit limit above, the default limit is named in MiB in the message.
    EXPECT_EQ(outcome.error.message(), "The server's answer is larger than the 32 MiB this session accepts.");
}

TEST_F(TransferTest, ATransferThatBreaksAfterItsHeadersIsATransportFailure)
{
    struct Case {
        const char* name;
        std::string answer;
        // Passed to RawAnswerServer; only the stalled case sets it, and only that case expects
        // TimedOut.
        double stall;
        HttpError::Code code;
    };
    const std::string headers = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
    // Each answer sends a 200 status line and headers, then breaks. The first sends a body shorter
    // than its Content-Length of 100, the second sends a chunk size zz that is not hex, and the
    // third sends a body that stops partway.
    const Case cases[] = {
        { "short body", headers + "Content-Length: 100\r\n\r\n{\"id\":1}", 0,
            HttpError::Code::CannotConnect },
        { "bad chunking", headers + "Transfer-Encoding: chunked\r\n\r\n8\r\n{\"id\":1}\r\nzz\r\n", 0,
            HttpError::Code::CannotConnect },
        { "stalled body", headers + "Content-Length: 100\r\n\r\n{\"id\":", 5, HttpError::Code::TimedOut },
    };
    // Far below the stall value of 5 in the third case, so that case ends in a timeout.
    manager->setTimeout(0.3);
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        RawAnswerServer raw(testCase.answer, testCase.stall);
        auto outcome = send("GET", raw.url("/api/invoices"));
        EXPECT_FALSE(outcome.succeeded);
        EXPECT_EQ(outcome.error.code(), testCase.code);
        EXPECT_EQ(outcome.error.statusCode(), 0);
        // Although a 200 status line arrived, the task reports no status and no headers for a
        // transfer that did not complete.
        EXPECT_EQ(outcome.taskStatus, 0);
        EXPECT_EQ(outcome.taskHeaders, 0u);
        EXPECT_EQ(outcome.error.body(), "");
        // The cause, in libcurl's words, follows the general message.
        EXPECT_NE(outcome.error.message().find(" ("), std::string::npos) << outcome.error.message();
    }
}

}
