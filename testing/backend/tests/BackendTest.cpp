/*
 * Route tests for the in-process back-end, built on the BackendTest fixture: company search
 * against the default register and against one set by the test, the root configuration document
 * and its setters, photo upload and fetch by key, and the upgrade page. Most requests go through
 * the fixture's client, which hands back parsed answers. The photo and page tests instead open a
 * raw httplib client on backend.port(), so they can send exact bytes and inspect bodies and
 * headers directly.
 */
#include "testing/backend/Backend.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Json.h"
#include "testing/backend/tests/BackendTestFixture.h"

#include <gtest/gtest.h>

#include <httplib.h>

#include <string>

namespace testing {
namespace {

using platform::foundation::Array;
using platform::foundation::Dictionary;
using platform::foundation::Value;

TEST_F(BackendTest, CompanySearch)
{
    // The term goes as the search_term query parameter, and exactly two companies in the default
    // register match it.
    auto hits = client.send("GET", "/companies", Dictionary::make({ { "search_term", "AMBERLY" } }));
    ASSERT_EQ(hits.status, 200);
    ASSERT_EQ(hits.list()->size(), 2u);
    auto first = hits.list()->at(0).dictionary();
    // Every hit carries all eight keys as strings, even where the register has no value for one.
    for (const char* key : { "companyName", "registrationNumber", "addressLine1", "addressLine2", "postTown",
             "county", "postCode", "country" })
        EXPECT_TRUE(first->get(key).string()) << key;
    EXPECT_EQ(first->get("postTown"), Value("Tewkesbury"));
    // The register has no line 2 for the second: the hit still carries the key, empty.
    EXPECT_EQ(hits.list()->at(1).dictionary()->get("addressLine2"), Value(""));

    struct Case {
        const char* term;
        std::size_t count;
    };
    // Blank and whitespace-only terms give an empty list rather than every company, and a term
    // with no match still answers 200 with an empty list.
    for (auto [term, count] : { Case { "zzzz", 0 }, Case { "", 0 }, Case { "  ", 0 }, Case { "SC412987", 1 },
             Case { " ltd", 18 } }) {
        SCOPED_TRACE(term);
        auto answer = client.send("GET", "/companies", Dictionary::make({ { "search_term", term } }));
        EXPECT_EQ(answer.status, 200);
        ASSERT_TRUE(answer.list());
        EXPECT_EQ(answer.list()->size(), count);
    }
    // With no search_term at all the answer is an empty list as well.
    EXPECT_EQ(client.send("GET", "/companies").list()->size(), 0u);

    // setCompanies replaces the register. A record holding only a name is still answered with all
    // eight keys, the missing ones as empty strings.
    backend.setCompanies(Array::make({ Dictionary::make({ { "companyName", "Only One Ltd" } }) }));
    auto only = client.send("GET", "/companies", Dictionary::make({ { "search_term", "one" } })).list();
    ASSERT_EQ(only->size(), 1u);
    EXPECT_EQ(only->at(0).dictionary()->size(), 8u);
    EXPECT_EQ(only->at(0).dictionary()->get("postTown"), Value(""));
}

TEST_F(BackendTest, ConfigurationIsSettable)
{
    // The root document holds the accepted app versions and an absolute upgrade URL built on this
    // back-end's own address.
    auto document = client.send("GET", "/");
    ASSERT_EQ(document.status, 200);
    EXPECT_EQ(document["redirectUrl"], Value(backend.url("/upgrade")));
    auto accepted = document["versions"].dictionary()->get("accepted").array();
    ASSERT_TRUE(accepted);
    EXPECT_TRUE(accepted->equals(*Array::make({ "1000" })));

    // setAcceptedVersions changes only the versions; the redirect URL stays as it was.
    backend.setAcceptedVersions({ "1001", "1002" });
    auto changed = client.send("GET", "/");
    EXPECT_TRUE(
        changed["versions"].dictionary()->get("accepted").array()->equals(*Array::make({ "1001", "1002" })));
    EXPECT_EQ(changed["redirectUrl"], Value(backend.url("/upgrade")));

    // setConfiguration replaces the whole document, so a configuration without redirectUrl drops
    // that key from the answer.
    backend.setConfiguration(Dictionary::make({ { "versions", Dictionary::make() } }));
    EXPECT_FALSE(client.send("GET", "/").object()->contains("redirectUrl"));
}

TEST_F(BackendTest, PhotoStorageKeepsTheBytes)
{
    httplib::Client http("127.0.0.1", backend.port());
    // The length is given explicitly so that the embedded zero bytes remain part of the 18-byte
    // body.
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\0", 18);
    auto posted = http.Post("/qz-image-uploads", png, "image/png");
    ASSERT_TRUE(posted);
    ASSERT_EQ(posted->status, 200);
    // POST lets the back-end choose the key; that key then fetches the same bytes, served with the
    // content type they were uploaded with.
    auto key = platform::foundation::parseJson(posted->body).value.dictionary()->get("key").stringValue();
    ASSERT_FALSE(key.empty());
    auto fetched = http.Get(("/qz-image-uploads/" + key).c_str());
    ASSERT_TRUE(fetched);
    EXPECT_EQ(fetched->status, 200);
    EXPECT_EQ(fetched->body, png);
    EXPECT_EQ(fetched->get_header_value("Content-Type"), "image/png");

    // PUT stores under a key the caller names and answers with that same key.
    auto put = http.Put("/qz-image-uploads/logo-7.png", "GIF89a", "image/gif");
    ASSERT_TRUE(put);
    EXPECT_EQ(platform::foundation::parseJson(put->body).value.dictionary()->get("key"), Value("logo-7.png"));
    EXPECT_EQ(http.Get("/qz-image-uploads/logo-7.png")->body, "GIF89a");

    struct Case {
        const char* name;
        httplib::Result result;
        int status;
    };
    // Each request is sent while the array is built, in order, before any status is checked. An
    // empty body and a rejected key give 400, a body one byte over kMaximumPhotoSize gives 413,
    // and an unknown key gives 404.
    Case refused[] = {
        { "empty", http.Post("/qz-image-uploads", "", "image/png"), 400 },
        { "bad key", http.Put("/qz-image-uploads/bad%21key", "x", "image/png"), 400 },
        { "too large",
            http.Post(
                "/qz-image-uploads", std::string(BackendState::kMaximumPhotoSize + 1, 'x'), "image/png"),
            413 },
        { "unknown", http.Get("/qz-image-uploads/nothing-here"), 404 },
    };
    for (auto& test : refused) {
        SCOPED_TRACE(test.name);
        ASSERT_TRUE(test.result);
        EXPECT_EQ(test.result->status, test.status);
    }
}

TEST_F(BackendTest, UpgradePageIsHtml)
{
    httplib::Client http("127.0.0.1", backend.port());
    auto page = http.Get("/upgrade");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    // rfind with position 0 tests for a prefix, so a charset suffix on the content type still
    // passes.
    EXPECT_EQ(page->get_header_value("Content-Type").rfind("text/html", 0), 0u);
    EXPECT_NE(page->body.find("<html>"), std::string::npos);
}

}
}
