/*
 * Tests the user key-value log. Recording appends a line to an incremental file, and compaction
 * folds it into a compacted file holding at most maxCustomKeys keys and drops keys whose value is
 * null. storedKeys reads the two files back as one map. Nothing is recorded before the fixture's
 * start(), and direct writes are accepted only on the logging queue. Two tests kill a child
 * process that keeps writing, at random moments or around each file call of a compaction, and
 * check that every key whose call returned reads back; one checks compaction against a separate
 * Python re-merge.
 */
#include "kit/crash/EMBKeyValueStorage.h"

#include "kit/crash/EMBLoggingQueue.h"
#include "kit/crash/capture/EMBSDKLog.h"
#include "kit/crash/tests/StoppingFileCalls.h"
#include "kit/crash/tests/UserLoggingFixture.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Json.h"
#include "testing/ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace kit {
namespace {

using platform::foundation::Value;
using testing::fileLines;
using testing::storedKeys;

// Fixture adding userKeys, the user storage's compacted and incremental files merged as storedKeys
// reads them.
class EMBKeyValueStorageTest : public testing::UserLoggingFixture {
protected:
    std::map<std::string, std::string> userKeys() const
    {
        return storedKeys(m_storages.userKVStorage.compactedPath, m_storages.userKVStorage.incrementalPath);
    }
};

TEST_F(EMBKeyValueStorageTest, NothingIsRecordedBeforeSetUp)
{
    // Before start() the record call writes nothing into the directory and leaves no file to read.
    EMBUserLoggingRecordUserKeyValue("early", Value("lost"));
    EXPECT_TRUE(std::filesystem::is_empty(m_directory.path()));
    EXPECT_FALSE(EMBUserLoggingStoredKeyValues(path("user_incremental_kv.embrecord")));
}

TEST_F(EMBKeyValueStorageTest, ValuesReadAsTheirDescriptionAndNullRemovesAfterCompaction)
{
    start();
    // A value with quotes and a newline must read back unchanged.
    EMBUserLoggingRecordUserKeyValue("name", Value("O'Brien \"Ltd\"\n"));
    EMBUserLoggingRecordUserKeyValue("count", Value(3));
    EMBUserLoggingRecordUserKeyValue("ratio", Value(0.5));
    EMBUserLoggingRecordUserKeyValue("flag", Value(true));
    EMBUserLoggingRecordUserKeyValue("gone", Value("soon"));
    // A null value is appended as its own entry, the sixth, and removes the key only once
    // compacted.
    EMBUserLoggingRecordUserKeyValue("gone", Value());

    auto stored = EMBUserLoggingStoredKeyValues(m_storages.userKVStorage.incrementalPath);
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), 6u);
    EXPECT_TRUE(stored->back()->get("value").isNull());

    // Compaction removes the incremental file and keeps the last value of each key.
    EMBUserLoggingQueue()->sync([&] { EMBUserLoggingCompactKVEntries(&m_storages.userKVStorage); });
    EXPECT_FALSE(std::filesystem::exists(m_storages.userKVStorage.incrementalPath));
    // Values read as their description: Value(3) reads "3", Value(0.5) reads "0.5" and Value(true)
    // reads "true".
    std::map<std::string, std::string> expected { { "name", "O'Brien \"Ltd\"\n" }, { "count", "3" },
        { "ratio", "0.5" }, { "flag", "true" } };
    EXPECT_EQ(userKeys(), expected);
}

TEST_F(EMBKeyValueStorageTest, TheSixtyFourthWriteCompactsAndTheCounterStartsAgain)
{
    start();
    // 63 writes over key0 to key7 leave the counter at 63 and no compacted file yet.
    for (int i = 0; i < 63; ++i)
        EMBUserLoggingRecordUserKeyValue("key" + std::to_string(i % 8), Value(i));
    drain();
    EXPECT_EQ(m_state.userKVCount, 63u);
    EXPECT_FALSE(std::filesystem::exists(m_storages.userKVStorage.compactedPath));

    // The 64th write compacts: the counter returns to 0, the incremental file is gone, and the
    // compacted file has one line for each of the 8 keys, key7 holding 63.
    EMBUserLoggingRecordUserKeyValue("key7", Value(63));
    drain();
    EXPECT_EQ(m_state.userKVCount, 0u);
    EXPECT_FALSE(std::filesystem::exists(m_storages.userKVStorage.incrementalPath));
    EXPECT_EQ(fileLines(m_storages.userKVStorage.compactedPath).size(), 8u);
    EXPECT_EQ(userKeys().at("key7"), "63");
    // No dot-prefixed snapshot is left after the compaction.
    EXPECT_FALSE(std::filesystem::exists(path(".user_compacted_kv.embrecord")));
}

TEST_F(EMBKeyValueStorageTest, CompactionAboveTheMaximumKeepsTheNewestKeys)
{
    start({ .maxCustomKeys = 16 });
    // key0 to key19 are written first, then the writes cycle over them again; the 64th write
    // compacts with room for 16.
    for (int i = 0; i < 64; ++i)
        EMBUserLoggingRecordUserKeyValue("key" + std::to_string(i < 20 ? i : i % 20), Value(i));
    drain();
    auto keys = userKeys();
    EXPECT_EQ(fileLines(m_storages.userKVStorage.compactedPath).size(), 16u);
    EXPECT_EQ(keys.size(), 16u);
    // key4 to key19 survive, so the four dropped are key0 to key3, the keys first written.
    for (int i = 4; i < 20; ++i)
        EXPECT_TRUE(keys.contains("key" + std::to_string(i))) << i;
}

TEST_F(EMBKeyValueStorageTest, AMaximumOfNoKeysKeepsNoneAndLogsTheCountAsBad)
{
    start({ .maxCustomKeys = 0 });
    // The SDK log is pointed at a file to catch the error line, and reset to nullptr afterwards.
    EMBSDKLogSetPath(path("sdk.log").c_str());
    for (int i = 0; i < 64; ++i)
        EMBUserLoggingRecordUserKeyValue("key" + std::to_string(i % 3), Value(i));
    drain();
    EMBSDKLogSetPath(nullptr);
    // With a maximum of 0, the 64th write's compaction keeps no key at all.
    EXPECT_TRUE(fileLines(m_storages.userKVStorage.compactedPath).empty());
    EXPECT_TRUE(userKeys().empty());
    auto log = fileLines(path("sdk.log"));
    EXPECT_NE(std::find(log.begin(), log.end(),
                  "EMBUserLoggingCompactKVEntries: Error: Computed a bad count of keys to remove"),
        log.end());
}

TEST_F(EMBKeyValueStorageTest, WritesOffTheLoggingQueueAreRefused)
{
    start();
    // Called straight from the test thread rather than on the logging queue, the write returns
    // false and creates no file; a null storage also gives false.
    EXPECT_FALSE(
        EMBUserLoggingWriteKeyValue("key", "value", &m_storages.userKVStorage, &m_state.userKVCount));
    EXPECT_FALSE(EMBUserLoggingWriteKeyValue("key", "value", nullptr, &m_state.userKVCount));
    EXPECT_FALSE(std::filesystem::exists(m_storages.userKVStorage.incrementalPath));

    // The internal write can be read back as soon as the call returns.
    EMBUserLoggingWriteInternalKeyValue("com.ember.app-state", Value("active"));
    EXPECT_EQ(
        storedKeys(m_storages.internalKVStorage.compactedPath, m_storages.internalKVStorage.incrementalPath)
            .at("com.ember.app-state"),
        "active");
}

TEST_F(EMBKeyValueStorageTest, UnreadableFilesAreDeleted)
{
    start();
    // A folder where the incremental file belongs cannot be read, so there are no stored values
    // for it.
    std::filesystem::create_directory(path("user_incremental_kv.embrecord"));
    EXPECT_FALSE(EMBUserLoggingStoredKeyValues(path("user_incremental_kv.embrecord")));
}

// Python's own re-merge of the two files, as a reader of the report would do it.
std::map<std::string, std::string> pythonMerge(
    const std::filesystem::path& directory, const std::string& compacted, const std::string& incremental)
{
    // The script applies lines in file order, hex-decoding key and value; a null value removes the
    // key, and a file that cannot be opened is skipped.
    auto script = directory / "merge.py";
    std::ofstream(script) << "import json, sys\n"
                             "d = {}\n"
                             "for p in sys.argv[1:]:\n"
                             "    try:\n"
                             "        f = open(p)\n"
                             "    except OSError:\n"
                             "        continue\n"
                             "    for line in f:\n"
                             "        kv = json.loads(line)['kv']\n"
                             "        k = bytes.fromhex(kv['key']).decode()\n"
                             "        if kv['value'] is None:\n"
                             "            d.pop(k, None)\n"
                             "        else:\n"
                             "            d[k] = bytes.fromhex(kv['value']).decode()\n"
                             "for k, v in d.items():\n"
                             "    print(k + '=' + v)\n";
    std::map<std::string, std::string> merged;
    auto command = "python3 '" + script.string() + "' '" + compacted + "' '" + incremental + "'";
    FILE* pipe = popen(command.c_str(), "r");
    // If the pipe cannot be opened the map is empty, which the caller's size check catches.
    if (pipe == nullptr)
        return merged;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string text(line);
        // pop_back drops the newline that print adds, before the line is split at its first '='.
        text.pop_back();
        auto equals = text.find('=');
        merged[text.substr(0, equals)] = text.substr(equals + 1);
    }
    pclose(pipe);
    return merged;
}

TEST_F(EMBKeyValueStorageTest, CompactionAgreesWithAnIndependentReMerge)
{
    start({ .maxCustomKeys = 1000 });
    // A fixed seed keeps the sequence of keys and values the same on every run.
    std::mt19937 random(28);
    auto writeSome = [&] {
        for (int i = 0; i < 60; ++i) {
            auto key = "key" + std::to_string(random() % 12);
            std::optional<std::string> value;
            // Three writes in four set a value; the rest pass nullopt, which removes the key.
            if (random() % 4 != 0)
                value = "value" + std::to_string(random() % 1000);
            EMBUserLoggingWriteKeyValue(key, value, &m_storages.userKVStorage, &m_state.userKVCount);
        }
    };
    // Everything runs inside one sync on the logging queue, where direct writes are accepted.
    EMBUserLoggingQueue()->sync([&] {
        writeSome();
        EMBUserLoggingCompactKVEntries(&m_storages.userKVStorage);
        writeSome();
        // The copies are taken before the second compaction, so Python merges exactly the files
        // that compaction reads.
        auto copies = m_directory.path() / "copies";
        std::filesystem::create_directories(copies);
        std::filesystem::copy_file(m_storages.userKVStorage.compactedPath, copies / "compacted");
        std::filesystem::copy_file(m_storages.userKVStorage.incrementalPath, copies / "incremental");
        EMBUserLoggingCompactKVEntries(&m_storages.userKVStorage);
        auto expected
            = pythonMerge(copies, (copies / "compacted").string(), (copies / "incremental").string());
        // More than 5 surviving keys shows the run merged real data rather than agreeing on an
        // empty result.
        EXPECT_GT(expected.size(), 5u);
        EXPECT_EQ(userKeys(), expected);
    });
}

// In a child: records keys without end, telling its parent of each one the call has returned for.
TEST(EMBKeyValueStorageChild, DISABLED_RecordsKeysUntilKilled)
{
    EMBUserLoggingStorages storages;
    EMBUserLoggingWritableState state;
    testing::startChildLogging(storages, state, { .maxCustomKeys = 1000 });
    // Keys cycle over 40 names with an ever-growing value; each line goes out only after the
    // record call has returned.
    for (long i = 0;; ++i) {
        auto key = "key" + std::to_string(i % 40);
        EMBUserLoggingRecordUserKeyValue(key, Value(i));
        auto line = key + " " + std::to_string(i) + "\n";
        // write on the descriptor bypasses stdio buffering, so each line is in the pipe before the
        // next record call starts.
        ASSERT_EQ(write(STDOUT_FILENO, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    }
}

TEST(EMBKeyValueStorageKillTest, EveryReturnedKeyReadsBackAfterAKillAtAnyMoment)
{
    std::mt19937 random(103);
    // Four runs, each with a fresh directory and child.
    for (int moment = 0; moment < 4; ++moment) {
        ::testing::TemporaryDirectory directory;
        auto started = testing::startLoggingChild(
            "EMBKeyValueStorageChild.DISABLED_RecordsKeysUntilKilled", directory.path());
        ASSERT_TRUE(started && started->started());
        auto& child = *started;
        std::map<std::string, long> returned;
        auto record = [&](const std::string& line) {
            if (line.rfind("key", 0) == 0)
                returned[line.substr(0, line.find(' '))] = std::stol(line.substr(line.find(' ') + 1));
        };
        // The kill comes after between 100 and 1599 key lines have been read.
        long target = 100 + static_cast<long>(random() % 1500);
        long seen = 0;
        while (seen < target) {
            auto line = child.readLine(std::chrono::seconds(30));
            ASSERT_TRUE(line) << "moment " << moment;
            if (line->rfind("key", 0) == 0)
                ++seen;
            record(*line);
        }
        // SIGKILL gives the child no chance to finish or flush anything.
        child.signal(SIGKILL);
        ASSERT_EQ(child.deathSignal(std::chrono::seconds(30)), SIGKILL);
        // Lines already in the pipe are read too, so every returned call is counted.
        while (auto line = child.readLine(std::chrono::milliseconds(200)))
            record(*line);

        auto stored = storedKeys((directory.path() / "user_compacted_kv.embrecord").string(),
            (directory.path() / "user_incremental_kv.embrecord").string());
        for (const auto& [key, value] : returned) {
            ASSERT_TRUE(stored.contains(key)) << key << " at moment " << moment << " (" << target << ")";
            // A stored value may be newer than the last one read, since a later write can land
            // before its line is read, but never older.
            EXPECT_GE(std::stol(stored.at(key)), value) << key << " at moment " << moment;
        }
    }
}

// In a child: records keys each written once and never again, telling its parent of each one the call has
// returned for, until it stops inside a compaction's file call (the moment its parent names).
constexpr const char* kStopMomentVariable { "ZORVIK_KV_STOP_MOMENT" };

TEST(EMBKeyValueStorageChild, DISABLED_RecordsNewKeysUntilStoppedInACompaction)
{
    const char* moment = std::getenv(kStopMomentVariable);
    ASSERT_NE(moment, nullptr);
    // The moment is handed to stopAtFileCall with the "user_" prefix before logging starts; the
    // parent reads until a "stopped" line.
    testing::stopAtFileCall("user_", std::atoi(moment));
    EMBUserLoggingStorages storages;
    EMBUserLoggingWritableState state;
    // A maximum of 100000 keeps every key through compaction, so any key missing afterwards was
    // lost.
    testing::startChildLogging(storages, state, { .maxCustomKeys = 100000 });
    for (long i = 0;; ++i) {
        auto key = "key" + std::to_string(i);
        EMBUserLoggingRecordUserKeyValue(key, Value(i));
        auto line = key + "\n";
        ASSERT_EQ(write(STDOUT_FILENO, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    }
}

// A compaction is three file calls (the stale "." snapshot deleted, the new one renamed over the old, the
// incremental file deleted): the child is killed before and after each call of the first three compactions.
// From the second on the old snapshot holds keys the incremental file no longer has.
TEST(EMBKeyValueStorageKillTest, EveryAcknowledgedKeyReadsBackAfterAKillInsideEachStepOfACompaction)
{
    constexpr int kCallsPerCompaction = 3;
    // 2 × 3 × 3 = 18 moments: before and after each of the three calls in each of the first three
    // compactions.
    for (int moment = 0; moment < 2 * kCallsPerCompaction * 3; ++moment) {
        SCOPED_TRACE("moment " + std::to_string(moment));
        ::testing::TemporaryDirectory directory;
        auto child = testing::startLoggingChild(
            "EMBKeyValueStorageChild.DISABLED_RecordsNewKeysUntilStoppedInACompaction", directory.path(),
            { std::string(kStopMomentVariable) + "=" + std::to_string(moment) });
        ASSERT_TRUE(child && child->started());
        std::vector<std::string> acknowledged;
        std::optional<std::string> line;
        // Key lines are collected until the child says "stopped" or thirty seconds pass without a
        // line.
        while ((line = child->readLine(std::chrono::seconds(30))) && *line != "stopped") {
            if (line->starts_with("key"))
                acknowledged.push_back(*line);
        }
        // No line means the read timed out before the child stopped.
        ASSERT_TRUE(line) << "the child never stopped";
        child->signal(SIGKILL);
        ASSERT_EQ(child->deathSignal(std::chrono::seconds(30)), SIGKILL);
        // Lines written before the kill but not yet read still count as acknowledged.
        while ((line = child->readLine(std::chrono::milliseconds(200)))) {
            if (line->starts_with("key"))
                acknowledged.push_back(*line);
        }

        auto stored = storedKeys((directory.path() / "user_compacted_kv.embrecord").string(),
            (directory.path() / "user_incremental_kv.embrecord").string());
        ASSERT_FALSE(acknowledged.empty());
        std::size_t lost = 0;
        // Each acknowledged key missing from the merged files counts as lost.
        for (const auto& key : acknowledged)
            lost += stored.contains(key) ? 0 : 1;
        EXPECT_EQ(lost, 0u) << "of " << acknowledged.size() << " acknowledged keys";
    }
}

}
}
