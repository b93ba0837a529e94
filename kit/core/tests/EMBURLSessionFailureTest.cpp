/*
 * Checks the errors a data task reports when its transfer fails: a time-out, a TLS challenge
 * settled by the delegate's answer, and transport failures. Each case waits on the main queue for
 * the completion handler, then compares the error's domain and code with the URL-loading
 * constants. The challenge test gives each case a fresh session and recording delegate, so whether
 * the challenge was heard can be checked per answer. The transport test shares one session across
 * its cases.
 */
#include "kit/core/EMBURLSession.h"

#include "kit/core/tests/EMBURLSessionFixture.h"
#include "platform/foundation/Dictionary.h"

#include "testing/TemporaryDirectory.h"
#include "testing/server/RefusingPort.h"
#include "testing/server/TestCertificateAuthority.h"

#include <gtest/gtest.h>

using namespace kit;
using kit::test::EMBURLSessionTest;
using kit::test::Outcome;
using kit::test::RecordingDelegate;
using platform::http::UrlLoading;
using platform::http::UrlRequest;
using testing::LoopbackServer;
using testing::ServerResponse;

TEST_F(EMBURLSessionTest, ATimeOutEndsTheTaskWithTheTimeOutError)
{
    m_server.script("GET", "/slow", ServerResponse::text(200, "late").delayed(3600));
    auto tasks = session();
    Outcome outcome;
    // A 0.2 timeout against a response held back far longer means only the timer can end the task.
    tasks->dataTaskWithRequest(request("/slow", 0.2), recordInto(outcome))->resume();
    ASSERT_TRUE(waitFor([&] { return outcome.calls == 1; }));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->domain(), UrlLoading::kErrorDomain);
    EXPECT_EQ(outcome.error->code(), UrlLoading::kTimedOut);
}

TEST_F(EMBURLSessionTest, TheDelegatesAnswerToAChallengeDecidesTheHandshake)
{
    testing::TemporaryDirectory folder;
    testing::TestCertificateAuthority authority(folder.path());
    // The server's identity is issued by a test authority, so the handshake succeeds only when the
    // delegate accepts it.
    LoopbackServer tls(authority.issueServerIdentity("server"));
    tls.route("GET", "/hello", [](const auto&) { return ServerResponse::text(200, "secret"); });

    struct Case {
        const char* name;
        std::optional<EMBAuthChallengeDisposition> answer;
        std::optional<int> error;
    };
    const Case cases[] = {
        { "trusted by the delegate", EMBAuthChallengeDisposition::UseCredential, std::nullopt },
        { "refused by the delegate", EMBAuthChallengeDisposition::CancelAuthenticationChallenge,
            UrlLoading::kCancelled },
        // The test authority is not among the system's roots.
        { "left to the system", EMBAuthChallengeDisposition::PerformDefaultHandling,
            UrlLoading::kSecureConnectionFailed },
        { "no delegate answer", std::nullopt, UrlLoading::kSecureConnectionFailed },
    };
    for (const auto& [name, answer, error] : cases) {
        SCOPED_TRACE(name);
        auto delegate = std::make_shared<RecordingDelegate>();
        // With no answer set, RecordingDelegate reports that it does not respond to challenges, so
        // the session never asks it; that is why heard("challenge") must match answer.has_value().
        delegate->challengeAnswer = answer;
        auto tasks = EMBURLSession::sessionWithConfiguration(
            EMBURLSessionConfiguration::defaultSessionConfiguration(), delegate);
        UrlRequest asked;
        asked.url = tls.url("/hello");
        asked.timeoutInterval = 5;
        Outcome outcome;
        tasks->dataTaskWithRequest(asked, recordInto(outcome))->resume();
        ASSERT_TRUE(waitFor([&] { return outcome.calls == 1; }));
        EXPECT_EQ(delegate->heard("challenge"), answer.has_value());
        if (error) {
            ASSERT_TRUE(outcome.error);
            EXPECT_EQ(outcome.error->code(), *error);
        } else {
            EXPECT_FALSE(outcome.error);
            EXPECT_EQ(outcome.data, "secret");
        }
    }
}

TEST_F(EMBURLSessionTest, TransportFailuresCarryTheirUrlLoadingCodes)
{
    testing::RefusingPort closed;
    std::string closedUrl = closed.url("/hello");
    // A dropped response closes the connection without an answer, which must surface as a lost
    // connection.
    m_server.script("GET", "/dropped", ServerResponse::dropped(), 2);
    // Redirecting /loop to itself never ends, so the session's redirect limit has to cut it off
    // with the too-many-redirects code.
    m_server.route("GET", "/loop", [](const auto&) {
        return ServerResponse { 302, { { "Location", "/loop" } }, "", "text/plain" };
    });
    const std::pair<std::string, int> cases[] = {
        { m_server.url("/dropped"), UrlLoading::kNetworkConnectionLost },
        { closedUrl, UrlLoading::kCannotConnectToHost },
        { m_server.url("/loop"), UrlLoading::kHttpTooManyRedirects },
    };
    auto tasks = session();
    for (const auto& [url, code] : cases) {
        SCOPED_TRACE(url);
        UrlRequest asked;
        asked.url = url;
        asked.timeoutInterval = 5;
        Outcome outcome;
        tasks->dataTaskWithRequest(asked, recordInto(outcome))->resume();
        ASSERT_TRUE(waitFor([&] { return outcome.calls == 1; }));
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->domain(), UrlLoading::kErrorDomain);
        EXPECT_EQ(outcome.error->code(), code);
        // Each failure also names the URL as asked under the NSErrorFailingURLStringKey user-info
        // entry.
        EXPECT_EQ(outcome.error->userInfo()->get("NSErrorFailingURLStringKey").stringValue(), url);
    }
}
