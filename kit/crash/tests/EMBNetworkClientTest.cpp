/*
 * Tests the crash report upload client against a local test backend. Each test builds a client
 * from the fixture's operation queue, file manager, recording delegate and optional pinned
 * certificates, writes a multipart package, starts an upload, then turns the main queue or moves
 * the virtual clock until the delegate has heard the expected outcomes. The fixture keeps every
 * log line so tests can check what the client logged. The tests cover one outcome per upload,
 * retry timing with and without Retry-After, time-outs, one running upload per package, urgent
 * uploads on the caller's thread, certificate pinning and the background completion handler.
 */
#include "kit/crash/EMBNetworkClient.h"

#include "kit/core/CRNNetworkResponseHandler.h"
#include "kit/core/CRNRetryBackoff.h"
#include "kit/core/Cairn.h"
#include "kit/crash/EMBFileManager.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainQueue.h"
#include "testing/TemporaryDirectory.h"
#include "testing/backend/Backend.h"
#include "testing/server/Gate.h"
#include "testing/server/TestCertificateAuthority.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace kit {
namespace {

using namespace std::chrono_literals;
using platform::foundation::Error;
using platform::foundation::mainQueue;
using platform::http::UrlRequest;

// The route every upload posts to. holdRoute, failRoute, delayRoute and answerRoute are keyed on
// it, and request() builds the URL from it.
constexpr const char* kReportsRoute { "/sdk-api/v1/platforms/ios/apps/com.zorvik.Zorvik/reports" };
// Used both inside the written package and in the request's Content-Type header. Multipart parsing
// only finds the parts if the two match. It also names the default package file.
constexpr const char* kBoundary { "9C2F4A1E-0B7D-4E55-8A3C-6D1F2B9E7A40" };

// The delegate of the crash reporting controller, recording what it is told.
class RecordingDelegate : public EMBNetworkClientDelegate {
public:
    // One outcome the delegate heard: the package path, and an error that is empty on success.
    struct Finish {
        std::string path;
        std::optional<Error> error;
    };

    // Answering true still leaves supportsBackgroundRequests false, as the first case table test
    // checks.
    bool networkClientCanUseBackgroundSessions(EMBNetworkClient&) override { return true; }
    // Outcomes may arrive off the test's thread, so the record is guarded by the mutex.
    void networkClientDidFinishUploadWithPath(
        EMBNetworkClient&, const std::string& path, const std::optional<Error>& error) override
    {
        std::lock_guard lock(m_mutex);
        m_finished.push_back({ path, error });
    }
    // Returns a copy taken under the lock, so callers can index it while more outcomes arrive.
    std::vector<Finish> finished() const
    {
        std::lock_guard lock(m_mutex);
        return m_finished;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Finish> m_finished;
};

class EMBNetworkClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Keeps every log line for logged() and waitForLog(). Capture can run on other threads,
        // hence the lock.
        platform::foundation::Log::setCapture([this](const std::string& line) {
            std::lock_guard lock(m_logMutex);
            m_log.push_back(line);
        });
        m_files->prepareForNewLaunch();
    }
    // Clears the capture so the lambda holding this fixture is not called once the fixture is
    // gone.
    void TearDown() override { platform::foundation::Log::setCapture({}); }

    // Each client gets the fixture's current delegate. A test that replaces m_delegate must call
    // this afterwards, as the case loop does.
    std::shared_ptr<EMBNetworkClient> makeClient(
        std::optional<std::vector<CRNCertificate>> pinned = std::vector<CRNCertificate> {})
    {
        return EMBNetworkClient::create(m_queue, m_files, m_delegate, std::move(pinned));
    }

    // A package of one report in prepared (or at `path`).
    std::string writePackage(const std::string& name = std::string(kBoundary) + ".multipartmime",
        std::optional<std::filesystem::path> path = std::nullopt)
    {
        // A given path overrides both the prepared directory and the name. The "outside the root"
        // case relies on this.
        auto file = path.value_or(std::filesystem::path(m_files->preparedPath()) / name);
        std::ofstream output(file, std::ios::binary);
        // Writes two form-data parts: report_id with value r1, and a signal record file whose body
        // is {}. The backend's lookup of "r1" depends on this. CRLF line ends and the closing
        // boundary with two trailing dashes follow multipart syntax.
        output << "MIME-Version: 1.0\r\n--" << kBoundary
               << "\r\nContent-Disposition: form-data; name=\"report_id\"\r\n\r\nr1\r\n--" << kBoundary
               << "\r\nContent-Disposition: form-data; name=\"signal.embrecord\"; "
                  "filename=\"signal.embrecord.gz\""
                  "\r\nContent-Type: text/plain\r\n\r\n{}\n\r\n--"
               << kBoundary << "--\r\n";
        return file.string();
    }

    // A short timeout lets a test force a time-out. The "0000" key is used to get a refusal.
    UrlRequest request(
        double timeout = 10, const std::string& key = ::testing::KitService::acceptedAPIKey()) const
    {
        UrlRequest request;
        // Takes the URL from the current m_backend, so call this after any backend replacement.
        request.url = m_backend->url(kReportsRoute);
        request.method = "POST";
        request.timeoutInterval = timeout;
        request.headers = { { "Accept", "application/json" }, { "X-Ember-API-Key", key },
            { "Content-Type", std::string("multipart/form-data; boundary=") + kBoundary } };
        return request;
    }

    // Runs the main queue until the delegate has heard `count` outcomes.
    bool waitForFinishes(std::size_t count)
    {
        // Turns the main queue until the count is reached or the limit passes. ASSERT_TRUE then
        // fails instead of hanging.
        return mainQueue().runUntil([&] { return m_delegate->finished().size() >= count; }, 10s);
    }
    bool waitForLog(const std::string& part)
    {
        return mainQueue().runUntil([&] { return logged(part); }, 10s);
    }
    bool logged(const std::string& part) const
    {
        std::lock_guard lock(m_logMutex);
        return std::any_of(m_log.begin(), m_log.end(),
            [&](const auto& line) { return line.find(part) != std::string::npos; });
    }
    // Moves the virtual clock on and lets what falls due reach the server.
    void advance(double seconds)
    {
        // Moving the clock lets due timers fire. Waiting on the operation queue lets the work they
        // start finish. The never-true predicate then just turns the main queue for 300 ms so
        // completions posted there are delivered.
        mainQueue().advance(seconds);
        m_queue->waitUntilAllOperationsAreFinished();
        mainQueue().runUntil([] { return false; }, 300ms);
    }
    // Counts every request the backend received, retries included.
    std::size_t uploads() const { return m_backend->requests().size(); }

    ::testing::TemporaryDirectory m_directory;
    // Held by pointer so a test can swap in a fresh backend per case, or one with a TLS identity.
    std::unique_ptr<::testing::Backend> m_backend { std::make_unique<::testing::Backend>() };
    // Rooted in a "root" subdirectory, so the temporary directory itself lies outside the root.
    std::shared_ptr<EMBFileManager> m_files { std::make_shared<EMBFileManager>(
        (m_directory.path() / "root").string()) };
    std::shared_ptr<platform::foundation::OperationQueue> m_queue {
        std::make_shared<platform::foundation::OperationQueue>("com.cairn.ember.ios.work-queue", 1)
    };
    std::shared_ptr<RecordingDelegate> m_delegate { std::make_shared<RecordingDelegate>() };
    // Mutable so the const logged() can lock it.
    mutable std::mutex m_logMutex;
    std::vector<std::string> m_log;
};

TEST_F(EMBNetworkClientTest, ASessionInvalidatedWhileTheClientLivesTellsItInDebugMode)
{
    Cairn::sharedSDK().setDebug(true);
    // The guard's destructor turns debug mode off even when an ASSERT returns early.
    struct LeaveDebugMode {
        ~LeaveDebugMode() { Cairn::sharedSDK().setDebug(false); }
    } leave;
    auto client = makeClient();
    client->startUploadRequest(request(), writePackage(), false);
    ASSERT_TRUE(waitForFinishes(1));

    // After invalidation and release, the session reports its end with no error. The test expects
    // that logged line in debug mode.
    client->finishTasksAndInvalidate();
    client.reset();
    EXPECT_TRUE(waitForLog("[Ember:Crash:Client] session became invalid: (null)"));
}

// The owner lets go of the client while an upload runs: the session finishes it with the client kept, so
// the controller is told of it, and lets the client go after.
TEST_F(EMBNetworkClientTest, AnUploadUnderWayWhenTheClientIsLetGoFinishesAndIsTold)
{
    ::testing::Gate held;
    // The gate keeps the request waiting until it opens, so the upload is still under way when the
    // client is released.
    m_backend->holdRoute("POST", kReportsRoute, held);
    auto client = makeClient();
    auto path = writePackage();
    client->startUploadRequest(request(), path, false);
    ASSERT_TRUE(mainQueue().runUntil([&] { return uploads() == 1; }, 10s));
    // Watches the client's lifetime without extending it.
    std::weak_ptr<EMBNetworkClient> gone = client;
    client->finishTasksAndInvalidate();
    client.reset();
    EXPECT_FALSE(gone.expired()) << "kept for the upload";

    held.open();
    ASSERT_TRUE(waitForFinishes(1));
    EXPECT_EQ(m_delegate->finished()[0].path, path);
    EXPECT_FALSE(m_delegate->finished()[0].error);
    // Once the outcome is told, nothing keeps the client any longer.
    EXPECT_TRUE(mainQueue().runUntil([&] { return gone.expired(); }, 10s));
}

TEST_F(EMBNetworkClientTest, UploadsAPackageAndTellsTheOutcomeOnce)
{
    // missing removes the package before the upload. outsideRoot writes it beside the file
    // manager's root. error is the expected domain and code. requests is how many requests the
    // backend should see, zero when nothing could be read.
    struct Case {
        const char* name;
        std::string key;
        bool missing;
        bool outsideRoot;
        std::optional<std::pair<std::string, std::int64_t>> error;
        std::size_t requests;
    };
    const Case cases[] = {
        { "accepted", ::testing::KitService::acceptedAPIKey(), false, false, std::nullopt, 1 },
        { "outside the root", ::testing::KitService::acceptedAPIKey(), false, true, std::nullopt, 1 },
        { "refused key is not retried", "0000", false, false,
            std::pair<std::string, std::int64_t> {
                CRNNetworkResponseHandler::kErrorDomain, CRNNetworkResponseHandler::kClientErrorCode },
            1 },
        { "unreadable package", ::testing::KitService::acceptedAPIKey(), true, false,
            std::pair<std::string, std::int64_t> {
                EMBNetworkClient::kErrorDomain, EMBNetworkClient::kUnreadableFileCode },
            0 },
    };
    // Each case gets a fresh backend and delegate, so counts start at zero. The log is kept across
    // cases, so the final 401 check sees the refused-key case.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        m_backend = std::make_unique<::testing::Backend>();
        // With this key required, the "0000" case gets a 401.
        m_backend->kit().setRequiredAPIKey(::testing::KitService::acceptedAPIKey());
        m_delegate = std::make_shared<RecordingDelegate>();
        auto client = makeClient();
        EXPECT_FALSE(client->supportsBackgroundRequests()) << "the delegate allows it, the platform has none";
        auto path = test.outsideRoot ? writePackage("", m_directory.path() / "elsewhere.multipartmime")
                                     : writePackage();
        if (test.missing)
            std::filesystem::remove(path);
        client->startUploadRequest(request(10, test.key), path, false);
        ASSERT_TRUE(waitForFinishes(1));
        // A minute on the virtual clock gives any retry time to go out. A single outcome and the
        // request count then show it was told once and not retried.
        advance(60);
        auto finished = m_delegate->finished();
        ASSERT_EQ(finished.size(), 1u);
        EXPECT_EQ(finished[0].path, path);
        EXPECT_EQ(uploads(), test.requests);
        if (!test.error) {
            EXPECT_FALSE(finished[0].error);
            EXPECT_EQ(m_backend->crashReports().reportsWithIdentifier("r1").size(), 1u);
            continue;
        }
        ASSERT_TRUE(finished[0].error);
        EXPECT_EQ(finished[0].error->domain(), test.error->first);
        EXPECT_EQ(finished[0].error->code(), test.error->second);
        // For a missing package the error names the path. Otherwise the package must still be on
        // disk after the failure.
        if (test.missing) {
            EXPECT_EQ(finished[0].error->userInfo()->get("path"), platform::foundation::Value(path));
        } else {
            EXPECT_TRUE(std::filesystem::exists(path)) << "the client never deletes a package";
        }
    }
    // Logged by the refused-key case.
    EXPECT_TRUE(logged("failed: status 401"));
}

TEST_F(EMBNetworkClientTest, RetriesAfterTheServersDelayOnTheVirtualClock)
{
    ::testing::ServerResponse busy = ::testing::ServerResponse::text(503, "busy");
    busy.headers = { { "Retry-After", "30" } };
    // Only the first request gets the 503 with Retry-After 30, so the retry is accepted.
    m_backend->answerRoute("POST", kReportsRoute, busy, 1);
    auto client = makeClient();
    auto path = writePackage();
    client->startUploadRequest(request(), path, false);
    ASSERT_TRUE(waitForLog("failed: status 503"));

    // 26.9 s is just short of 27 s, which is 30 s less 10 %, so no retry may have gone out yet.
    // Adding 6.2 s reaches 33.1 s, past 33 s, so the retry must have been sent.
    advance(26.9);
    EXPECT_EQ(uploads(), 1u) << "no retry before the server's 30 s (less 10 % jitter)";
    EXPECT_TRUE(m_delegate->finished().empty());
    advance(6.2);
    ASSERT_TRUE(waitForFinishes(1));
    EXPECT_EQ(uploads(), 2u);
    EXPECT_FALSE(m_delegate->finished()[0].error);
}

TEST_F(EMBNetworkClientTest, RetriesServerFailuresWithAGrowingBackOffUntilAccepted)
{
    // The first three attempts fail with 500 and the fourth is accepted.
    m_backend->failRoute("POST", kReportsRoute, 500, 3);
    auto client = makeClient();
    client->startUploadRequest(request(), writePackage(), false);
    // Without Retry-After: about 2, 2 and then 4 seconds (each ±10 %), never a flat 2 s.
    const std::pair<double, double> waits[] = { { 1.7, 0.6 }, { 1.7, 0.6 }, { 3.5, 1.0 } };
    // Each pair brackets the ±10 % window. For the first wait, 1.7 s is below 1.8 s and 1.7 + 0.6
    // = 2.3 s is above 2.2 s. For the third, 3.5 s is below 3.6 s and 4.5 s is above 4.4 s.
    for (std::size_t i = 0; i < std::size(waits); ++i) {
        SCOPED_TRACE(i);
        // Waits for the failed attempt and its "retrying" log before moving the clock.
        ASSERT_TRUE(mainQueue().runUntil([&] { return uploads() == i + 1 && logged("retrying"); }, 10s));
        advance(waits[i].first);
        EXPECT_EQ(uploads(), i + 1) << "too early";
        advance(waits[i].second);
        ASSERT_TRUE(mainQueue().runUntil([&] { return uploads() == i + 2; }, 10s));
    }
    ASSERT_TRUE(waitForFinishes(1));
    EXPECT_FALSE(m_delegate->finished()[0].error);
    EXPECT_EQ(m_backend->crashReports().reports().size(), 1u);
}

TEST_F(EMBNetworkClientTest, RetriesAnUploadThatTimedOut)
{
    // Only the first attempt is held past its time-out; the retry has room even on a busy machine.
    m_backend->delayRoute("POST", kReportsRoute, 5, 1);
    // The 2 s timeout against a 5 s delay makes the first attempt time out. A retry follows with
    // no outcome told in between.
    auto client = makeClient();
    client->startUploadRequest(request(2), writePackage(), false);
    ASSERT_TRUE(waitForLog("retrying"));
    EXPECT_TRUE(m_delegate->finished().empty());
    advance(2.5);
    ASSERT_TRUE(waitForFinishes(1));
    EXPECT_FALSE(m_delegate->finished()[0].error);
    EXPECT_EQ(uploads(), 2u);
}

TEST_F(EMBNetworkClientTest, RunsOneUploadPerPackageAtATime)
{
    // Holding the first two requests for half a second keeps them under way while the repeated
    // starts arrive.
    m_backend->delayRoute("POST", kReportsRoute, 0.5, 2);
    auto client = makeClient();
    auto first = writePackage("A.multipartmime");
    auto second = writePackage("B.multipartmime");
    // A, A, B, A yields two uploads and two outcomes: the later starts for A find its upload still
    // running.
    for (const auto& path : { first, first, second, first })
        client->startUploadRequest(request(), path, false);
    ASSERT_TRUE(waitForFinishes(2));
    advance(5);
    EXPECT_EQ(uploads(), 2u);
    EXPECT_EQ(m_delegate->finished().size(), 2u);

    client->startUploadRequest(request(), first, false);
    ASSERT_TRUE(waitForFinishes(3));
    EXPECT_EQ(uploads(), 3u) << "a finished upload may be started again";
}

TEST_F(EMBNetworkClientTest, UrgentUploadRunsOnTheCallingThreadWithoutTheMainQueue)
{
    auto client = makeClient();
    auto path = writePackage();
    // The main queue does not turn: the transfer is the caller's own.
    client->startUploadRequest(request(2), path, true);
    // The call returns only after the transfer, so the outcome is already recorded without the
    // main queue turning.
    ASSERT_EQ(m_delegate->finished().size(), 1u);
    EXPECT_EQ(m_delegate->finished()[0].path, path);
    EXPECT_FALSE(m_delegate->finished()[0].error);
    EXPECT_EQ(m_backend->crashReports().reports().size(), 1u);

    // A failure, or an unreadable package, tells the delegate nothing and is not retried.
    m_backend->failRoute("POST", kReportsRoute, 503, 1);
    client->startUploadRequest(request(2), path, true);
    client->startUploadRequest(request(2), path + ".missing", true);
    // A minute later there is still one outcome and two requests: the success plus the failed 503.
    // The missing package sent nothing and nothing was retried.
    advance(60);
    EXPECT_EQ(m_delegate->finished().size(), 1u);
    EXPECT_EQ(uploads(), 2u);
    EXPECT_TRUE(logged("failed: status 503"));
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(EMBNetworkClientTest, PinsTheServerOnBothPaths)
{
    ::testing::TestCertificateAuthority pinned(m_directory.path(), "Pinned CA");
    ::testing::TestCertificateAuthority other(m_directory.path(), "Other CA");
    // The server's identity is issued by the pinned authority. It is trusted only by a client
    // pinning that authority's certificate.
    m_backend = std::make_unique<::testing::Backend>(pinned.issueServerIdentity("server"));
    auto certificate = [](const ::testing::TestCertificateAuthority& authority) {
        auto der = authority.certificateDer();
        // Turns the authority's DER bytes into a pinned set of one certificate.
        return std::vector<CRNCertificate> { *CRNCertificateWithData(der.data(), der.size()) };
    };
    auto path = writePackage();

    auto trusting = makeClient(certificate(pinned));
    trusting->startUploadRequest(request(), path, false);
    ASSERT_TRUE(waitForFinishes(1));
    EXPECT_FALSE(m_delegate->finished()[0].error);
    // The urgent path is checked too; it counts as the second outcome and the second stored
    // report.
    trusting->startUploadRequest(request(), path, true);
    EXPECT_EQ(m_delegate->finished().size(), 2u);
    EXPECT_EQ(m_backend->crashReports().reports().size(), 2u);

    auto refusing = makeClient(certificate(other));
    refusing->startUploadRequest(request(), path, false);
    ASSERT_TRUE(waitForFinishes(3));
    EXPECT_TRUE(m_delegate->finished()[2].error);
    // The urgent refusal adds no outcome, matching the urgent-failure rule above, and no report
    // reaches the server.
    refusing->startUploadRequest(request(), path, true);
    EXPECT_EQ(m_delegate->finished().size(), 3u);
    EXPECT_EQ(m_backend->crashReports().reports().size(), 2u) << "no package reaches an unpinned server";
}

TEST_F(EMBNetworkClientTest, TheEndOfABackgroundSessionsEventsRunsTheKeptHandlerOnceOnTheMainQueue)
{
    auto client = makeClient();
    int runs = 0;
    bool onMainThread = false;
    client->setBackgroundCompletionHandler([&] {
        ++runs;
        onMainThread = mainQueue().isMainThread();
    });
    // Called from another thread, the handler does not run yet; running it waits for the main
    // queue.
    std::thread([&] { client->didFinishEventsForBackgroundURLSession(); }).join();
    EXPECT_EQ(runs, 0) << "it waits for the main queue";
    // The first call already took the kept handler, so this one finds none and logs it. Running
    // the main queue then runs the handler once, on the main thread.
    client->didFinishEventsForBackgroundURLSession();
    EXPECT_TRUE(logged("[Ember:Crash:Client] background callback is nil?"));
    mainQueue().runUntilIdle();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(onMainThread);
}

}
}
