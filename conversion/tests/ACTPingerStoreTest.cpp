/*
 * Tests how the pinger store and the usage tracker recover from damaged defaults, and how the
 * store persists. Damaged values must be logged once, replaced at the main queue's first turn and
 * never reported again. A burst of pings must sit only in the journal until the main queue runs
 * one whole write. Replaying a journal must give the latest store whatever whole write came before
 * it. The fixture supplies the fake backend, restart(), the log and the main queue.
 */
#include "conversion/ACTPingerStore.h"
#include "conversion/ACTApplication.h"
#include "conversion/ACTAutomatedUsageTracker.h"
#include "conversion/ACTPingJournal.h"
#include "conversion/ACTPinger.h"
#include "conversion/tests/ConversionFixture.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Defaults.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/MainQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace conversion::test {
namespace {

using platform::foundation::Array;
using platform::foundation::Defaults;
using platform::foundation::Dictionary;
using platform::foundation::mainQueue;
using platform::foundation::Value;
using testing::ServerResponse;

class ACTPingerStoreTest : public ConversionFixture {
protected:
    // A stored form good for ten more minutes.
    static platform::foundation::DictionaryRef storedFormNow()
    {
        // Three retries and a stale date 600 seconds from now, so the pinger is not discarded as
        // stale during the test.
        return Dictionary::make({ { ACTPinger::kRetryCountKey, 3 },
            { ACTPinger::kStaleDateKey, platform::foundation::now().addingSeconds(600) } });
    }

    std::size_t linesStartingWith(const std::string& text) const
    {
        auto lines = logLines();
        // Log lines carry the "<Marquee> " prefix, so the expected text is matched just after it.
        return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(),
            [&](const std::string& line) { return line.starts_with("<Marquee> " + text); }));
    }
};

TEST_F(ACTPingerStoreTest, DamagedStoredDataIsLoggedOnceAndReplaced)
{
    // Kept where they are by a status that is neither success nor failure.
    backend.answerRoute("GET", "/pagead/conversion/*", ServerResponse::empty(304));
    // Each case gives the damaged value, the log line it must cause and how many entries the
    // mended store keeps.
    struct Case {
        const char* name;
        Value stored;
        const char* logLine;
        std::size_t entriesLeft;
    };
    auto good = backend.url("/pagead/conversion/5/?value=1&retry=1");
    // The three non-dictionaries become an empty store. The dictionary has two unparsable keys and
    // one good one, so it logs "dropped 2" and keeps 1.
    const std::vector<Case> cases {
        { "a string", Value("{}"), "the stored pings (marquee_ping_descriptor_store) are no dictionary", 0 },
        { "a number", Value(42), "the stored pings (marquee_ping_descriptor_store) are no dictionary", 0 },
        { "an array", Value(Array::make({ Value(good) })),
            "the stored pings (marquee_ping_descriptor_store) are no dictionary", 0 },
        { "entries whose URL cannot be parsed",
            Value(Dictionary::make({ { "not a url?retry=1", storedFormNow() }, { good, storedFormNow() },
                { "http:// spaced?retry=1", storedFormNow() } })),
            "dropped 2 stored ping(s) whose URL cannot be parsed", 1 },
    };
    for (const auto& [name, stored, logLine, entriesLeft] : cases) {
        SCOPED_TRACE(name);
        backend.clearRequests();
        clearLog();
        // The damaged value is written before restart(), so makeFromStorage() reads it when the
        // application starts.
        Defaults::standard()->setValue(ACTPingerStore::kDefaultsKey, stored);
        restart();
        ACTApplication::sharedApplication();
        // Running the queue until idle executes the write that the mending scheduled.
        mainQueue().runUntilIdle();
        EXPECT_EQ(linesStartingWith(logLine), 1u);
        auto written = Defaults::standard()->value(ACTPingerStore::kDefaultsKey).dictionary();
        ASSERT_TRUE(written) << "replaced at the main queue's first turn";
        EXPECT_EQ(written->size(), entriesLeft);
        if (entriesLeft) {
            // The 304 answer counts as neither success nor failure, so the good entry stays stored
            // after it has been sent.
            ASSERT_TRUE(waitForRequests(1));
            EXPECT_EQ(backend.url(backend.requests()[0].target), good) << "only the good entry is sent";
        }

        // Mended, it is heard of no more.
        clearLog();
        // A second start reads the mended store, so no damage line may appear.
        restart();
        ACTApplication::sharedApplication();
        mainQueue().runUntilIdle();
        EXPECT_EQ(linesStartingWith(logLine), 0u);
        // The queue is reset and the app restarted so that the next case starts without tasks or a
        // store left from this one.
        mainQueue().reset();
        restart();
    }
}

TEST_F(ACTPingerStoreTest, AUsageGridOfTheWrongTypeIsLoggedOnceAndReplaced)
{
    // A string where the tracker expects a number. The two enable calls must log it only once and
    // store a real one hour after now.
    Defaults::standard()->setValue(ACTAutomatedUsageTracker::kDefaultsKey, "soon");
    ACTAutomatedUsageTracker::enableAutomatedUsageReportingWithConversionID("11");
    ACTAutomatedUsageTracker::enableAutomatedUsageReportingWithConversionID("12");
    EXPECT_EQ(linesStartingWith("the stored usage interval end (marquee_act_aur_uit) is no number"), 1u);
    auto stored = Defaults::standard()->value(ACTAutomatedUsageTracker::kDefaultsKey);
    EXPECT_EQ(stored.type(), Value::Type::Real);
    EXPECT_EQ(*stored.number(), platform::foundation::now().secondsSince1970 + 3600);
}

TEST_F(ACTPingerStoreTest, ABurstOfPingsIsWrittenWholeOnceAtTheMainQueuesTurn)
{
    backend.answerRoute("GET", "/pagead/conversion/*", ServerResponse::empty(304));
    // Each ping has its own value, so there are 100 distinct request strings and 100 entries.
    constexpr int kPings { 100 };
    for (int i = 0; i < kPings; ++i) {
        platform::http::UrlRequest request;
        request.url = backend.url("/pagead/conversion/3/?value=" + std::to_string(i));
        ACTPinger::make(request)->ping();
    }
    // Until the main queue turns, the pings are in the journal only, which the next run would replay.
    EXPECT_TRUE(Defaults::standard()->value(ACTPingerStore::kDefaultsKey).isNull());
    EXPECT_EQ(storedRequests().size(), static_cast<std::size_t>(kPings));
    EXPECT_GT(std::filesystem::file_size(ACTPingJournal::standardFile()), 0u);

    // All 100 changes scheduled a single write, which this turn of the queue runs.
    mainQueue().runUntilIdle();
    auto written = Defaults::standard()->value(ACTPingerStore::kDefaultsKey).dictionary();
    ASSERT_TRUE(written);
    EXPECT_EQ(written->size(), static_cast<std::size_t>(kPings));
    // The write covered every journal line, so dropping them leaves the file empty.
    EXPECT_EQ(std::filesystem::file_size(ACTPingJournal::standardFile()), 0u)
        << "the journal holds nothing the whole write does not";
}

TEST_F(ACTPingerStoreTest, ReplayingTheJournalOverAnyEarlierWholeWriteGivesTheLatestStore)
{
    auto first = backend.url("/a?retry=1");
    auto second = backend.url("/b?retry=1");
    auto journalFile = ACTPingJournal::standardFile();
    // The journal file is opened directly here, so its directory must exist first.
    std::filesystem::create_directories(journalFile.parent_path());
    {
        // The journal goes out of scope at the closing brace, before any replay reads the file.
        ACTPingJournal journal(journalFile);
        journal.recordSet(first, storedFormNow());
        journal.recordSet(second, storedFormNow());
        journal.recordRemove(first);
        // The final state after these four changes is that the first entry is gone and the second
        // holds a retry count of 1.
        journal.recordSet(second, Dictionary::make({ { ACTPinger::kRetryCountKey, 1 } }));
    }
    // Whole writes made before, between and after those changes all come to the same store.
    for (const auto& written : { Dictionary::make(), Dictionary::make({ { first, storedFormNow() } }),
             Dictionary::make({ { second, storedFormNow() } }) }) {
        // Replaying into a deep copy leaves the listed dictionaries untouched.
        auto entries = written->deepCopy();
        // replay() returns the number of changes it applied, here all four.
        EXPECT_EQ(ACTPingJournal::replay(journalFile, *entries), 4u);
        ASSERT_EQ(entries->size(), 1u);
        // The last set of the second entry wins over the form it had before.
        EXPECT_EQ(entries->get(second).dictionary()->get(ACTPinger::kRetryCountKey).integer(), 1);
    }
}

}
}
