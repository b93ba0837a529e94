// The analytics kit as a person's quick launches drive it: the zorvik program against the local back-end,
// whose analytics route keeps every upload (the multipart form's parts, inflated), read back as event-log
// lines.

#include "Zorvik/tests/ZorvikRun.h"

#include "kit/analytics/tests/EventLogLines.h"
#include "platform/foundation/Dictionary.h"
#include "testing/TemporaryDirectory.h"
#include "testing/backend/Backend.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace zorvik::test {
namespace {

namespace fs = std::filesystem;

/// One event as it was sent or is still stored: its launch (the session of the file's metadata line) and key.
struct Sighting {
    std::string session;
    std::string key;
};

/// Adds the events of the event-log `text` to `events`, by event id.
void collect(const std::string& text, std::map<std::string, std::vector<Sighting>>& events)
{
    std::string session;
    for (const auto& line : kit::test::parseEventLog(text)) {
        auto payload = line.json().dictionary();
        ASSERT_TRUE(payload) << line.key << " carries no JSON object";
        if (line.key == "metadata") {
            session = payload->get("session_id").stringValue();
            continue;
        }
        ASSERT_FALSE(session.empty()) << line.key << " before the file's metadata line";
        auto id = payload->get("eventId").stringValue();
        ASSERT_FALSE(id.empty()) << line.key << " without an event id";
        events[id].push_back({ session, line.key });
    }
}

TEST(AnalyticsLegTest, QuickLaunchesDeliverEveryEventOnce)
{
    ::testing::Backend backend;
    ::testing::TemporaryDirectory home;
    // Five launches that show one screen and end at once, then one more that sends what they left.
    constexpr int kLaunches { 6 };
    for (int launch = 0; launch < kLaunches; ++launch) {
        auto run = runZorvik({ "--backend", backend.baseUrl(), "--home", home.path() }, "screen\n");
        ASSERT_EQ(run.status, 0) << "launch " << launch << ": " << run.output;
    }

    std::map<std::string, std::vector<Sighting>> sent;
    for (const auto& upload : backend.analyticsUploads().uploads()) {
        for (const auto& file : upload.files) {
            EXPECT_TRUE(file.fileName.ends_with(".log.zip")) << file.fileName;
            EXPECT_TRUE(file.inflated) << file.fileName << " was sent without gzip";
            collect(file.data, sent);
        }
    }
    // What the last launch logged after its uploads stays in the store for the next one, as logs or packages.
    std::map<std::string, std::vector<Sighting>> stored;
    for (const auto& entry : fs::recursive_directory_iterator(home.path())) {
        const auto& path = entry.path();
        if (!entry.is_regular_file() || path.string().find("/analytics/v1/") == std::string::npos)
            continue;
        if (path.extension() == ".log")
            collect(kit::test::readFile(path), stored);
        else if (path.extension() == ".zip")
            collect(::testing::CrashReportStore::gunzip(kit::test::readFile(path)).value_or(""), stored);
    }

    std::map<std::string, std::set<std::string>> keysByLaunch;
    for (const auto& [id, sightings] : sent) {
        EXPECT_EQ(sightings.size(), 1u) << sightings.front().key << " " << id << " sent more than once";
        EXPECT_FALSE(stored.contains(id)) << sightings.front().key << " " << id << " sent, and stored still";
        keysByLaunch[sightings.front().session].insert(sightings.front().key);
    }
    for (const auto& [id, sightings] : stored) {
        EXPECT_EQ(sightings.size(), 1u) << sightings.front().key << " " << id << " stored twice";
        keysByLaunch[sightings.front().session].insert(sightings.front().key);
    }
    ASSERT_EQ(keysByLaunch.size(), std::size_t(kLaunches)) << "every launch logs";
    std::size_t installed = 0;
    for (const auto& [session, keys] : keysByLaunch) {
        for (const char* key : { "app_launched", "app_became_active", "app_terminated" })
            EXPECT_TRUE(keys.contains(key)) << "launch " << session << " without " << key;
        installed += keys.count("app_installed");
    }
    EXPECT_EQ(installed, 1u) << "the first launch installs";

    // Every launch but the last has had its events sent: what is stored is the last launch's alone.
    std::set<std::string> storedLaunches;
    for (const auto& [id, sightings] : stored)
        storedLaunches.insert(sightings.front().session);
    EXPECT_LE(storedLaunches.size(), 1u) << "events of earlier launches were never sent";
}

}
}
