#include "ZorvikAPI/RESTClient/TestRequest.h"
#include "platform/http/DataTaskSession.h"
#include "platform/http/UrlRequest.h"
#include "testing/server/LoopbackServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorvik::api::test {
namespace {

using platform::http::UrlRequest;

TEST(TestRequest, KeepsTheBodyItWasGivenBesideTheRequestsOwn)
{
    UrlRequest request;
    request.setProperty("other-mark", "mine");
    EXPECT_EQ(body(request), std::nullopt);

    const std::string binary("{\"a\":1}\0\xff", 9);
    setHTTPBody(request, binary);
    EXPECT_EQ(request.body, binary);
    EXPECT_EQ(body(request), binary) << "every byte, a zero and a high byte included";

    setHTTPBody(request, std::string("second"));
    EXPECT_EQ(request.body, "second");
    EXPECT_EQ(body(request), "second");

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
    UrlRequest kept = plain;
    setHTTPBody(kept, std::string("a=1"));

    std::vector<std::size_t> headerCounts;
    for (const auto& request : { plain, kept }) {
        platform::http::DataTaskSession session(1);
        session.dataTask(request, [](auto&&...) {});
        session.waitUntilIdle();
        EXPECT_EQ(received, "a=1");
        headerCounts.push_back(headers);
    }
    EXPECT_EQ(headerCounts[0], headerCounts[1]) << "the property travels with the request, not on the wire";
}

}
}
