/*
 * Checks how SessionManager turns one call into one HTTP exchange and one callback. GET and DELETE
 * put parameters in the query, POST and PUT send them as a JSON body, default headers ride along
 * on later requests, and the answer's status and body decide between the success and the failure
 * callback. Each test goes through the fixture's send, so the main queue has run to idle and the
 * server's record of the request is complete before the expectations read it.
 */
#include "platform/http/SessionManager.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/MainQueue.h"
#include "platform/http/tests/SessionManagerFixture.h"

#include <gtest/gtest.h>

using namespace platform::http;
using platform::foundation::Dictionary;
using platform::foundation::mainQueue;
using platform::foundation::parseJson;
using platform::foundation::Value;
using platform::http::test::SessionManagerTest;
using testing::ServerRequest;
using testing::ServerResponse;

namespace {

// Mixes a nested dictionary, a key that already holds brackets and a value with characters that
// must be percent-encoded, so one call covers both the flattening and the escaping rules.
Value sampleParameters()
{
    return Dictionary::make({
        { "filter", Dictionary::make({ { "where", Dictionary::make({ { "is_deleted", 0 } }) } }) },
        { "filter[limit]", 10 },
        { "name", "Ann & Co = 100% é" },
    });
}

TEST_F(SessionManagerTest, GetAndDeleteSendTheParametersInTheQuery)
{
    for (const char* method : { "GET", "DELETE" }) {
        auto outcome = send(method, "/api/invoices", sampleParameters());
        EXPECT_TRUE(outcome.succeeded) << method << ": " << outcome.error.message();
        ServerRequest request = lastRequest();
        EXPECT_EQ(request.method, method);
        EXPECT_EQ(request.path, "/api/invoices");
        // The nested dictionary flattens into one bracketed key: filter, where and is_deleted
        // become filter[where][is_deleted]=0.
        EXPECT_EQ(request.queryValue("filter[where][is_deleted]"), "0");
        EXPECT_EQ(request.queryValue("filter[limit]"), "10");
        EXPECT_EQ(request.queryValue("name"), "Ann & Co = 100% é");
        // On the wire the brackets are percent-encoded, %5B for [ and %5D for ].
        EXPECT_NE(request.rawQuery.find("filter%5Bwhere%5D%5Bis_deleted%5D=0"), std::string::npos);
        // Three entries: the flattened key, the literal filter[limit] key and name; nothing else
        // is added.
        EXPECT_EQ(request.query.size(), 3u);
        EXPECT_EQ(request.body, "");
        // With no body there is no Content-Type, while Accept is sent either way.
        EXPECT_EQ(request.header("Content-Type"), std::nullopt);
        EXPECT_EQ(request.header("Accept"), "application/json");
    }
}

TEST_F(SessionManagerTest, PostAndPutSendTheParametersAsAJsonBody)
{
    for (const char* method : { "POST", "PUT" }) {
        auto outcome = send(method, "/api/invoices", sampleParameters());
        EXPECT_TRUE(outcome.succeeded) << method << ": " << outcome.error.message();
        ServerRequest request = lastRequest();
        EXPECT_EQ(request.method, method);
        EXPECT_EQ(request.rawQuery, "");
        // Compared as parsed values, so key order and spacing in the body do not matter.
        EXPECT_EQ(request.json(), sampleParameters());
        EXPECT_EQ(request.header("Content-Type"), "application/json");
        EXPECT_EQ(request.header("Accept"), "application/json");
    }
}

TEST_F(SessionManagerTest, NullParametersSendNoQueryAndNoBody)
{
    for (const char* method : { "GET", "POST", "PUT", "DELETE" }) {
        // With no parameters, the query typed into the URL passes through untouched for every
        // method, and even POST and PUT send no body.
        send(method, "/api/invoices?page=2");
        ServerRequest request = lastRequest();
        EXPECT_EQ(request.rawQuery, "page=2") << method;
        EXPECT_EQ(request.body, "") << method;
        EXPECT_EQ(request.header("Content-Type"), std::nullopt) << method;
    }
}

TEST_F(SessionManagerTest, ParametersJoinAQueryTheUrlAlreadyHas)
{
    send("GET", "/api/invoices?page=2", Dictionary::make({ { "size", 20 } }));
    // New parameters are appended after the existing query with an ampersand.
    EXPECT_EQ(lastRequest().rawQuery, "page=2&size=20");
}

TEST_F(SessionManagerTest, DefaultHeadersGoWithEveryLaterRequest)
{
    send("GET", "/before");
    EXPECT_EQ(lastRequest().header("Authorization"), std::nullopt);

    manager->setHeader("Authorization", "token-1");
    // Header names are matched without regard to case, for lookup as for setting and removal
    // below.
    EXPECT_EQ(manager->header("authorization"), "token-1");
    send("POST", "/after", Dictionary::make({ { "a", 1 } }));
    send("DELETE", "/after");
    // Both the POST and the DELETE to /after must carry the header, whether or not they had a
    // body.
    for (const auto& request : server.requests()) {
        if (request.path == "/after") {
            EXPECT_EQ(request.header("Authorization"), "token-1") << request.method;
        }
    }

    // Replaces the earlier value under a differently cased name instead of adding a second
    // Authorization header.
    manager->setHeader("AUTHORIZATION", "token-2");
    send("PUT", "/replaced");
    EXPECT_EQ(lastRequest().header("Authorization"), "token-2");

    // A default header can override the Accept value the manager otherwise sends.
    manager->setHeader("Accept", "application/vnd.zorvik+json");
    send("GET", "/accept");
    EXPECT_EQ(lastRequest().header("Accept"), "application/vnd.zorvik+json");

    manager->removeHeader("authorization");
    EXPECT_EQ(manager->header("Authorization"), std::nullopt);
    send("GET", "/removed");
    EXPECT_EQ(lastRequest().header("Authorization"), std::nullopt);
}

struct StatusCase {
    ServerResponse response;
    bool succeeds;
    int status;
    const char* expected; // the success value or the error's body object, as JSON ("" for null)
};

// Each case scripts one answer and checks which callback ran, the status the task reports, and the
// success value or the error's body.
TEST_F(SessionManagerTest, MapsAnswersToSuccessOrFailure)
{
    // The first object is expected with its keys reordered, which still matches because values are
    // compared after parsing. A 204 with no body and a 200 holding only a space both succeed with
    // a null value, and the text/plain 500 fails with a null bodyObject because its body is not
    // JSON.
    const StatusCase cases[] = {
        { ServerResponse::text(200, R"({"id":7,"net":1.5,"paid":true,"lines":[]})", "application/json"), true,
            200, R"({"id":7,"lines":[],"net":1.5,"paid":true})" },
        { ServerResponse::text(201, R"([{"id":1},{"id":2}])", "application/json"), true, 201,
            R"([{"id":1},{"id":2}])" },
        { ServerResponse::empty(204), true, 204, "" },
        { ServerResponse::text(200, " ", "application/json"), true, 200, "" },
        { ServerResponse::text(404, R"({"error":"not found"})", "application/json"), false, 404,
            R"({"error":"not found"})" },
        { ServerResponse::text(422, R"({"error":"exists"})", "application/json"), false, 422,
            R"({"error":"exists"})" },
        { ServerResponse::empty(401), false, 401, "" },
        { ServerResponse::text(500, "Internal trouble", "text/plain"), false, 500, "" },
    };
    for (const auto& testCase : cases) {
        server.scriptNext(testCase.response);
        auto outcome = send("GET", "/api/resource");
        SCOPED_TRACE("status " + std::to_string(testCase.status));
        // Exactly one callback per request, never both.
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_EQ(outcome.succeeded, testCase.succeeds);
        EXPECT_EQ(outcome.taskStatus, testCase.status);
        // An empty expected string means a null Value and is not parsed.
        Value expected = *testCase.expected ? parseJson(testCase.expected).value : Value();
        if (testCase.succeeds) {
            EXPECT_EQ(outcome.value, expected);
        } else {
            EXPECT_EQ(outcome.error.code(), HttpError::Code::BadStatus);
            EXPECT_EQ(outcome.error.statusCode(), testCase.status);
            // The raw body text is kept on the error next to its parsed form.
            EXPECT_EQ(outcome.error.body(), testCase.response.body);
            EXPECT_EQ(outcome.error.bodyObject(), expected);
        }
    }
}

TEST_F(SessionManagerTest, AFailedStatusNamesItselfInTheMessage)
{
    server.scriptNext(ServerResponse::empty(404));
    // The message gives the status in lower-case words, followed by its code in parentheses.
    EXPECT_EQ(send("GET", "/missing").error.message(), "Request failed: not found (404)");
    server.scriptNext(ServerResponse::empty(422));
    EXPECT_EQ(send("GET", "/exists").error.message(), "Request failed: unprocessable entity (422)");
}

TEST_F(SessionManagerTest, ParsedContainersAreSharedAndMutable)
{
    server.scriptNext(ServerResponse::text(200, R"({"invoices":[{"id":1}]})", "application/json"));
    auto outcome = send("GET", "/api/business");
    auto business = outcome.value.dictionary();
    ASSERT_NE(business, nullptr);
    // Containers come back as shared objects: changes made through one handle show through
    // outcome.value as well, as the next two checks expect.
    business->get("invoices").array()->append(Dictionary::make({ { "id", 2 } }));
    business->set("name", "Ann");
    EXPECT_EQ(outcome.value.dictionary()->get("invoices").array()->size(), 2u);
    EXPECT_EQ(outcome.value.dictionary()->get("name"), Value("Ann"));
}

TEST_F(SessionManagerTest, ASuccessfulAnswerThatIsNotJsonIsAnError)
{
    // A truncated object, markup and bare text all fail to parse; the text/html Content-Type does
    // not stop the manager from trying JSON on a 2xx answer.
    for (const char* body : { "{\"id\":", "<html>Welcome</html>", "OK" }) {
        server.scriptNext(ServerResponse::text(200, body, "text/html"));
        auto outcome = send("POST", "/api/freelancers", Dictionary::make({ { "a", 1 } }));
        EXPECT_FALSE(outcome.succeeded) << body;
        EXPECT_EQ(outcome.error.code(), HttpError::Code::CannotParseResponse) << body;
        // The status is still reported, because an answer did arrive.
        EXPECT_EQ(outcome.error.statusCode(), 200);
        EXPECT_EQ(outcome.error.body(), body);
        EXPECT_NE(outcome.error.message().find("JSON"), std::string::npos);
    }
}

TEST_F(SessionManagerTest, TheTaskTellsWhatWasSentAndWhatCame)
{
    // :id in the route captures the path segment, here 42, which the handler echoes back.
    server.route("GET", "/api/freelancers/:id", [](const ServerRequest& request) {
        auto response = ServerResponse::json(200, Dictionary::make({ { "id", request.parameter("id") } }));
        response.headers.emplace_back("X-Request-Id", "abc");
        return response;
    });
    manager->setHeader("Authorization", "t");
    const Task* seen = nullptr;
    // get returns the Task at once, before the main queue runs, so its request side can be checked
    // before any answer; a null failure callback is accepted.
    auto task = manager->get(
        server.url("/api/freelancers/42"), Dictionary::make({ { "q", "a b" } }),
        [&](const Task& finished, const Value&) { seen = &finished; }, nullptr);
    EXPECT_EQ(task->method(), "GET");
    // The query is already on the task's URL, with the space encoded as %20.
    EXPECT_EQ(task->url(), server.url("/api/freelancers/42?q=a%20b"));
    // 0 until an answer arrives.
    EXPECT_EQ(task->statusCode(), 0);
    ASSERT_TRUE(mainQueue().runUntil([&] { return seen != nullptr; }));
    // The callback receives the very Task object that get returned.
    EXPECT_EQ(seen, task.get());
    EXPECT_EQ(task->statusCode(), 200);
    // Response header lookup ignores case.
    EXPECT_EQ(task->responseHeader("x-request-id"), "abc");
    EXPECT_EQ(task->responseHeader("Content-Type"), "application/json");
    // A GET carries no Content-Type, so only Accept and the default Authorization header were
    // sent.
    Task::Headers expected { { "Accept", "application/json" }, { "Authorization", "t" } };
    EXPECT_EQ(task->requestHeaders(), expected);
}

}
