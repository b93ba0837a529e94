// A session that finishes its tasks before it goes keeps its delegate for them, as a phone's session does.

#include "kit/core/EMBURLSession.h"

#include "kit/core/tests/EMBURLSessionFixture.h"
#include "testing/TemporaryDirectory.h"
#include "testing/server/Gate.h"
#include "testing/server/TestCertificateAuthority.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace kit;
using kit::test::EMBURLSessionTest;
using kit::test::Outcome;
using kit::test::RecordingDelegate;
using platform::http::UrlLoading;
using platform::http::UrlRequest;
using testing::Gate;
using testing::LoopbackServer;
using testing::ServerRequest;
using testing::ServerResponse;

// An upload under way when its owner lets go of the session and of the delegate is heard to its end; then the
// delegate is told that the session became invalid, and let go of. A task never resumed is not waited for.
// Cancelling instead ends the wait at once, as invalidating and cancelling does.
TEST_F(EMBURLSessionTest, FinishingTasksKeepsTheDelegateUntilTheTasksUnderWayHaveEnded)
{
    m_server.route("POST", "/upload",
        [](const ServerRequest& received) { return ServerResponse::text(201, received.body); });
    testing::TemporaryDirectory folder;
    auto file = folder.path() / "report";
    std::ofstream(file) << "report body";
    struct Case {
        const char* name;
        bool cancelled;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        { "answered", false, { "response 201", "data report body", "complete", "invalid" } },
        { "cancelled", true, { "invalid" } },
    };
    for (const auto& [name, cancelled, heard] : cases) {
        SCOPED_TRACE(name);
        m_server.clearRequests();
        Gate answerHeld;
        m_server.setAnswerObserver([wait = answerHeld.waiting()](const ServerRequest& request, int) {
            if (request.path == "/upload")
                wait();
        });
        m_delegate = std::make_shared<RecordingDelegate>();
        auto tasks = session();
        auto upload = request("/upload");
        upload.method = "POST";
        tasks->uploadTaskWithRequest(upload, file)->resume();
        auto neverResumed = tasks->dataTaskWithRequest(request("/hello"));
        ASSERT_TRUE(waitFor([&] { return m_server.requestCount() == 1; }));

        tasks->finishTasksAndInvalidate();
        tasks->finishTasksAndInvalidate();
        auto events = m_delegate->heardEvents();
        std::weak_ptr<RecordingDelegate> delegate = m_delegate;
        m_delegate.reset();
        EXPECT_TRUE(tasks->isInvalidated());
        EXPECT_TRUE(tasks->delegate()) << "kept for the upload under way";
        settle();
        EXPECT_TRUE(events->events().empty());

        if (cancelled)
            tasks->invalidateAndCancel();
        answerHeld.open();
        ASSERT_TRUE(waitFor([&] { return events->heard("invalid"); }));
        settle();
        EXPECT_EQ(events->events(), heard);
        EXPECT_TRUE(waitFor([&] { return delegate.expired(); })) << "let go of once told";
        EXPECT_FALSE(tasks->delegate());
        m_server.setAnswerObserver(nullptr);
    }
}

// A task resumed just before the session is told to finish meets its server afterwards: the delegate, still
// kept, answers the TLS challenge, where the system's trust store would refuse the server.
TEST_F(EMBURLSessionTest, ATaskLeftToFinishHasItsChallengeAnsweredByTheDelegate)
{
    testing::TemporaryDirectory folder;
    testing::TestCertificateAuthority authority(folder.path());
    LoopbackServer tls(authority.issueServerIdentity("server"));
    tls.route("GET", "/hello", [](const auto&) { return ServerResponse::text(200, "secret"); });
    m_delegate->challengeAnswer = EMBAuthChallengeDisposition::UseCredential;
    auto tasks = session();
    UrlRequest asked;
    asked.url = tls.url("/hello");
    asked.timeoutInterval = 5;
    Outcome outcome;
    tasks->dataTaskWithRequest(asked, recordInto(outcome))->resume();
    tasks->finishTasksAndInvalidate();
    ASSERT_TRUE(waitFor([&] { return outcome.calls == 1; }));
    EXPECT_FALSE(outcome.error) << outcome.error->localizedDescription();
    EXPECT_EQ(outcome.data, "secret");
    ASSERT_TRUE(waitFor([&] { return m_delegate->heard("invalid"); }));
    EXPECT_EQ(m_delegate->events(), (std::vector<std::string> { "challenge", "invalid" }));
    EXPECT_FALSE(tasks->delegate());
}
