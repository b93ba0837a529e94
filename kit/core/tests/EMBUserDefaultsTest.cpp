/*
 * Tests the file-backed EMBUserDefaults store inside a temporary home set through
 * Files::setHomeDirectory, with log lines captured into a vector under a mutex. They cover where
 * the plist lives, that changes wait for synchronize, typed reads and copies, and recovery from a
 * directory or a damaged file in the file's place. They also check that a file which exists but
 * cannot be read is never overwritten, and how keys move over from the standard Defaults. A killed
 * helper process checks that a save is atomic, and several threads check setObject racing
 * synchronize. Python's plistlib serves as an outside reader of the written file.
 */
#include "kit/core/EMBUserDefaults.h"

#include "platform/foundation/Defaults.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"

#include "testing/ChildProcess.h"
#include "testing/TemporaryDirectory.h"
#include "testing/UnreadableFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using kit::EMBUserDefaults;
using platform::foundation::Bytes;
using platform::foundation::Date;
using platform::foundation::Defaults;
using platform::foundation::Dictionary;
using platform::foundation::Files;
using platform::foundation::Log;
using platform::foundation::PropertyList;
using platform::foundation::Value;

namespace fs = std::filesystem;

namespace {

// A fresh app home folder, with the log captured.
class EMBUserDefaultsTest : public ::testing::Test {
protected:
    // Points Files at the temporary home before each test, so that standardUserDefaults and
    // folder() both resolve inside it. The capture lambda takes m_logMutex because it runs on
    // whichever thread writes the log line.
    void SetUp() override
    {
        Files::setHomeDirectory(m_home.path());
        Log::setCapture([this](const std::string& line) {
            std::lock_guard lock(m_logMutex);
            m_log.push_back(line);
        });
    }
    // Clears the capture before m_log is destroyed with the fixture, so a late line cannot reach a
    // dead vector, then resets the home for the next test.
    void TearDown() override
    {
        Log::setCapture(nullptr);
        Files::setHomeDirectory({});
    }

    // The store's folder under the temporary home; tests pass it to EMBUserDefaults directly, and
    // standardUserDefaults is expected to resolve to the same place.
    fs::path folder() const { return m_home.path() / "Library" / "Application Support" / "com.ember"; }
    fs::path file() const { return folder() / "EMBUserDefaults.plist"; }

    // The file as Python's plistlib reads it, as JSON.
    std::string readByPython() const
    {
        // Passes the file path as sys.argv[1]; sort_keys makes the JSON key order independent of
        // the writer, and default=str turns plist dates into strings.
        testing::ChildProcess python({ "/usr/bin/python3", "-c",
            "import json, plistlib, sys\n"
            "print(json.dumps(plistlib.load(open(sys.argv[1], 'rb')), sort_keys=True, default=str))",
            file().string() });
        // Reads all output first, then requires exit status 0; each step waits up to ten seconds.
        std::string output = python.readAll(std::chrono::seconds(10));
        EXPECT_EQ(python.wait(std::chrono::seconds(10)), 0);
        return output;
    }

    // Returns a copy taken under the lock, so callers can index it while capture goes on.
    std::vector<std::string> log()
    {
        std::lock_guard lock(m_logMutex);
        return m_log;
    }

    // m_log holds captured lines in the order they were logged; read it through log() whenever
    // another thread may be logging.
    testing::TemporaryDirectory m_home;
    std::mutex m_logMutex;
    std::vector<std::string> m_log;
};

}

TEST_F(EMBUserDefaultsTest, AFreshInstallationStartsEmptyAndWritesOnSynchronize)
{
    auto store = EMBUserDefaults::standardUserDefaults();
    EXPECT_EQ(store->fileURL(), file());
    EXPECT_TRUE(store->dictionaryRepresentation()->empty());
    // Obtaining the store creates nothing on disk, not even the folder.
    EXPECT_FALSE(fs::exists(folder()));

    store->setString(EMBUserDefaults::kInstallationIdentifierKey, "8A3F0B1C-0000-4000-8000-000000000001");
    store->setBool("com.ember.insights.enableviewcontrollertracking", true);
    store->setObject("com.ember.insights.lastsessiontimestamp", Date { 1700000000 });
    store->setObject("count", 3);
    EXPECT_FALSE(fs::exists(file())) << "changes stay in memory until synchronize";
    // synchronize creates both the folder and the file; Python then sees every typed value, with
    // the date rendered as a string.
    ASSERT_TRUE(store->synchronize());
    EXPECT_EQ(readByPython(),
        "{\"com.ember.insights.enableviewcontrollertracking\": true, "
        "\"com.ember.insights.lastsessiontimestamp\": \"2023-11-14 22:13:20\", "
        "\"com.ember.iuuid\": \"8A3F0B1C-0000-4000-8000-000000000001\", \"count\": 3}\n");

    // A second instance on the same folder reads the file back into an equal dictionary.
    EMBUserDefaults reopened(folder());
    EXPECT_TRUE(reopened.dictionaryRepresentation()->equals(*store->dictionaryRepresentation()));
}

TEST_F(EMBUserDefaultsTest, TypedReadsAndRemoval)
{
    EMBUserDefaults store(folder());
    store.setObject("text", "YES");
    store.setObject("number", 1);
    store.setObject("flag", true);
    store.setObject("zero", 0.0);
    EXPECT_FALSE(store.boolForKey("text")) << "a string is not read as a boolean";
    // boolForKey converts numbers, so 1 gives true and 0.0 gives false; an absent key gives false.
    EXPECT_TRUE(store.boolForKey("number"));
    EXPECT_TRUE(store.boolForKey("flag"));
    EXPECT_FALSE(store.boolForKey("zero"));
    EXPECT_FALSE(store.boolForKey("absent"));
    EXPECT_EQ(store.stringForKey("text"), "YES");
    // stringForKey does not convert, so a number yields nullopt.
    EXPECT_EQ(store.stringForKey("number"), std::nullopt);

    // Setting null removes the key: text reads as null, and once number is removed too, only flag
    // and zero remain, hence size 2.
    store.setObject("text", nullptr);
    EXPECT_TRUE(store.objectForKey("text").isNull());
    store.removeObjectForKey("number");
    EXPECT_EQ(store.dictionaryRepresentation()->size(), 2u);
    store.removeAllObjects();
    EXPECT_TRUE(store.dictionaryRepresentation()->empty());
}

TEST_F(EMBUserDefaultsTest, ValuesAreCopiedInAndOut)
{
    EMBUserDefaults store(folder());
    auto nested = Dictionary::make({ { "a", 1 } });
    // setObject stores a copy, so changing nested to 2 afterwards does not reach the store.
    store.setObject("nested", nested);
    nested->set("a", 2);
    EXPECT_EQ(store.objectForKey("nested").dictionary()->get("a"), Value(1));
    // objectForKey and dictionaryRepresentation also hand out copies, so writing into them leaves
    // the stored 1 untouched.
    store.objectForKey("nested").dictionary()->set("a", 3);
    store.dictionaryRepresentation()->set("nested", "changed");
    EXPECT_EQ(store.objectForKey("nested").dictionary()->get("a"), Value(1));
}

TEST_F(EMBUserDefaultsTest, ADirectoryWhereTheFileShouldBeIsRemoved)
{
    // A non-empty directory sits where the plist belongs.
    fs::create_directories(file() / "inside");
    // The constructor removes the directory, logs one line and starts empty; synchronize can then
    // create a regular file there.
    EMBUserDefaults store(folder());
    EXPECT_TRUE(store.dictionaryRepresentation()->empty());
    EXPECT_FALSE(fs::exists(file()));
    EXPECT_EQ(log().at(0),
        "[Cairn:UserDefaults] found directory where file expected. Removing conflicting directory");
    store.setObject("key", "value");
    EXPECT_TRUE(store.synchronize());
    EXPECT_TRUE(fs::is_regular_file(file()));
}

TEST_F(EMBUserDefaultsTest, ADamagedFileIsMovedAsideNotOverwritten)
{
    fs::create_directories(folder());
    // A plist cut off inside a string, which cannot be read as a whole property list.
    const std::string damaged = "<plist><dict><key>com.ember.iuuid</key><string>ABC";
    ASSERT_TRUE(Files::writeText(file(), damaged));
    EMBUserDefaults store(folder());
    EXPECT_TRUE(store.dictionaryRepresentation()->empty());
    ASSERT_EQ(log().size(), 1u);
    EXPECT_TRUE(
        log()[0].starts_with("[Cairn:UserDefaults] failed to read existing UserDefaults file; moved it to "))
        << log()[0];
    // Takes the path after " moved it to ", whose 13 characters are skipped, from the logged line.
    fs::path aside = log()[0].substr(log()[0].find(" moved it to ") + 13);
    // The moved copy stays in the same folder with its bytes unchanged.
    EXPECT_EQ(aside.parent_path(), folder());
    EXPECT_EQ(Files::readText(aside), damaged);

    store.setObject("key", "value");
    ASSERT_TRUE(store.synchronize());
    EXPECT_EQ(Files::readText(aside), damaged) << "the damaged copy outlives the next synchronize";
}

TEST_F(EMBUserDefaultsTest, DamagedFilesFoundInTheSameMillisecondAreEachKeptAside)
{
    fs::create_directories(folder());
    // Each copy's content differs, so a copy overwritten by a later one would show up.
    auto damaged = [](int copy) { return "<plist><dict><key>copy</key><string>" + std::to_string(copy); };
    const int copies = 5;
    // Five passes in quick succession, each writing a damaged file and opening a store on it; each
    // pass must move its file to a path no other pass used.
    for (int copy = 0; copy < copies; ++copy) {
        // Written without waiting for the disk, so that the copies come within a millisecond.
        std::ofstream(file()) << damaged(copy);
        EMBUserDefaults store(folder());
        EXPECT_TRUE(store.dictionaryRepresentation()->empty());
    }
    auto lines = log();
    ASSERT_EQ(lines.size(), std::size_t(copies));
    for (int copy = 0; copy < copies; ++copy) {
        SCOPED_TRACE(lines[copy]);
        auto at = lines[copy].find(" moved it to ");
        ASSERT_NE(at, std::string::npos);
        // Every logged path still holds the bytes of its own pass.
        EXPECT_EQ(Files::readText(lines[copy].substr(at + 13)), damaged(copy)) << "no copy replaces another";
    }
}

TEST_F(EMBUserDefaultsTest, AFileThatCannotBeReadIsLeftInPlaceAndNotWrittenOver)
{
    fs::create_directories(folder());
    // Every kind of unreadable file that UnreadableFile can make; m_log is cleared for each kind,
    // so the check sees only that kind's line.
    for (const auto& kind : testing::UnreadableFile::kinds()) {
        SCOPED_TRACE(kind.name);
        m_log.clear();
        testing::UnreadableFile unreadable(kind, file());
        ASSERT_TRUE(unreadable.made());
        // The store still takes values in memory, but synchronize returns false rather than
        // replace a file whose contents it could not see.
        EMBUserDefaults store(folder());
        store.setString(EMBUserDefaults::kInstallationIdentifierKey, "NEW-INSTALL-ID");
        EXPECT_FALSE(store.synchronize());
        EXPECT_EQ(store.stringForKey(EMBUserDefaults::kInstallationIdentifierKey), "NEW-INSTALL-ID");
        EXPECT_EQ(log(),
            (std::vector<std::string> { "[Cairn:UserDefaults] failed to read existing UserDefaults file: "
                + kind.reason + "; it is left in place and the values of this run are not saved" }));
        // The folder holds only the unreadable file: unlike a damaged file, it is neither moved
        // aside nor joined by a new one.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 1)
            << "nothing moved aside or written beside it";
    }
}

// What a launch finds: the store's file read, missing (a first install), or there but out of reach of the
// lookup, where what it holds is unknown and must be neither replaced nor written over.
TEST_F(EMBUserDefaultsTest, OnlyAFileThatIsNotThereMakesAnEmptyStore)
{
    // The identifier a readable store holds before the launch under test.
    const std::string kept = "KEPT-INSTALL-ID";
    // Writes kept through a first store and synchronizes, leaving a readable file for a case to
    // start from.
    auto writeKept = [&] {
        fs::create_directories(folder());
        EMBUserDefaults store(folder());
        store.setString(EMBUserDefaults::kInstallationIdentifierKey, kept);
        ASSERT_TRUE(store.synchronize());
    };
    struct Case {
        std::string name;
        // Prepares the home folder; what it returns lives through the launch.
        std::function<std::shared_ptr<void>()> prepare;
        // The identifier the launch finds ("" for none) and the reason it gives when it cannot tell.
        std::string found;
        std::optional<std::string> reason;
    };
    std::vector<Case> cases {
        { "a readable store",
            [&] {
                writeKept();
                return nullptr;
            },
            kept, std::nullopt },
        { "a first install: no file",
            [&] {
                fs::create_directories(folder());
                return nullptr;
            },
            "", std::nullopt },
        { "a first install: no folder", [] { return nullptr; }, "", std::nullopt },
        { "a file where the folder belongs",
            [&] {
                // A stray file in the folder's place counts as no store at all: nothing is found,
                // and synchronize is still expected to succeed and leave NEW-INSTALL-ID.
                fs::create_directories(folder().parent_path());
                std::ofstream(folder()) << "stray";
                return nullptr;
            },
            "", std::nullopt },
    };
    // Each way UnreachableFolder can hide a store that kept was written to adds a case that
    // expects the kind's reason and no identifier.
    for (const auto& kind : testing::UnreachableFolder::kinds()) {
        cases.push_back({ kind.name,
            [&, kind]() -> std::shared_ptr<void> {
                writeKept();
                // Returned as the case's scope, so the folder stays unreachable until after this
                // launch's synchronize.
                auto unreachable = std::make_shared<testing::UnreachableFolder>(kind, folder());
                EXPECT_TRUE(unreachable->made());
                return unreachable;
            },
            "", kind.reason });
    }
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Each row starts from a home without Library, so no case sees files left by another.
        fs::remove_all(m_home.path() / "Library");
        m_log.clear();
        {
            auto scope = row.prepare();
            EMBUserDefaults store(folder());
            EXPECT_EQ(
                store.stringForKey(EMBUserDefaults::kInstallationIdentifierKey).value_or(""), row.found);
            EXPECT_EQ(store.unreadableReason(), row.reason);
            if (row.reason) {
                EXPECT_EQ(log(),
                    (std::vector<std::string> { "[Cairn:UserDefaults] failed to read existing UserDefaults "
                                                "file: "
                        + *row.reason + "; it is left in place and the values of this run are not saved" }));
            }
            store.setString(EMBUserDefaults::kInstallationIdentifierKey, "NEW-INSTALL-ID");
            // synchronize succeeds exactly when the file was either read or absent; a hidden file
            // is left as it was.
            EXPECT_EQ(store.synchronize(), !row.reason);
        }
        // The next launch that reads the file finds what it held, or what the first launch made.
        EXPECT_EQ(EMBUserDefaults(folder()).stringForKey(EMBUserDefaults::kInstallationIdentifierKey),
            row.reason ? kept : std::string("NEW-INSTALL-ID"));
    }
}

// A value taken over into a store whose file cannot be read (so is never written) would live only as long
// as the process: it stays in the standard defaults.
TEST_F(EMBUserDefaultsTest, AKeyStaysInTheStandardDefaultsUntilThisStoreCanKeepIt)
{
    fs::create_directories(folder());
    for (const auto& kind : testing::UnreadableFile::kinds()) {
        SCOPED_TRACE(kind.name);
        // Each kind seeds the standard defaults again, so each pass starts with both keys there.
        Defaults::standard()->setValue(EMBUserDefaults::kInstallationIdentifierKey, "OLD-INSTALL-ID");
        Defaults::standard()->setValue("other", "kept too");
        testing::UnreadableFile unreadable(kind, file());
        ASSERT_TRUE(unreadable.made());
        EMBUserDefaults store(folder());
        EXPECT_EQ(store.unreadableReason(), kind.reason);
        // The old value is still returned and other is copied into memory, yet the standard
        // defaults keep both keys, because this store cannot save them.
        EXPECT_EQ(
            store.objectForKeyByMigratingFromNSUserDefaults(EMBUserDefaults::kInstallationIdentifierKey),
            Value("OLD-INSTALL-ID"));
        store.migrateFromNSUserDefaults({ "other" });
        EXPECT_EQ(store.stringForKey("other"), "kept too");
        EXPECT_EQ(Defaults::standard()->value(EMBUserDefaults::kInstallationIdentifierKey),
            Value("OLD-INSTALL-ID"));
        EXPECT_EQ(Defaults::standard()->value("other"), Value("kept too"));
    }
}

TEST_F(EMBUserDefaultsTest, AKeyOfTheStandardDefaultsMovesOverOnce)
{
    Defaults::standard()->setValue(EMBUserDefaults::kInstallationIdentifierKey, "OLD-INSTALL-ID");
    auto store = EMBUserDefaults::standardUserDefaults();
    // The first lookup takes the value over and removes it from the standard defaults; a fresh
    // store on the folder then reads it, so it was also saved.
    EXPECT_EQ(store->objectForKeyByMigratingFromNSUserDefaults(EMBUserDefaults::kInstallationIdentifierKey),
        Value("OLD-INSTALL-ID"));
    EXPECT_TRUE(Defaults::standard()->value(EMBUserDefaults::kInstallationIdentifierKey).isNull());
    EXPECT_EQ(EMBUserDefaults(folder()).stringForKey(EMBUserDefaults::kInstallationIdentifierKey),
        "OLD-INSTALL-ID");

    // From now on the value is this store's; the standard defaults' new value is not taken again.
    Defaults::standard()->setValue(EMBUserDefaults::kInstallationIdentifierKey, "NEWER");
    EXPECT_EQ(store->objectForKeyByMigratingFromNSUserDefaults(EMBUserDefaults::kInstallationIdentifierKey),
        Value("OLD-INSTALL-ID"));
    // An absent key and an empty key both give null.
    EXPECT_TRUE(store->objectForKeyByMigratingFromNSUserDefaults("absent").isNull());
    EXPECT_TRUE(store->objectForKeyByMigratingFromNSUserDefaults("").isNull());

    Defaults::standard()->setValue("a", 1);
    Defaults::standard()->setValue("b", "two");
    // Keys missing from the standard defaults, such as c, are skipped; a and b move over, b
    // reaches the file and a leaves the standard defaults.
    store->migrateFromNSUserDefaults({ "a", "b", "c" });
    EXPECT_EQ(EMBUserDefaults(folder()).objectForKey("b"), Value("two"));
    EXPECT_TRUE(Defaults::standard()->value("a").isNull());
}

TEST_F(EMBUserDefaultsTest, AKillDuringSynchronizeLeavesAWholeFile)
{
    // Killed at a moment of its own choosing after some saves, and stopped halfway through a save's write.
    for (long stopIn : { 0L, 2L, 25L }) {
        SCOPED_TRACE("stopped in save " + std::to_string(stopIn));
        fs::remove_all(folder());
        // Runs ZORVIK_DEFAULTS_WRITER on the folder; with stopIn it halts halfway through the
        // write of save stopIn and prints "stopped".
        std::vector<std::string> arguments { ZORVIK_DEFAULTS_WRITER, folder().string() };
        if (stopIn > 0)
            arguments.push_back(std::to_string(stopIn));
        testing::ChildProcess writer(arguments);
        long saved = 0;
        // Reads progress lines until "stopped" or, without a stop, until 25 saves; any other line,
        // or none within ten seconds, fails the test.
        for (;;) {
            auto line = writer.readLine(std::chrono::seconds(10));
            ASSERT_TRUE(line && (line->starts_with("saved ") || *line == "stopped"))
                << (line ? *line : "no line");
            if (*line == "stopped")
                break;
            saved = std::stol(line->substr(6));
            if (stopIn == 0 && saved >= 25)
                break;
        }
        // SIGKILL gives the writer no chance to finish or tidy up, leaving whatever the store had
        // written so far.
        writer.signal(SIGKILL);
        writer.wait(std::chrono::seconds(10));
        if (stopIn > 0) {
            // Stopping in save N means saves 1 to N-1 finished; for example, stopIn 25 leaves
            // saved at 24.
            EXPECT_EQ(saved, stopIn - 1);
        }

        auto bytes = Files::readBytes(file());
        ASSERT_TRUE(bytes);
        auto value = PropertyList::read(*bytes);
        ASSERT_TRUE(value && value->dictionary()) << "the file must be whole";
        auto count = value->dictionary()->get("count").integer();
        ASSERT_TRUE(count);
        // count may exceed saved when a later save finished before the kill, but never falls
        // short; keys 1 through count must all be present.
        EXPECT_GE(*count, saved);
        for (long index = 1; index <= *count; ++index)
            EXPECT_TRUE(value->dictionary()->contains("key" + std::to_string(index))) << index;
    }
}

TEST_F(EMBUserDefaultsTest, ThreadsChangingValuesWhileItSynchronizes)
{
    // Every thread, including the synchronizing one, uses this one store.
    EMBUserDefaults store(folder());
    constexpr int kThreads = 4;
    constexpr int kKeys = 200;
    std::vector<std::thread> threads;
    // Four threads each set 200 distinct keys while a fifth synchronizes 20 times, each of which
    // must succeed.
    for (int thread = 0; thread < kThreads; ++thread) {
        threads.emplace_back([&, thread] {
            for (int key = 0; key < kKeys; ++key)
                store.setObject("t" + std::to_string(thread) + "-" + std::to_string(key), key);
        });
    }
    threads.emplace_back([&] {
        for (int round = 0; round < 20; ++round)
            EXPECT_TRUE(store.synchronize());
    });
    for (auto& thread : threads)
        thread.join();
    // A final synchronize after the joins saves whatever the rounds missed, so the reopened store
    // has all 800 keys, for example t3-199 with 199.
    ASSERT_TRUE(store.synchronize());
    EMBUserDefaults reopened(folder());
    EXPECT_EQ(reopened.dictionaryRepresentation()->size(), std::size_t { kThreads * kKeys });
    EXPECT_EQ(reopened.objectForKey("t3-199"), Value(199));
}
