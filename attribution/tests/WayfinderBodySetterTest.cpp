// Attribution sets the bodies of its requests through the process's body setter, as the session manager does,
// so that a library that keeps every body it is given (the API library does) sees attribution's too.

#include "attribution/tests/TrackerFixture.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/http/UrlRequest.h"
#include "platform/ui/Application.h"

#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace attribution::test {
namespace {

using platform::foundation::mainQueue;
using platform::http::UrlRequest;

// The setter is a plain function: what it saw is kept here, for the test that installed it.
std::mutex bodySetterMutex;
std::vector<std::pair<std::string, std::string>> bodiesSetByURL;

void recordBody(UrlRequest& request, const std::optional<std::string>& body)
{
    request.body = body.value_or(std::string());
    std::lock_guard lock(bodySetterMutex);
    bodiesSetByURL.emplace_back(request.url, request.body);
}

class WayfinderBodySetterTest : public TrackerFixture {
protected:
    void SetUp() override
    {
        TrackerFixture::SetUp();
        ASSERT_TRUE(platform::foundation::Files::writeText(m_bundle.path() / "receipt",
            R"({"bundle_id":"com.zorvik.Zorvik","in_app":[{"product_id":"pro","transaction_id":"t-1"}]})"));
        {
            std::lock_guard lock(bodySetterMutex);
            bodiesSetByURL.clear();
        }
        UrlRequest::setBodySetter(&recordBody);
    }

    void TearDown() override
    {
        UrlRequest::removeBodySetter(&recordBody);
        TrackerFixture::TearDown();
    }

    /// The bodies set on requests to a URL containing `path`, in the order they were set.
    static std::vector<std::string> bodiesFor(const std::string& path)
    {
        std::lock_guard lock(bodySetterMutex);
        std::vector<std::string> bodies;
        for (const auto& [url, body] : bodiesSetByURL) {
            if (url.find(path) != std::string::npos)
                bodies.push_back(body);
        }
        return bodies;
    }
};

TEST_F(WayfinderBodySetterTest, EveryRequestBodyGoesThroughTheBodySetter)
{
    tracker.trackAppLaunch();
    mainQueue().advance(WayfinderTracker::kLaunchDelay);
    settle();
    tracker.validateAndTrackInAppPurchase(
        "pro", "4.99", "GBP", "t-1", {}, [](const platform::foundation::DictionaryRef&) {},
        [](const std::optional<platform::foundation::Error>&, const platform::foundation::Value&) {});
    settle();
    settle();
    platform::foundation::NotificationCenter::defaultCenter().post(
        platform::ui::Application::didEnterBackgroundNotification, nullptr);
    settle();

    // The launch, then the purchase event: scrambled event bodies.
    auto events = bodiesFor("/api/v3/iosevent");
    ASSERT_EQ(events.size(), 2u);
    ASSERT_EQ(received().size(), 2u);
    for (const auto& body : events)
        EXPECT_TRUE(body.starts_with("data=")) << body;
    auto validations = bodiesFor("/validate-ios-receipt");
    ASSERT_EQ(validations.size(), 1u);
    EXPECT_TRUE(validations.front().starts_with(R"({"receipt-data":)")) << validations.front();
    auto statistics = bodiesFor("/stats");
    ASSERT_EQ(statistics.size(), 1u);
    EXPECT_TRUE(statistics.front().starts_with("app_id=" + std::string(kAppID) + "&devkey=" + kDevKey))
        << statistics.front();
    EXPECT_EQ(service()->statistics().size(), 1u);
}

}
}
