/*
 * Checks the analytics upload endpoint of the test back-end end to end. The settings route hands
 * out an upload URL, and multipart posts to that URL are recorded in the back-end's upload store.
 * The fixture owns a running Backend and an HTTP client on its port, so each test starts from an
 * empty store. post() asks the settings for the URL on every call, then posts to the path that
 * follows the back-end's base URL. The tests then compare the HTTP answer with what
 * analyticsUploads() recorded.
 */
#include "testing/backend/Backend.h"
#include "testing/backend/tests/ReportPackage.h"

#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Json.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <string>
#include <vector>

namespace testing {
namespace {

using platform::foundation::Value;

constexpr const char* kEventsType { "application/vnd.ember.ios.events" };
// Event-log lines: timestamp, key and, for a payload, its length and bytes, tab-separated.
const std::string kHighPriority = "1421236800000\tapp_installed\t16\t{\"eventId\":\"E-1\"}\n";
const std::string kLowPriority = "1421236800001\tview_controller_appeared\n";

class AnalyticsUploadStoreTest : public ::testing::Test {
protected:
    // The upload URL the settings give the app.
    std::string uploadUrl()
    {
        auto answer = http.Get("/spi/v2/platforms/ios/apps/com.zorvik.Zorvik/settings",
            httplib::Headers { { "X-Ember-API-Key", KitService::acceptedAPIKey() } });
        EXPECT_TRUE(answer);
        // Every step is checked, so a missing answer, a body that is not a dictionary or settings
        // without analytics.url all give an empty URL, which post() then reports through its
        // starts_with check.
        auto settings = platform::foundation::parseJson(answer ? answer->body : "").value.dictionary();
        auto analytics = settings ? settings->get("analytics").dictionary() : nullptr;
        return analytics ? analytics->get("url").stringValue() : "";
    }

    // Posts `body` to the upload URL with the headers as the analytics kit writes them.
    httplib::Result post(const std::string& body, const std::string& contentType, const std::string& key)
    {
        std::string url = uploadUrl();
        // The client was built for the back-end's own host and port, so only the part after the
        // base URL is posted. A URL pointing elsewhere would be cut wrongly, and this check
        // reports it first.
        EXPECT_TRUE(url.starts_with(backend.baseUrl())) << url;
        httplib::Headers headers { { "User-Agent", "Tally iOS SDK/1.2.0" },
            { "X-EMBER-API-CLIENT-TYPE", "Tally iOS SDK" } };
        // An empty key sends no key header at all, which is how the refused case of the next test
        // gets its 401.
        if (!key.empty())
            headers.emplace("X-EMBER-API-KEY", key);
        return http.Post(url.substr(backend.baseUrl().size()), headers, body, contentType);
    }

    Backend backend;
    // Members initialise in declaration order, so backend is already running and its port known
    // when the client is built.
    httplib::Client http { "127.0.0.1", backend.port() };
};

TEST_F(AnalyticsUploadStoreTest, TheSettingsURLTakesEventLogsInflated)
{
    // Two gzip-compressed logs go in one multipart body with boundary B0UND. The key is not the
    // one the settings request used, yet it is accepted and recorded exactly as sent.
    auto answer = post(package({ { "1.log.zip", gzip(kHighPriority), "1.log.zip", kEventsType },
                           { "2.log.zip", gzip(kLowPriority), "2.log.zip", kEventsType } }),
        "multipart/form-data; boundary=B0UND", "another-build-key");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    // rfind with position 0 gives 0 only when the type starts with application/json, so a charset
    // suffix still passes.
    EXPECT_EQ(answer->get_header_value("Content-Type").rfind("application/json", 0), 0u);
    EXPECT_EQ(platform::foundation::parseJson(answer->body).value.dictionary()->get("files"), Value(2));

    auto uploads = backend.analyticsUploads().uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].apiKey, "another-build-key");
    // The header is looked up in lower case but was sent in upper case, so the recorded header
    // lookup is expected to ignore case.
    EXPECT_EQ(uploads[0].header("x-ember-api-client-type"), "Tally iOS SDK");
    EXPECT_EQ(uploads[0].header("User-Agent"), "Tally iOS SDK/1.2.0");
    EXPECT_EQ(uploads[0].platform, "ios");
    EXPECT_EQ(uploads[0].app, "com.zorvik.Zorvik");
    ASSERT_EQ(uploads[0].files.size(), 2u);
    EXPECT_EQ(uploads[0].files[0].fileName, "1.log.zip");
    EXPECT_EQ(uploads[0].files[0].contentType, kEventsType);
    // The stored data is the inflated log text, not the gzip bytes that were posted.
    EXPECT_EQ(uploads[0].files[0].data, kHighPriority);
    EXPECT_TRUE(uploads[0].files[0].inflated);
    EXPECT_EQ(uploads[0].files[1].data, kLowPriority);
}

TEST_F(AnalyticsUploadStoreTest, AnswersEveryBodyItCanRead)
{
    struct Case {
        const char* name;
        std::string body;
        std::string contentType;
        std::string key;
        int status;
        std::size_t files;
    };
    const std::string multipart = "multipart/form-data; boundary=B0UND";
    // A body without files and one whose file is not gzip are both accepted. Only a missing key
    // (401) or a body that is not a multipart form (400) is refused.
    const Case cases[] = {
        { "a fragment without files", package({}), multipart, KitService::acceptedAPIKey(), 200, 0 },
        { "a file that is no gzip data", package({ { "1.log.zip", "plain", "1.log.zip", kEventsType } }),
            multipart, KitService::acceptedAPIKey(), 200, 1 },
        { "no key", package({}), multipart, "", 401, 0 },
        { "no multipart form", R"({"files":[]})", "application/json", KitService::acceptedAPIKey(), 400, 0 },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Counted before each post so every case checks only what its own request added: one
        // upload for a 200, none for a refusal.
        auto before = backend.analyticsUploads().uploads().size();
        auto answer = post(test.body, test.contentType, test.key);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, test.status);
        auto uploads = backend.analyticsUploads().uploads();
        ASSERT_EQ(uploads.size(), before + (test.status == 200 ? 1 : 0));
        if (test.status == 200) {
            EXPECT_EQ(uploads.back().files.size(), test.files);
        }
    }
    // The last upload stored comes from the non-gzip case, since the later cases add none; its
    // file is kept exactly as posted.
    EXPECT_EQ(backend.analyticsUploads().uploads().back().files.at(0).data, "plain");
}

}
}
