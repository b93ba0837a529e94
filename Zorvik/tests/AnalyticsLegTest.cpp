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

/// The local back-end and a device folder; the program runs in the repository's folder, as `scripts/run`
/// runs it, so that the demo finds its files.
class AnalyticsLegTest : public ::testing::Test {
protected:
    AnalyticsLegTest() { fs::current_path(ZORVIK_REPOSITORY_DIR); }
    ~AnalyticsLegTest() override { fs::current_path(m_before); }

    void launch(std::vector<std::string> arguments, const std::string& commands = "")
    {
        arguments.insert(arguments.begin(), { "--backend", m_backend.baseUrl(), "--home", m_home.path() });
        auto run = runZorvik(arguments, commands);
        ASSERT_EQ(run.status, 0) << run.output;
    }

    /// Every event of the `launches` launches reached the back-end once, but for the last launch's, which
    /// may still wait in the store (never both sent and stored).
    void expectEveryEventOnce(std::size_t launches);

    fs::path m_before { fs::current_path() };
    ::testing::Backend m_backend;
    ::testing::TemporaryDirectory m_home;
};

void AnalyticsLegTest::expectEveryEventOnce(std::size_t launches)
{
    std::map<std::string, std::vector<Sighting>> sent;
    for (const auto& upload : m_backend.analyticsUploads().uploads()) {
        for (const auto& file : upload.files) {
            EXPECT_TRUE(file.fileName.ends_with(".log.zip")) << file.fileName;
            EXPECT_TRUE(file.inflated) << file.fileName << " was sent without gzip";
            collect(file.data, sent);
        }
    }
    // What the last launch logged after its uploads stays in the store for the next one, as logs or packages.
    std::map<std::string, std::vector<Sighting>> stored;
    for (const auto& entry : fs::recursive_directory_iterator(m_home.path())) {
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
    ASSERT_EQ(keysByLaunch.size(), launches) << "every launch logs";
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

TEST_F(AnalyticsLegTest, QuickLaunchesDeliverEveryEventOnce)
{
    // Five launches that show one screen and end at once, then one more that sends what they left.
    constexpr std::size_t kLaunches { 6 };
    for (std::size_t index = 0; index < kLaunches; ++index)
        launch({}, "screen\n");
    expectEveryEventOnce(kLaunches);
}

TEST_F(AnalyticsLegTest, TheDemoDeliversEveryEventOnce)
{
    // The demo goes to the background and comes back twice; the next launch sends what it left.
    launch({ "examples/demo.txt" });
    launch({}, "screen\n");
    expectEveryEventOnce(2);
}

}
}
