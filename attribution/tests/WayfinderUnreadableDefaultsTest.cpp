// Launches whose standard defaults file is there but cannot be read: the install's identifier and counters
// are unknown then, not absent, so such a launch must not look like a new install to the service.

#include "attribution/tests/TrackerFixture.h"

#include "platform/foundation/Defaults.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/MainQueue.h"
#include "platform/ui/Application.h"
#include "testing/UnreadableFile.h"

#include <filesystem>
#include <memory>
#include <set>

namespace attribution::test {
namespace {

namespace fs = std::filesystem;
using platform::foundation::Defaults;
using platform::foundation::mainQueue;

class WayfinderUnreadableDefaultsTest : public TrackerFixture {
protected:
    /// A new process on the same device: the standard defaults are read again from their file.
    void newProcess()
    {
        settle();
        tracker.reset();
        tracker.setWayfinderDevKey(kDevKey);
        tracker.setAppleAppID(kAppID);
        platform::foundation::Files::setHomeDirectory(m_elsewhere.path());
        Defaults::standard();
        platform::foundation::Files::setHomeDirectory(m_home.path());
    }

    /// A launch as the app makes it: its launch request, an in-app event, and a move to the background.
    void launchAndLeave()
    {
        tracker.trackAppLaunch();
        mainQueue().advance(WayfinderTracker::kLaunchDelay);
        settle();
        tracker.trackEvent("invoice_sent", "1");
        mainQueue().advance(0.01);
        settle();
        platform::foundation::NotificationCenter::defaultCenter().post(
            platform::ui::Application::didEnterBackgroundNotification);
        settle();
        mainQueue().advance(60);
    }

    /// The values of field `name` of every request received, in order.
    std::vector<std::string> fields(const char* name) const
    {
        std::vector<std::string> values;
        for (const auto& request : received())
            values.push_back(request.field(name).value_or("(missing)"));
        return values;
    }

    ::testing::TemporaryDirectory m_elsewhere;
};

TEST_F(WayfinderUnreadableDefaultsTest, ALaunchThatCannotReadTheIdentifierSendsNothingAndCountsNothing)
{
    launchAndLeave();
    ASSERT_EQ(fields("counter"), (std::vector<std::string> { "1", "1" })) << "the launch, then the event";
    auto uid = fields("uid").front();
    ASSERT_EQ(service()->statistics().size(), 1u);
    fs::path file = Defaults::standard()->file();

    for (const auto& kind : ::testing::UnreadableFile::kinds()) {
        SCOPED_TRACE(kind.name);
        fs::path kept = file.string() + ".kept";
        fs::rename(file, kept);
        auto before = received().size();
        {
            ::testing::UnreadableFile unreadable(kind, file);
            ASSERT_TRUE(unreadable.made());
            newProcess();
            launchAndLeave();
            EXPECT_EQ(received().size(), before) << "neither the launch nor the event went out";
            EXPECT_EQ(service()->statistics().size(), 1u) << "nor the time in the app";
            EXPECT_TRUE(logged("Wayfinder: the install's identifier cannot be read or kept in this launch: "
                               "the launch is not sent"));
            EXPECT_TRUE(logged("Wayfinder: the install's identifier cannot be read or kept in this launch: "
                               "the event \"invoice_sent\" is not sent"));
            EXPECT_EQ(Defaults::standard()->value("WayfinderUserId"), platform::foundation::Value())
                << "no identifier made, not even in memory";
        }
        fs::rename(kept, file);
    }

    // The file reads again: the install goes on where it was.
    newProcess();
    launchAndLeave();
    auto uids = fields("uid");
    EXPECT_EQ(std::set(uids.begin(), uids.end()), std::set<std::string> { uid }) << "one install";
    EXPECT_EQ(fields("counter"), (std::vector<std::string> { "1", "1", "2", "2" }));
    EXPECT_EQ(fields("sessioncounter"), (std::vector<std::string> { "1", "1", "2", "2" }));
    EXPECT_EQ(fields("iaecounter"), (std::vector<std::string> { "0", "1", "1", "2" }));
}

}
}
