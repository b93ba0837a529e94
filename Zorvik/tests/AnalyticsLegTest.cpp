// The analytics kit as a person's quick launches drive it: the zorvik program against the local back-end,
// whose analytics route keeps every upload (multipart, inflated), read back as event-log lines.

#include "Zorvik/tests/ZorvikRun.h"

#include "kit/analytics/tests/EventLogLines.h"
#include "testing/TemporaryDirectory.h"
#include "testing/backend/Backend.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace zorvik::test {
namespace {

TEST(AnalyticsLegTest, QuickLaunchesDeliverEveryEventOnce)
{
    ::testing::Backend backend;
    ::testing::TemporaryDirectory home;
    // Five launches that show one screen and end at once, then one more that sends what they left.
    for (int launch = 0; launch < 6; ++launch) {
        auto run = runZorvik({ "--backend", backend.baseUrl(), "--home", home.path() }, "screen\n");
        ASSERT_EQ(run.status, 0) << run.output;
    }

    std::map<std::string, int> timesSent;
    std::set<std::string> launchSessions;
    for (const auto& upload : backend.analyticsUploads().uploads()) {
        for (const auto& file : upload.files) {
            std::string session;
            for (const auto& line : kit::test::parseEventLog(file.data)) {
                auto payload = line.json().dictionary();
                ASSERT_TRUE(payload) << line.key;
                if (line.key == "metadata") {
                    session = payload->get("session_id").stringValue();
                    continue;
                }
                ++timesSent[payload->get("eventId").stringValue()];
                if (line.key == "app_launched")
                    launchSessions.insert(session);
            }
        }
    }
    for (const auto& [event, times] : timesSent)
        EXPECT_EQ(times, 1) << "event " << event;
    EXPECT_EQ(launchSessions.size(), 6u) << "every launch's app_launched arrives";
}

}
}
