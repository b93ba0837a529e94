/*
 * Tests the attribution service of the test back-end. It covers the static helpers that split
 * event fields and unscramble packed data. It also covers the HTTP routes for events, install
 * conversion data and receipt validation, each run against a fresh Backend. What the routes
 * recorded is read back through AttributionService::of(backend), via requests() and validations().
 */
#include "testing/backend/AttributionService.h"

#include "platform/foundation/Base64.h"
#include "platform/foundation/Json.h"
#include "testing/backend/Backend.h"

#include <gtest/gtest.h>
#include <httplib.h>

namespace testing {
namespace {

using platform::foundation::Base64;

TEST(AttributionServiceTest, FieldsKeepTheCommasOfTheirValues)
{
    using Fields = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* text;
        Fields fields;
    };
    // A comma splits fields only where a key=value follows it. In the first case, a comma before a
    // space or before text without '=' stays in the value. A brace-enclosed value keeps even the
    // b=2,event=f inside it. A trailing comma adds no empty field, while eventvalue= still gives
    // an empty value.
    for (const auto& [text, expected] : {
             Case { "uid=1-2,name=Ann, Bob,plain_el_arr=a@x.test,b@x.test",
                 { { "uid", "1-2" }, { "name", "Ann, Bob" }, { "plain_el_arr", "a@x.test,b@x.test" } } },
             Case {
                 "uid=1,event=e,wifi=NO,installAttribution={\"link\":\"x?a=1,b=2,event=f\"},wf_events_api=1,",
                 { { "uid", "1" }, { "event", "e" }, { "wifi", "NO" },
                     { "installAttribution", "{\"link\":\"x?a=1,b=2,event=f\"}" },
                     { "wf_events_api", "1" } } },
             Case { "uid=1,eventvalue=,", { { "uid", "1" }, { "eventvalue", "" } } },
         }) {
        EXPECT_EQ(AttributionService::fields(text), expected) << text;
    }
}

TEST(AttributionServiceTest, KeysBeyondTheBasicPlaneUnscrambleAsTwoUnits)
{
    // The alphabet of the key "\U0001F600" (the units D83D DE00) shuffled by hand, and "abc" packed in it.
    std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-/";
    const unsigned units[] = { 0xD83D, 0xDE00 };
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        std::swap(alphabet[i], alphabet[(units[i % 2] + i) % 64]);
    // Packs the bytes 0x61 0x62 0x63 into four 6-bit indices as Base64 does: 0x61>>2 = 24,
    // (1<<4)|6 = 22, (2<<2)|1 = 9 and 0x63&63 = 35. Each index is looked up in the shuffled
    // alphabet.
    std::string packed { alphabet[0x61 >> 2], alphabet[((0x61 & 3) << 4) | (0x62 >> 4)],
        alphabet[((0x62 & 15) << 2) | (0x63 >> 6)], alphabet[0x63 & 63] };
    EXPECT_EQ(AttributionService::unscramble(packed, "\xF0\x9F\x98\x80"), "abc");
}

TEST(AttributionServiceTest, RequestsOfUnknownAppsOrUnreadableBodiesAreRefused)
{
    Backend backend;
    httplib::Client http { "127.0.0.1", backend.port() };
    struct Case {
        const char* path;
        const char* body;
        int status;
    };
    // An unknown app_id gives 404. For the known app, a data value with a character outside Base64
    // gives 400, and so does a body with no data field.
    for (auto [path, body, status] : {
             Case { "/api/v3/iosevent?app_id=1&buildnumber=3.0", "data=AAAA", 404 },
             Case { "/api/v3/iosevent?app_id=1047395822&buildnumber=3.0", "data=A!==", 400 },
             Case { "/api/v3/iosevent?app_id=1047395822&buildnumber=3.0", "uid=1,", 400 },
         }) {
        auto result = http.Post(path, body, "application/x-www-form-urlencoded");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, status) << body;
    }
    // Refused requests leave nothing in the service's request log.
    EXPECT_TRUE(AttributionService::of(backend)->requests().empty());
}

TEST(AttributionServiceTest, ConversionDataIsFreshOnceThenCachedAndNeedsTheAppsKey)
{
    Backend backend;
    httplib::Client http { "127.0.0.1", backend.port() };
    const std::string path = "/install_data/v3/id1047395822?devkey=Zq7v&device_id=d-1";
    std::vector<std::string> answers;
    // The same device asks twice; only the first answer has iscache false.
    for (int i = 0; i < 2; ++i) {
        auto result = http.Get(path);
        ASSERT_TRUE(result);
        answers.push_back(result->body);
    }
    EXPECT_EQ(answers,
        (std::vector<std::string> { R"({"install_status":"organic","iscache":false})",
            R"({"install_status":"organic","iscache":true})" }));
    // A devkey other than the app's gives 403, and an unknown app id gives 404.
    EXPECT_EQ(http.Get("/install_data/v3/id1047395822?devkey=other&device_id=d-1")->status, 403);
    EXPECT_EQ(http.Get("/install_data/v3/id42?devkey=Zq7v&device_id=d-1")->status, 404);
}

TEST(AttributionServiceTest, AReceiptIsAnsweredWithItsPurchases)
{
    Backend backend;
    httplib::Client http { "127.0.0.1", backend.port() };
    const std::string receipt = R"({"in_app":[{"transaction_id":"t-1"}]})";
    const std::string query = "/validate-ios-receipt?app_id=1047395822&wayfinder_id=u&sandbox=true&dev_key=";
    auto answer = [&](const std::string& key, const std::string& data) {
        auto result = http.Post(query + key, R"({"receipt-data":")" + data + "\"}", "application/json");
        // Gives the body on a 200, the status as text otherwise, or none when no answer came, so
        // one comparison covers all three outcomes.
        return result ? result->status == 200 ? result->body : std::to_string(result->status) : "none";
    };
    EXPECT_EQ(answer("Zq7v", Base64::encode(receipt)),
        R"({"environment":"Sandbox","receipt":{"in_app":[{"transaction_id":"t-1"}]},"status":0})");
    // A payload that is not a receipt is answered with a status alone.
    EXPECT_EQ(answer("Zq7v", "bm90IGpzb24="), R"({"status":21002})");
    EXPECT_EQ(answer("other", Base64::encode(receipt)), "403");
    // All three posts are recorded, the one with the wrong key included. The first keeps the
    // sandbox flag and wayfinder_id from its query.
    auto validations = AttributionService::of(backend)->validations();
    ASSERT_EQ(validations.size(), 3u);
    EXPECT_TRUE(validations[0].sandbox);
    EXPECT_EQ(validations[0].wayfinderId, "u");
}

}
}
