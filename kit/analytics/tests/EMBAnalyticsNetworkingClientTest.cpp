/*
 * Drives EMBAnalyticsNetworkingClient against a local test backend. The fixture packages a real
 * fragment through the session repository and gzip compression, then transmits it while turning
 * the main queue and moving its clock. The tests check the headers, parts and form of one upload,
 * that an empty file list is still sent as a request, and which failures are reported.
 */
#include "kit/analytics/EMBAnalyticsNetworkingClient.h"

#include "kit/analytics/EMBAnalyticsApplicationLifecycleEvent.h"
#include "kit/analytics/EMBCompressionGZip.h"
#include "kit/analytics/EMBEventLogEventFile.h"
#include "kit/analytics/EMBEventLogSessionRepository.h"

#include "platform/foundation/MainQueue.h"

#include "testing/TemporaryDirectory.h"
#include "testing/backend/Backend.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <mutex>

namespace kit {
namespace {

namespace fs = std::filesystem;
using platform::foundation::Error;
using platform::foundation::mainQueue;
using SessionRepository = EMBEventLogSessionRepository;

class EMBAnalyticsNetworkingClientTest : public ::testing::Test {
protected:
    // A closed fragment of this session holding `lines` in "<priority>.log" for each priority given, packaged
    // as the kit packages it: its log files' gzip in the fragment's "PACKAGED" directory.
    std::vector<fs::path> packagedFragment(const std::vector<std::pair<std::uint64_t, std::string>>& lines)
    {
        // Fragment and session share the start time 1421236800000 ms, the same value the log lines
        // below begin with.
        auto active = repository.sessionFragmentDirectoryURLForStateName(
            SessionRepository::kActiveStateName, "session", 1421236800000, "fragment", 1421236800000);
        // The packaged directory is created in its preparing state for this active fragment, and
        // gets its final name only once every file has been compressed into it.
        auto packaged = repository.prepSessionFragmentDirectoryURLForStateName(
            SessionRepository::kPackagedStateName, *active);
        EXPECT_TRUE(active && packaged);
        for (const auto& [priority, line] : lines) {
            // The file name for each priority, e.g. priority 0 gives "0.log", which the upload
            // later names "0.log.zip".
            auto log = *active / *SessionRepository::activeEventLogFileNameForPriority(priority);
            std::ofstream(log, std::ios::binary) << line;
            EXPECT_TRUE(EMBCompressionGZipFile(log, *packaged / (log.filename().string() + ".zip")));
        }
        // If finishing fails, the empty path makes the file listing fail its expectation, and an
        // empty list is returned.
        auto finished = repository.removePrepStatusFromSessionFragmentDirectoryURL(*packaged);
        auto files = repository.logFileURLsForSessionFragmentDirectory(finished.value_or(fs::path()));
        EXPECT_TRUE(files);
        return files.value_or(std::vector<fs::path>());
    }

    // Transmits `files` and waits for the completion: its error.
    std::optional<Error> transmit(const std::vector<fs::path>& files, const std::string& url)
    {
        // The completion may run on another thread: `done` is atomic for the polling loop, and the
        // mutex guards `outcome`.
        std::atomic<bool> done { false };
        std::optional<Error> outcome;
        std::mutex mutex;
        client.transmitLogFilesAtURLs(
            files, url, testing::KitService::acceptedAPIKey(), [&](const std::optional<Error>& error) {
                std::lock_guard lock(mutex);
                outcome = error;
                done = true;
            });
        // At most 20 turns, each running the queue until the completion arrives or work is queued.
        // If the transmission is still unfinished, the clock moves an hour so that any retry
        // back-off timer fires. The loop stops early when runUntil reports failure.
        for (int turn = 0; turn < 20 && !done; ++turn) {
            if (!mainQueue().runUntil([&] { return done || mainQueue().pendingCount() > 0; }))
                break;
            if (!done)
                mainQueue().advance(3600);
        }
        EXPECT_TRUE(done);
        std::lock_guard lock(mutex);
        return outcome;
    }

    std::string uploadUrl() const
    {
        return backend.url(testing::AnalyticsUploadStore::path("ios", "com.zorvik.Zorvik"));
    }

    ::testing::TemporaryDirectory root;
    // The repository is rooted in this test's temporary directory, so fragments never outlive the
    // test.
    SessionRepository repository { root.path() / "analytics" };
    testing::Backend backend;
    EMBAnalyticsNetworkingClient client;
};

TEST_F(EMBAnalyticsNetworkingClientTest, UploadsAPackagedFragmentsLogsAsTheServiceReadsThem)
{
    const std::string high
        = "1421236800000\tmetadata\t2\t{}\n1421236800001\tapp_installed\t16\t{\"eventId\":\"E-1\"}\n";
    const std::string low = "1421236800002\tmetadata\t2\t{}\n";
    // Only priorities 0 and 2 get files, which gives two log files and no "1.log.zip".
    auto files = packagedFragment({ { 0, high }, { 2, low } });
    ASSERT_EQ(files.size(), 2u);

    EXPECT_EQ(transmit(files, uploadUrl()), std::nullopt);

    auto uploads = backend.analyticsUploads().uploads();
    // Both files go in a single request.
    ASSERT_EQ(uploads.size(), 1u);
    const auto& upload = uploads[0];
    EXPECT_EQ(upload.apiKey, testing::KitService::acceptedAPIKey());
    EXPECT_EQ(upload.app, "com.zorvik.Zorvik");
    const std::pair<const char*, const char*> headers[] = {
        { "User-Agent", "Tally iOS SDK/1.2.0" },
        { "X-EMBER-DEVELOPER-TOKEN", "3e9b1f07c4d82a65e0f9b7d3c1a48e6f2b5d09c7" },
        { "X-EMBER-API-CLIENT-TYPE", "Tally iOS SDK" },
        { "X-EMBER-API-CLIENT-VERSION", "7" },
        { "X-EMBER-API-CLIENT-DISPLAY-VERSION", "1.2.0" },
        { "X-EMBER-API-CLIENT-BUILD-VERSION", "7" },
    };
    for (const auto& [name, value] : headers)
        EXPECT_EQ(upload.header(name), value) << name;
    ASSERT_EQ(upload.files.size(), 2u);
    EXPECT_EQ(upload.files[0].name, "0.log.zip");
    EXPECT_EQ(upload.files[0].fileName, "0.log.zip");
    EXPECT_EQ(upload.files[0].contentType, "application/vnd.ember.ios.events");
    // The store returns each part's content as it reads it, which equals the uncompressed log.
    EXPECT_EQ(upload.files[0].data, high);
    EXPECT_EQ(upload.files[1].fileName, "2.log.zip");
    EXPECT_EQ(upload.files[1].data, low);

    // Built directly, with a placeholder key, to inspect the request's form without sending it.
    auto request = EMBAnalyticsNetworkingClient::requestForLogFilesAtURLs(files, uploadUrl(), "key");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "POST");
    EXPECT_EQ(request->timeoutInterval, 20);
    EXPECT_EQ(request->cachePolicy, platform::http::UrlRequest::CachePolicy::ReloadIgnoringLocalCacheData);
    // Content-Length must match the assembled multipart body exactly.
    EXPECT_EQ(request->header("Content-Length"), std::to_string(request->body.size()));
}

TEST_F(EMBAnalyticsNetworkingClientTest, AFragmentWithoutFilesIsARequestWithoutParts)
{
    // An empty file list still succeeds as one request with no parts.
    EXPECT_EQ(transmit({}, uploadUrl()), std::nullopt);
    auto uploads = backend.analyticsUploads().uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_TRUE(uploads[0].files.empty());
}

TEST_F(EMBAnalyticsNetworkingClientTest, ReportsWhatDidNotReachTheService)
{
    auto files = packagedFragment({ { 1, "1\tapp_launched\n" } });
    // The upload route written with ":platform" and ":app" placeholders instead of concrete
    // values, in the form failRoute is given.
    const std::string route = testing::AnalyticsUploadStore::path(":platform", ":app");

    // A file gone before the upload: nothing is sent, rather than a fragment reported sent without it.
    auto missing = files;
    // A listed file that does not exist makes the whole transmission fail before any request is
    // made.
    missing.push_back(files[0].parent_path() / "2.log.zip");
    auto unreadable = transmit(missing, uploadUrl());
    ASSERT_TRUE(unreadable);
    EXPECT_EQ(unreadable->domain(), EMBAnalyticsNetworkingClient::kErrorDomain);
    EXPECT_EQ(unreadable->code(), EMBAnalyticsNetworkingClient::kUnreadableFileCode);
    EXPECT_TRUE(backend.requests().empty());

    // The route answers 400 to one request, and the client reports it as an error without trying
    // again.
    backend.failRoute("POST", route, 400, 1);
    EXPECT_TRUE(transmit(files, uploadUrl())) << "a refusal is not retried";
    EXPECT_TRUE(backend.analyticsUploads().uploads().empty());

    // An answer worth retrying is retried, after the back-off, until the service takes the files.
    backend.failRoute("POST", route, 503, 2);
    EXPECT_EQ(transmit(files, uploadUrl()), std::nullopt);
    EXPECT_EQ(backend.analyticsUploads().uploads().size(), 1u);
    // Four requests in all: the refused one, the two answered 503, and the accepted retry. The
    // unreadable case sent none.
    EXPECT_EQ(backend.requests().size(), 4u);
}

}
}
