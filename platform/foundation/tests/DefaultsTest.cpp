/*
 * Exercises Defaults, a key-value settings store kept in a JSON file, mostly by writing through
 * one store and reading back through a fresh one opened on the same path. Each test runs in its
 * own temporary folder from the fixture. Log::setCapture and Files::setHomeDirectory act on the
 * whole process, so each test that sets them puts them back before it ends. Other cases cover
 * damaged, unreadable and unreachable files, failed writes, and readers and writers on several
 * threads.
 */
#include "platform/foundation/Defaults.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "testing/TemporaryDirectory.h"
#include "testing/UnreadableFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using platform::foundation::Array;
using platform::foundation::Date;
using platform::foundation::Defaults;
using platform::foundation::Dictionary;
using platform::foundation::Files;
using platform::foundation::Log;
using platform::foundation::Value;

namespace fs = std::filesystem;

namespace {

// Gives each test a fresh folder; file() is the settings path inside it, which need not exist yet.
class DefaultsTest : public ::testing::Test {
protected:
    fs::path file() const { return m_folder.path() / "defaults.json"; }

    testing::TemporaryDirectory m_folder;
};

}

TEST_F(DefaultsTest, TypedValuesSurviveAReopen)
{
    {
        // The first store lives only in this block, so the reopen below sees what reached the file
        // rather than anything held in memory.
        Defaults defaults(file());
        EXPECT_TRUE(defaults.setValue("hasShownTutorial", true));
        EXPECT_TRUE(defaults.setValue("launches", 3));
        EXPECT_TRUE(defaults.setValue("rate", 17.5));
        // 2.0 must come back as a real and not as 2, since Value equality tells the two kinds
        // apart; the file has to keep the kind as well as the number.
        EXPECT_TRUE(defaults.setValue("whole", 2.0));
        EXPECT_TRUE(defaults.setValue("email", "jo@example.com"));
        EXPECT_TRUE(defaults.setValue("installation", Date { 1456820100.5 }));
        EXPECT_TRUE(
            defaults.setValue("flags", Dictionary::make({ { "folders", Array::make({ 1, "two" }) } })));
    }
    Defaults reopened(file());
    EXPECT_EQ(reopened.value("hasShownTutorial"), Value(true));
    EXPECT_EQ(reopened.value("launches"), Value(3));
    EXPECT_EQ(reopened.value("rate"), Value(17.5));
    EXPECT_EQ(reopened.value("whole"), Value(2.0));
    EXPECT_EQ(reopened.string("email"), "jo@example.com");
    EXPECT_EQ(reopened.date("installation"), Date { 1456820100.5 });
    EXPECT_EQ(reopened.value("flags"), Value(Dictionary::make({ { "folders", Array::make({ 1, "two" }) } })));
    // A key that was never set reads as null rather than failing.
    EXPECT_TRUE(reopened.value("missing").isNull());
}

TEST_F(DefaultsTest, TypedReadersAreLenientExceptForStrings)
{
    Defaults defaults(file());
    defaults.setValue("count", "42");
    defaults.setValue("flag", 1);
    defaults.setValue("real", 2.75);
    // integer() is lenient: the string "42" converts to 42, the real 2.75 truncates to 2, and an
    // absent key gives 0.
    EXPECT_EQ(defaults.integer("count"), 42);
    EXPECT_EQ(defaults.integer("real"), 2);
    EXPECT_EQ(defaults.integer("missing"), 0);
    EXPECT_TRUE(defaults.boolean("flag"));
    EXPECT_FALSE(defaults.boolean("missing"));
    EXPECT_DOUBLE_EQ(defaults.real("real"), 2.75);
    // string() and date() are strict: the integer under "flag" gives no string, and the string
    // "42" gives no date.
    EXPECT_EQ(defaults.string("flag"), std::nullopt);
    EXPECT_EQ(defaults.date("count"), std::nullopt);
}

TEST_F(DefaultsTest, NullAndRemoveDeleteTheKeyOnDisk)
{
    Defaults defaults(file());
    defaults.setValue("a", 1);
    defaults.setValue("b", 2);
    // Storing null deletes the key just as remove() does.
    defaults.setValue("a", nullptr);
    defaults.remove("b");
    EXPECT_TRUE(Defaults(file()).value("a").isNull());
    EXPECT_TRUE(Defaults(file()).value("b").isNull());
    // The file holds exactly "{}", so deleted keys are written out as gone, not as null entries.
    EXPECT_EQ(Files::readText(file()), "{}");
}

TEST_F(DefaultsTest, StoredContainersAreCopiesNotShared)
{
    Defaults defaults(file());
    auto flags = Dictionary::make({ { "seen", false } });
    defaults.setValue("flags", flags);
    // setValue stored its own copy, so this change to the caller's dictionary leaves the stored
    // "seen" false.
    flags->set("seen", true);
    EXPECT_EQ(defaults.value("flags").dictionary()->get("seen"), Value(false));
    // Changing the dictionary that value() hands back does not reach the file: a fresh store still
    // reads false.
    defaults.value("flags").dictionary()->set("seen", true);
    EXPECT_EQ(Defaults(file()).value("flags").dictionary()->get("seen"), Value(false));
}

TEST_F(DefaultsTest, ADamagedFileIsMovedAsideAndLoggedAndTheSettingsStartEmpty)
{
    std::vector<std::string> logged;
    Log::setCapture([&](const std::string& line) { logged.push_back(line); });
    // Four damaged contents: malformed JSON, an array where an object belongs, two stray bytes,
    // and an empty file, which counts as damaged rather than missing.
    const std::string contents[] = { "{ not json", "[1, 2]", "\xff\xfe", "" };
    for (const auto& content : contents) {
        SCOPED_TRACE(content);
        // Truncates the file that the previous round wrote, so each round starts from its damaged
        // content alone.
        std::ofstream(file(), std::ios::binary | std::ios::trunc) << content;
        Defaults defaults(file());
        EXPECT_TRUE(defaults.value("a").isNull());
        EXPECT_TRUE(defaults.setValue("a", 1));
        // Once the damaged file is moved aside its path is free, so the write succeeds and a fresh
        // store reads it.
        EXPECT_EQ(Defaults(file()).value("a"), Value(1));
    }
    // Puts back the capture so later tests do not write into this vector.
    Log::setCapture({});

    std::vector<std::string> keptContents;
    for (const auto& entry : fs::directory_iterator(m_folder.path())) {
        // Moved-aside files are named defaults.json.corrupt- plus some suffix; only the prefix is
        // matched, whatever the suffix holds.
        if (entry.path().filename().string().starts_with("defaults.json.corrupt-")) {
            auto bytes = *Files::readBytes(entry.path());
            keptContents.emplace_back(bytes.begin(), bytes.end());
        }
    }
    // Both lists are sorted so the check ignores the order in which the directory lists the files.
    std::sort(keptContents.begin(), keptContents.end());
    std::vector<std::string> expected(std::begin(contents), std::end(contents));
    std::sort(expected.begin(), expected.end());
    // Four kept copies for four rounds means each move got its own name and none overwrote
    // another.
    EXPECT_EQ(keptContents, expected) << "each damaged file is kept for a person";
    // Exactly one log line per damaged file.
    ASSERT_EQ(logged.size(), std::size(contents));
    EXPECT_TRUE(logged[0].starts_with("[Defaults] The settings file defaults.json could not be read"))
        << logged[0];
    EXPECT_NE(logged[0].find("it was moved to defaults.json.corrupt-"), std::string::npos) << logged[0];
}

// What a launch finds: the settings read, missing (a first launch), or there but out of reach of the lookup,
// where what they hold is unknown and must be neither replaced nor written over.
TEST_F(DefaultsTest, OnlyAFileThatIsNotThereMakesEmptySettings)
{
    fs::path folder = m_folder.path() / "Preferences";
    fs::path inFolder = folder / "defaults.json";
    // As the app's folder maker does: what stands in the folder's way goes.
    auto makeFolder = [folder] {
        std::error_code error;
        if (!fs::is_directory(folder, error))
            fs::remove(folder, error);
        fs::create_directories(folder, error);
        // Reports whether the folder exists afterwards; Defaults takes this lambda as the maker it
        // calls for its folder.
        return fs::is_directory(folder, error);
    };
    // Writes "kept" through a store on the real folder first, so a case that can reach the file
    // would find it.
    auto writeKept = [&] {
        fs::create_directories(folder);
        ASSERT_TRUE(Defaults(inFolder).setValue("uid", "kept"));
    };
    struct Case {
        std::string name;
        // Prepares the folder; what it returns lives through the launch.
        std::function<std::shared_ptr<void>()> prepare;
        // The value the launch finds (null for none) and the reason it gives when it cannot tell.
        Value found;
        std::optional<std::string> reason;
    };
    std::vector<Case> cases {
        { "readable settings",
            [&] {
                writeKept();
                return nullptr;
            },
            Value("kept"), std::nullopt },
        { "a first launch: no file",
            [&] {
                fs::create_directories(folder);
                return nullptr;
            },
            Value(), std::nullopt },
        { "a first launch: no folder", [] { return nullptr; }, Value(), std::nullopt },
        { "a file where the folder belongs",
            [&] {
                // A plain file named Preferences stands where the folder belongs; makeFolder
                // removes it and makes the folder, so the launch starts empty and its write
                // succeeds.
                std::ofstream(folder) << "stray";
                return nullptr;
            },
            Value(), std::nullopt },
    };
    // One case per kind the helper can make: each writes "kept", then makes the folder
    // unreachable, so the launch must read nothing, refuse its write and log the kind's reason.
    for (const auto& kind : testing::UnreachableFolder::kinds()) {
        cases.push_back({ kind.name,
            [&, kind]() -> std::shared_ptr<void> {
                writeKept();
                // Returned as shared_ptr<void> so every case has one prepare type; it is kept
                // alive through the launch, and the last check reads the file only after it is
                // released.
                auto unreachable = std::make_shared<testing::UnreachableFolder>(kind, folder);
                EXPECT_TRUE(unreachable->made());
                return unreachable;
            },
            Value(), kind.reason });
    }
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Each row starts with no folder at all, whatever the previous row left behind.
        fs::remove_all(folder);
        std::vector<std::string> logged;
        {
            auto scope = row.prepare();
            // Capture starts after prepare, so only the lines of the launch under test are
            // counted.
            Log::setCapture([&](const std::string& line) { logged.push_back(line); });
            Defaults defaults(inFolder, makeFolder);
            EXPECT_EQ(defaults.value("uid"), row.found);
            // setValue reports success only for rows with no reason, where the file could be read
            // or was absent.
            EXPECT_EQ(defaults.setValue("uid", "new"), !row.reason);
            Log::setCapture({});
        }
        std::vector<std::string> expected;
        if (row.reason) {
            expected.push_back("[Defaults] The settings file defaults.json cannot be read (" + *row.reason
                + "); it is left as it is and the settings of this run are not saved");
        }
        EXPECT_EQ(logged, expected);
        // The next launch that reads the file finds what it held, or what the first launch made.
        EXPECT_EQ(Defaults(inFolder).value("uid"), Value(row.reason ? "kept" : "new"));
    }
}

TEST_F(DefaultsTest, AFileThatCannotBeReadIsLeftInPlaceAndTheSettingsLiveInMemory)
{
    for (const auto& kind : testing::UnreadableFile::kinds()) {
        SCOPED_TRACE(kind.name);
        // The file is remade in the given unreadable state for each kind and stays so for this
        // iteration.
        testing::UnreadableFile unreadable(kind, file());
        ASSERT_TRUE(unreadable.made());
        std::vector<std::string> logged;
        Log::setCapture([&](const std::string& line) { logged.push_back(line); });
        Defaults defaults(file());
        // Writing would replace settings that were never read, so the save is refused while the
        // value still lives in memory for this run.
        EXPECT_FALSE(defaults.setValue("a", 1)) << "not saved over the file";
        EXPECT_EQ(defaults.value("a"), Value(1));
        Log::setCapture({});
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0],
            "[Defaults] The settings file defaults.json cannot be read (" + kind.reason
                + "); it is left as it is and the settings of this run are not saved");
        // Unlike a damaged file, an unreadable one is not moved aside: the folder still holds just
        // that one entry.
        EXPECT_EQ(std::distance(fs::directory_iterator(m_folder.path()), fs::directory_iterator()), 1)
            << "nothing moved aside or written beside it";
    }
}

TEST_F(DefaultsTest, AFailedWriteIsReportedAndTheValueStaysInMemory)
{
    // This store has no folder maker, so writing into the missing folder fails.
    Defaults defaults(m_folder.path() / "missing-folder" / "defaults.json");
    EXPECT_FALSE(defaults.setValue("a", 1));
    EXPECT_EQ(defaults.value("a"), Value(1));
    // save() writes everything held in memory, so once the folder exists the earlier "a" reaches
    // the file.
    EXPECT_FALSE(defaults.save());
    fs::create_directory(m_folder.path() / "missing-folder");
    EXPECT_TRUE(defaults.save());
    EXPECT_EQ(Defaults(m_folder.path() / "missing-folder" / "defaults.json").value("a"), Value(1));
}

TEST_F(DefaultsTest, TheStandardStoreFollowsTheHomeFolder)
{
    Files::setHomeDirectory(m_folder.path() / "first");
    // standard() hands out a shared store; asked again under the same home, it gives the same
    // pointer.
    auto first = Defaults::standard();
    EXPECT_EQ(first->file(), m_folder.path() / "first" / "Library" / "Preferences" / "defaults.json");
    EXPECT_EQ(Defaults::standard(), first);
    first->setValue("user", "jo");

    Files::setHomeDirectory(m_folder.path() / "second");
    // Each home has its own file: the second home's store has no "user", while going back to the
    // first finds it.
    EXPECT_TRUE(Defaults::standard()->value("user").isNull());
    Files::setHomeDirectory(m_folder.path() / "first");
    EXPECT_EQ(Defaults::standard()->string("user"), "jo");
    // Puts the home folder back so later tests use the default one.
    Files::setHomeDirectory({});
}

TEST_F(DefaultsTest, TheStandardStoreMakesItsFolderAgainWhenAWriteFindsItGone)
{
    Files::setHomeDirectory(m_folder.path() / "home");
    auto defaults = Defaults::standard();
    ASSERT_TRUE(defaults->setValue("user", "jo"));
    // Deletes Library together with Preferences while the store is still held.
    fs::remove_all(m_folder.path() / "home" / "Library");
    // The write makes the folders again; since the new file must also hold "user", it carries
    // everything in memory, not just the new key.
    EXPECT_TRUE(Defaults::standard()->setValue("plan", "monthly"));
    EXPECT_EQ(Defaults(defaults->file()).string("user"), "jo");
    EXPECT_EQ(Defaults(defaults->file()).string("plan"), "monthly");
    Files::setHomeDirectory({});
}

// The write below stops inside its turn (making the folder it found missing) until a reader on another
// thread has been answered: a reader that waited for the write would only be answered once the writer
// gave up waiting.
TEST_F(DefaultsTest, ReadersAndChangesAreNotHeldUpByAWriteOfTheFile)
{
    std::promise<void> writing;
    std::promise<void> answered;
    bool answeredDuringTheWrite = false;
    auto folder = m_folder.path() / "slow";
    // The folder is missing, so the first write calls this maker, which blocks until the main
    // thread has been answered or 30 seconds pass.
    Defaults defaults(folder / "defaults.json", [&] {
        writing.set_value();
        answeredDuringTheWrite
            = answered.get_future().wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        return fs::create_directory(folder);
    });
    std::thread writer([&] { EXPECT_TRUE(defaults.setValue("first", 1)); });
    // Waits until the writer is stuck inside the folder maker.
    writing.get_future().wait();
    // Answered from memory while the write is stuck; had it waited for the write, the maker would
    // only return after its 30-second wait, leaving answeredDuringTheWrite false.
    EXPECT_EQ(defaults.value("first"), Value(1));
    // This change is made during the write; the last check expects it in the file, whichever write
    // carries it.
    std::thread changer([&] { EXPECT_TRUE(defaults.setValue("second", 2)); });
    answered.set_value();
    writer.join();
    changer.join();
    EXPECT_TRUE(answeredDuringTheWrite);
    EXPECT_EQ(Defaults(folder / "defaults.json").value("second"), Value(2));
}

// Writers take turns and one write may carry several callers' changes: whichever write a caller's change
// went out with, it is in the file once its call returns.
TEST_F(DefaultsTest, EveryChangeAnsweredAsWrittenIsInTheFile)
{
    // Six threads of 40 changes each make 240 distinct keys.
    constexpr int kThreads = 6;
    constexpr int kChanges = 40;
    Defaults defaults(file());
    std::vector<std::thread> threads;
    std::atomic<int> written { 0 };
    for (int thread = 0; thread < kThreads; ++thread) {
        threads.emplace_back([&, thread] {
            for (int change = 0; change < kChanges; ++change) {
                std::string key = std::to_string(thread) + "." + std::to_string(change);
                // A failed write skips the check here, but leaves written short of 240, which
                // fails the last expectation.
                if (!defaults.setValue(key, change))
                    continue;
                ++written;
                // A fresh store reads the file just after the call returns, proving the change is
                // already on disk even when another thread's write carried it.
                EXPECT_EQ(Defaults(file()).value(key), Value(change)) << key;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(written.load(), kThreads * kChanges);
}
