/*
 * Checks how EMBEventLogSessionRepository lays out the analytics store on disk: v1, then a state,
 * then timestamp_session, then timestamp_fragment, then priority.log, with .prep sibling
 * directories for packages still being prepared. The static helpers build and parse these names
 * and paths. The instance methods create the directories they return, list log files in a fixed
 * order, move prepared packages into place and delete what no longer holds logs. The fixture's
 * fragment helper creates each fragment directory through the repository, so tests start from real
 * directories.
 */
#include "kit/analytics/EMBEventLogSessionRepository.h"

#include "kit/analytics/EMBFileSystemError.h"

#include "platform/foundation/Files.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fstream>

namespace kit {
namespace {

namespace fs = std::filesystem;
using Repository = EMBEventLogSessionRepository;
using platform::foundation::Error;

constexpr const char* kActive { Repository::kActiveStateName };
constexpr const char* kPackaged { Repository::kPackagedStateName };

class EMBEventLogSessionRepositoryTest : public ::testing::Test {
protected:
    // The fragment directory <fragmentTimestamp>_<fragment> of session 100_s in `state`, made.
    fs::path fragment(const char* state, std::uint64_t fragmentTimestamp, const char* fragment = "f",
        std::uint64_t sessionTimestamp = 100, const char* session = "s")
    {
        auto directory = repository.sessionFragmentDirectoryURLForStateName(
            state, session, sessionTimestamp, fragment, fragmentTimestamp);
        // A failed lookup records a test failure and yields an empty path.
        EXPECT_TRUE(directory);
        return directory.value_or(fs::path());
    }

    static void write(const fs::path& file, const std::string& content = "line\n")
    {
        // Binary mode writes the content byte for byte, and the temporary stream closes the file
        // at the end of the statement.
        std::ofstream(file, std::ios::binary) << content;
    }

    // The repository adds the v1 level below the root it is given.
    fs::path states() const { return root.path() / "analytics" / "v1"; }

    ::testing::TemporaryDirectory root;
    // Declared after root, so root is constructed first and the store lies inside the temporary
    // directory.
    Repository repository { root.path() / "analytics" };
};

TEST_F(EMBEventLogSessionRepositoryTest, NamesSessionsFragmentsAndLogFiles)
{
    EXPECT_EQ(Repository::activeEventLogFileNameForPriority(0), "0.log");
    EXPECT_EQ(Repository::activeEventLogFileNameForPriority(2), "2.log");
    // Priorities run from 0 to 2; 3 has no file name.
    EXPECT_EQ(Repository::activeEventLogFileNameForPriority(3), std::nullopt);
    EXPECT_EQ(Repository::sessionDirectoryNameWithIdentifier("abc", 1421236800000), "1421236800000_abc");
    EXPECT_EQ(Repository::sessionFragmentDirectoryNameWithIdentifier("F-1", 7), "7_F-1");

    struct Case {
        const char* name;
        int priority;
    };
    // Any single extension after .log is accepted, so 2.log.zip is priority 2. A second extension,
    // a priority above 2, a missing digit, an empty name or a leading character all give -1.
    const Case cases[] = { { "0.log", 0 }, { "1.log", 1 }, { "2.log.zip", 2 }, { "1.log.anything", 1 },
        { "3.log", -1 }, { "0.log.zip.zip", -1 }, { "log", -1 }, { "", -1 }, { "x0.log", -1 } };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(Repository::priorityForEventLogFileWithName(test.name), test.priority);
    }

    fs::path fragmentDirectory = "/r/v1/ACTIVE/1_s/2_f";
    EXPECT_EQ(Repository::prepDirectoryForDirectoryURL(fragmentDirectory), "/r/v1/ACTIVE/1_s/2_f.prep");
    // A trailing separator is dropped before .prep is added, so both spellings give the same
    // sibling.
    EXPECT_EQ(Repository::prepDirectoryForDirectoryURL("/r/v1/ACTIVE/1_s/2_f/"), "/r/v1/ACTIVE/1_s/2_f.prep");
    EXPECT_TRUE(Repository::isPrepDirectoryURL("/r/2_f.prep"));
    EXPECT_FALSE(Repository::isPrepDirectoryURL(fragmentDirectory));
    // These helpers work on paths under /r that need not exist, each climbing one level.
    EXPECT_EQ(
        Repository::sessionDirectoryURLForSessionFragmentDirectoryURL(fragmentDirectory), "/r/v1/ACTIVE/1_s");
    EXPECT_EQ(Repository::stateDirectoryURLForSessionDirectoryURL("/r/v1/ACTIVE/1_s/"), "/r/v1/ACTIVE");
    EXPECT_EQ(
        Repository::sessionFragmentDirectoryURLForLogFileURL(fragmentDirectory / "0.log"), fragmentDirectory);
}

TEST_F(EMBEventLogSessionRepositoryTest, MakesTheDirectoriesItNamesButNotTheLogFiles)
{
    // The arguments are state, session, session timestamp, fragment, fragment timestamp and
    // priority.
    auto file = repository.eventLogFileURLForStateName(kActive, "s", 100, "f", 200, 1);
    ASSERT_TRUE(file);
    EXPECT_EQ(*file, states() / "ACTIVE" / "100_s" / "200_f" / "1.log");
    EXPECT_TRUE(fs::is_directory(file->parent_path()));
    EXPECT_FALSE(fs::exists(*file));

    // A file standing where the directory belongs gives way when the store is inside the device's home folder,
    // as the kit's is.
    platform::foundation::Files::setHomeDirectory(root.path());
    write(states() / "PACKAGED");
    auto state = repository.stateDirectoryURLForStateName(kPackaged);
    // Home is restored at once, so later lookups here and in other tests see the default again.
    platform::foundation::Files::setHomeDirectory({});
    ASSERT_TRUE(state);
    EXPECT_TRUE(fs::is_directory(*state));

    std::optional<Error> error;
    // Priority 3 has no file name, so the lookup fails and sets the error.
    EXPECT_FALSE(repository.eventLogFileURLForStateName(kActive, "s", 100, "f", 200, 3, &error));
    EXPECT_TRUE(error);
}

TEST_F(EMBEventLogSessionRepositoryTest, FailsWithTheFileSystemsErrorWhenItCannotCreate)
{
    // A plain file stands where a parent directory of the store must go. Home is not set here, so
    // unlike above the file is not replaced, and creation fails with ENOTDIR.
    write(root.path() / "blocked");
    Repository blocked(root.path() / "blocked" / "analytics");
    std::optional<Error> error;
    EXPECT_FALSE(blocked.stateDirectoryURLForStateName(kActive, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), kEMBFileSystemErrorDomain);
    EXPECT_EQ(error->code(), ENOTDIR);

    error.reset();
    // Listing needs the state directories, so it fails the same way.
    EXPECT_FALSE(blocked.logFileURLsForAllStates(&error));
    EXPECT_TRUE(error);
}

TEST_F(EMBEventLogSessionRepositoryTest, ListsLogFilesOfActiveThenPackagedFragmentsOldestFirst)
{
    // The fragment names b and a run against their timestamps, which shows that order follows the
    // timestamp prefix, not the name.
    auto older = fragment(kActive, 200, "b");
    auto newer = fragment(kActive, 300, "a");
    // This packaged session has the older timestamp, 90, yet it lists after the active one,
    // because ACTIVE comes first.
    auto packaged = fragment(kPackaged, 150, "c", 90, "t");
    write(newer / "0.log");
    // 2.log is written before 1.log to show that files are sorted, not taken in creation order.
    write(older / "2.log");
    write(older / "1.log");
    // notes.txt, the hidden .0.log and the nested directory below are not log files and must not
    // be listed.
    write(older / "notes.txt");
    write(older / ".0.log");
    write(packaged / "1.log.zip");
    fs::create_directory(older / "nested");

    auto sessions = repository.sessionDirectoryURLsForStateName(kActive);
    ASSERT_TRUE(sessions);
    EXPECT_EQ(*sessions, Repository::Paths { states() / "ACTIVE" / "100_s" });
    EXPECT_EQ(repository.sessionFragmentDirectoryURLsForSessionDirectory(sessions->front()),
        (Repository::Paths { older, newer }));
    auto files = repository.logFileURLsForAllStates();
    ASSERT_TRUE(files);
    EXPECT_EQ(*files,
        (Repository::Paths { older / "1.log", older / "2.log", newer / "0.log", packaged / "1.log.zip" }));
}

TEST_F(EMBEventLogSessionRepositoryTest, PreparesPackagedFragmentsUnderTheirFinalNameAndPurgesLeftovers)
{
    auto active = fragment(kActive, 200);
    // The prep directory repeats the active fragment's session and fragment names under PACKAGED,
    // with .prep added.
    auto prep = repository.prepSessionFragmentDirectoryURLForStateName(kPackaged, active);
    ASSERT_TRUE(prep);
    EXPECT_EQ(*prep, states() / "PACKAGED" / "100_s" / "200_f.prep");
    EXPECT_TRUE(fs::is_directory(*prep));
    write(*prep / "0.log.zip", "new");

    // An older package of the same name is replaced.
    auto older = fragment(kPackaged, 200);
    write(older / "0.log.zip", "old");
    // Removing .prep renames the directory onto its final name and replaces the older package
    // there, whose 0.log.zip held old.
    auto finished = repository.removePrepStatusFromSessionFragmentDirectoryURL(*prep);
    ASSERT_TRUE(finished);
    EXPECT_EQ(*finished, older);
    std::ifstream kept(older / "0.log.zip");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "new");
    EXPECT_FALSE(fs::exists(*prep));

    std::optional<Error> error;
    // A directory without .prep has no prep status to remove, so the call fails.
    EXPECT_FALSE(repository.removePrepStatusFromSessionFragmentDirectoryURL(older, &error));
    EXPECT_TRUE(error);
    // The bare relative path s/f is refused with an error.
    EXPECT_FALSE(repository.prepSessionFragmentDirectoryURLForStateName(kPackaged, "s/f", &error));

    auto leftover = repository.prepSessionFragmentDirectoryURLForStateName(kPackaged, fragment(kActive, 300));
    ASSERT_TRUE(leftover);
    // Purging removes only the .prep directories; the finished package stays.
    EXPECT_TRUE(repository.purgePrepSessionFragmentDirectoriesForStateName(kPackaged));
    EXPECT_FALSE(fs::exists(*leftover));
    EXPECT_TRUE(fs::exists(older));
}

TEST_F(EMBEventLogSessionRepositoryTest, RemovingTheLastFragmentRemovesItsSessionAndState)
{
    auto first = fragment(kActive, 200);
    auto second = fragment(kActive, 300);
    write(first / "0.log");
    write(first / "1.log");
    write(second / "0.log");

    // Removing a log file removes its fragment directory only once that directory is empty.
    EXPECT_TRUE(repository.removeLogFile(first / "0.log"));
    EXPECT_TRUE(fs::exists(first)) << "it still holds 1.log";
    EXPECT_TRUE(repository.removeLogFile(first / "1.log"));
    EXPECT_FALSE(fs::exists(first));
    // The session stays while the second fragment is still in it.
    EXPECT_TRUE(fs::exists(second.parent_path()));

    // The last fragment takes its session and the ACTIVE state directory with it, but not v1.
    EXPECT_TRUE(repository.removeSessionFragmentDirectory(second));
    EXPECT_FALSE(fs::exists(states() / "ACTIVE"));
    EXPECT_TRUE(fs::exists(states()));
    EXPECT_TRUE(repository.removeLogFile(second / "0.log")) << "nothing there is no failure";

    // Listing sessions makes the state directory again and finds none.
    auto again = repository.sessionDirectoryURLsForStateName(kActive);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->empty());
    EXPECT_TRUE(fs::is_directory(states() / "ACTIVE"));
}

TEST_F(EMBEventLogSessionRepositoryTest, CleanUpKeepsLogsAndTheOpenFragmentAndDeletesTheRest)
{
    // Session 100_s holds open (500), emptied (200) and logs (300). Session 90_t holds packaged,
    // and session 95_u holds only the empty nothing-kept.
    auto open = fragment(kActive, 500, "open");
    auto emptied = fragment(kActive, 200, "emptied");
    auto withLogs = fragment(kActive, 300, "logs");
    auto packaged = fragment(kPackaged, 400, "packaged", 90, "t");
    auto emptySession = states() / "ACTIVE" / "50_empty";
    fs::create_directories(emptySession);
    write(withLogs / "0.log");
    write(withLogs / "stray.json");
    // A directory named like a log file is not a log file and is removed.
    fs::create_directory(withLogs / "2.log");
    write(emptied / "notes.txt");
    write(packaged / "0.log.zip");
    // Files where fragment or session directories belong, and the unknown README and v0 entries
    // directly in v1, are all removed.
    write(states() / "ACTIVE" / "100_s" / "file-as-fragment");
    write(states() / "ACTIVE" / "file-as-session");
    write(states() / "README");
    fs::create_directory(states() / "v0");
    fs::create_directories(fragment(kPackaged, 600, "nothing-kept", 95, "u"));

    std::optional<Error> error;
    // Appending an empty name adds a trailing separator, and the open fragment is still recognised
    // with it.
    ASSERT_TRUE(repository.cleanUpEventLogRepositoryIgnorningSessionFragmentDirectoryURL(open / "", &error))
        << (error ? error->localizedDescription() : "");

    EXPECT_TRUE(fs::is_directory(open)) << "the open fragment stays, empty as it is";
    EXPECT_FALSE(fs::exists(emptied));
    EXPECT_TRUE(fs::exists(withLogs / "0.log"));
    EXPECT_FALSE(fs::exists(withLogs / "stray.json"));
    EXPECT_FALSE(fs::exists(withLogs / "2.log"));
    EXPECT_TRUE(fs::exists(packaged / "0.log.zip"));
    EXPECT_FALSE(fs::exists(emptySession));
    EXPECT_FALSE(fs::exists(states() / "ACTIVE" / "100_s" / "file-as-fragment"));
    EXPECT_FALSE(fs::exists(states() / "ACTIVE" / "file-as-session"));
    EXPECT_FALSE(fs::exists(states() / "README"));
    EXPECT_FALSE(fs::exists(states() / "v0"));
    // 95_u lost its only fragment, which held nothing, so the session goes as well.
    EXPECT_FALSE(fs::exists(states() / "PACKAGED" / "95_u"));

    // Without an open fragment to spare, an empty fragment goes, and its session and state with it.
    fs::remove(withLogs / "0.log");
    fs::remove_all(states() / "PACKAGED");
    // With nullopt no fragment is spared, so open goes too, ACTIVE empties and is removed, and v1
    // stays.
    ASSERT_TRUE(repository.cleanUpEventLogRepositoryIgnorningSessionFragmentDirectoryURL(std::nullopt));
    EXPECT_FALSE(fs::exists(states() / "ACTIVE"));
    EXPECT_TRUE(fs::is_directory(states()));
}

}
}
