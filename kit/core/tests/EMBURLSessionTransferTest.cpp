/*
 * Runs download and upload tasks from the fixture's session against its local test server, using
 * waitFor to block until each callback has run. For a download, the handler sees the file at the
 * task's targetURL, and the file is gone afterwards. A delegate-driven download gets its own
 * target and hears the response, the file and completion in that order. An upload sends the named
 * file rather than request.body, and a missing file fails with a URL-loading error before any
 * request is sent.
 */
#include "kit/core/EMBURLSession.h"

#include "kit/core/tests/EMBURLSessionFixture.h"

#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

using namespace kit;
using kit::test::EMBURLSessionTest;
using kit::test::Outcome;
using platform::http::UrlLoading;
using testing::ServerResponse;

TEST_F(EMBURLSessionTest, ADownloadedFileLivesUntilItsReadersHaveSeenIt)
{
    auto tasks = session();
    Outcome outcome;
    auto withHandler = tasks->downloadTaskWithRequest(request("/hello"), recordDownloadInto(outcome));
    withHandler->resume();
    ASSERT_TRUE(waitFor([&] { return outcome.calls == 1; }));
    EXPECT_TRUE(outcome.fileExisted);
    EXPECT_EQ(outcome.fileContent, "hello");
    EXPECT_EQ(outcome.location, withHandler->targetURL());
    EXPECT_FALSE(outcome.error);
    // fileExisted and fileContent hold what the handler saw while it ran; once the handler is
    // done, the file at that location must disappear.
    EXPECT_TRUE(waitFor([&] { return !std::filesystem::exists(outcome.location); }));

    auto forDelegate = tasks->downloadTaskWithURL(m_server.url("/hello"));
    EXPECT_NE(forDelegate->targetURL(), withHandler->targetURL());
    forDelegate->resume();
    ASSERT_TRUE(waitFor([&] { return m_delegate->heard("complete"); }));
    EXPECT_EQ(m_delegate->events(), (std::vector<std::string> { "response 200", "file hello", "complete" }));
    EXPECT_FALSE(std::filesystem::exists(forDelegate->targetURL()));
}

TEST_F(EMBURLSessionTest, AnUploadSendsItsFile)
{
    m_server.route(
        "POST", "/upload", [](const auto& received) { return ServerResponse::text(201, received.body); });
    testing::TemporaryDirectory folder;
    auto file = folder.path() / "report";
    std::ofstream(file) << "report body";

    auto tasks = session();
    auto upload = request("/upload");
    upload.method = "POST";
    upload.body = "not this";
    Outcome sent;
    tasks->uploadTaskWithRequest(upload, file, recordInto(sent))->resume();
    ASSERT_TRUE(waitFor([&] { return sent.calls == 1; }));
    EXPECT_EQ(sent.data, "report body");
    EXPECT_EQ(sent.response->statusCode, 201);

    Outcome missing;
    tasks->uploadTaskWithRequest(upload, folder.path() / "gone", recordInto(missing))->resume();
    ASSERT_TRUE(waitFor([&] { return missing.calls == 1; }));
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(missing.error->domain(), UrlLoading::kErrorDomain);
    EXPECT_EQ(missing.error->code(), UrlLoading::kFileDoesNotExist);
    // The count is still one from the first upload, so the upload of a missing file never reached
    // the server.
    EXPECT_EQ(m_server.requestCount(), 1u);
}
