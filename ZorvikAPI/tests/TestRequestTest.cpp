/*
 * Checks the TestRequest helpers, which keep a copy of a request's body as a property beside
 * UrlRequest's own body. setHTTPBody writes both the body and the kept copy, and body() reads the
 * kept copy back from a request or a task. Against a loopback server and a backend fixture, the
 * tests check that the kept copy never changes what goes over the wire. They also check that the
 * library's session manager keeps a copy for exactly the requests it sends with a body.
 */
#include "ZorvikAPI/RESTClient/TestRequest.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/MainQueue.h"
#include "platform/http/DataTaskSession.h"
#include "platform/http/SessionManager.h"
#include "platform/http/UrlRequest.h"
#include "testing/backend/BackendFixture.h"
#include "testing/server/LoopbackServer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zorvik::api::test {
namespace {

using platform::foundation::Dictionary;
using platform::foundation::Value;
using platform::http::Task;
using platform::http::UrlRequest;

TEST(TestRequest, KeepsTheBodyItWasGivenBesideTheRequestsOwn)
{
    UrlRequest request;
    request.setProperty("other-mark", "mine");
    // Another property is not taken as a kept body.
    EXPECT_EQ(body(request), std::nullopt);

    // The explicit length of 9 keeps the embedded zero and the 0xff byte; constructing from the
    // literal alone would stop at the zero.
    const std::string binary("{\"a\":1}\0\xff", 9);
    setHTTPBody(request, binary);
    EXPECT_EQ(request.body, binary);
    EXPECT_EQ(body(request), binary) << "every byte, a zero and a high byte included";

    // A second set replaces both the body and the kept copy.
    setHTTPBody(request, std::string("second"));
    EXPECT_EQ(request.body, "second");
    EXPECT_EQ(body(request), "second");

    // Clearing empties the body and removes the kept copy rather than leaving the old one.
    setHTTPBody(request, std::nullopt);
    EXPECT_EQ(request.body, "");
    EXPECT_EQ(body(request), std::nullopt) << "no stale body once it was taken away";
    EXPECT_EQ(request.property("mine"), platform::foundation::Value("other-mark"));
}

TEST(TestRequest, TheKeptBodyIsNeverSent)
{
    ::testing::LoopbackServer server;
    std::string received;
    std::size_t headers = 0;
    server.route("POST", "/echo", [&](const ::testing::ServerRequest& sent) {
        received = sent.body;
        headers = sent.headers.size();
        return ::testing::ServerResponse::text(200, "ok");
    });
    UrlRequest plain;
    plain.url = server.url("/echo");
    plain.method = "POST";
    plain.body = "a=1";
    // A copy of `plain` that differs only by the kept-body property.
    UrlRequest kept = plain;
    setHTTPBody(kept, std::string("a=1"));

    std::vector<std::size_t> headerCounts;
    for (const auto& request : { plain, kept }) {
        platform::http::DataTaskSession session(1);
        session.dataTask(request, [](auto&&...) {});
        // Waits for the task, so `received` and `headers` are set before they are checked.
        session.waitUntilIdle();
        EXPECT_EQ(received, "a=1");
        headerCounts.push_back(headers);
    }
    // Both requests carry the same number of headers, so the property adds none.
    EXPECT_EQ(headerCounts[0], headerCounts[1]) << "the property travels with the request, not on the wire";
}

class KeptRequestBodyTest : public ::testing::BackendFixture { };

TEST_F(KeptRequestBodyTest, TheLibrarysSessionKeepsEveryBodyItSendsAndNoOther)
{
    auto account = Dictionary::make({ { "email", "kept@example.com" }, { "password", "1234" } });
    auto business = Dictionary::make({ { "name", "Kept Ltd" }, { "postcode", "N1 9GU" } });
    struct Case {
        const char* method;
        const char* path;
        Value parameters;
        std::optional<std::string> sent;
    };
    // Only the requests with parameters that go out as a JSON body (the POST and PUT) keep a body,
    // and it is their JSON text. The login POST has no parameters, and the GET and DELETE keep
    // nothing.
    const Case cases[] {
        { "POST", "/api/freelancers", Value(account), platform::foundation::toJson(Value(account)) },
        { "PUT", "/api/freelancers/1/business", Value(business),
            platform::foundation::toJson(Value(business)) },
        { "POST", "/api/freelancers/login", Value(), std::nullopt },
        { "GET", "/local/accounts", Value(Dictionary::make({ { "email", "kept@example.com" } })),
            std::nullopt },
        { "DELETE", "/api/freelancers/1/business/2/invoices/3", Value(), std::nullopt },
    };
    for (const auto& [method, path, parameters, sent] : cases) {
        SCOPED_TRACE(std::string(method) + " " + path);
        // The outer optional is set once a callback has run. The inner one holds the kept body, or
        // nothing when none was kept.
        std::optional<std::optional<std::string>> kept;
        auto note = [&kept](const Task& task) { kept = body(task); };
        // The success and failure callbacks both note the task, so each case ends however the
        // backend answers.
        manager()->request(
            method, backend().url(path), parameters, [&](const Task& task, const Value&) { note(task); },
            [&](const Task& task, const platform::http::HttpError&) { note(task); });
        ASSERT_TRUE(platform::foundation::mainQueue().runUntil([&] { return kept.has_value(); }));

        EXPECT_EQ(*kept, sent);
        auto received = backend().lastRequest();
        ASSERT_TRUE(received);
        EXPECT_EQ(received->method, method);
        // The backend received the kept body, or an empty body when none was kept.
        EXPECT_EQ(received->body, sent.value_or("")) << "the kept body is the one that went out";
    }
}

}
}
