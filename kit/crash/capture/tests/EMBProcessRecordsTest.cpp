/*
 * Checks each record writer of the process and host facts against what the system's own tools
 * report for the same process. Every test writes one record into a file under a temporary folder
 * through the fixture's record helper. It then reads the file back as sections and compares the
 * single record's dictionary with output of uname, df, ps or getrusage, or with thread ids it set
 * up itself. The host is initialized with that folder before each test, and the storage record
 * measures the file system that holds it.
 */
#include "kit/crash/capture/EMBProcessRecords.h"
#include "kit/crash/capture/EMBFile.h"
#include "kit/crash/capture/EMBFileReader.h"
#include "kit/crash/capture/EMBHost.h"
#include "kit/crash/capture/EMBProcess.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/DispatchQueue.h"
#include "testing/ChildProcess.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <pthread.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace kit {
namespace {

namespace fs = std::filesystem;
using platform::foundation::DictionaryRef;

// Collects every whitespace-separated word that starts with a digit as an unsigned number, so
// header words and labels are skipped; a line holding 4096 and 1024 gives {4096, 1024}, and an
// empty text gives an empty vector.
std::vector<std::uint64_t> numbers(const std::string& text)
{
    std::vector<std::uint64_t> values;
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        if (!word.empty() && std::isdigit(static_cast<unsigned char>(word[0])))
            values.push_back(std::stoull(word));
    }
    return values;
}

class EMBProcessRecordsTest : public ::testing::Test {
protected:
    // The storage test compares the record with the file system holding this folder, so the host
    // must be set to it before any record is written.
    void SetUp() override { EMBHostInitialize(m_folder.path().string()); }

    // Writes one record with `write` and reads it back.
    DictionaryRef record(const char* name, const std::function<bool(EMBFile*)>& write)
    {
        // One file per record name; removing it first keeps a file from an earlier call, such as
        // the first storage record in the storage test, from being read back.
        fs::path path = m_folder.path() / (std::string(name) + ".embrecord");
        fs::remove(path);
        EMBFile file;
        if (!EMBFileInitWithPath(&file, path.c_str(), false))
            return nullptr;
        bool written = write(&file);
        EMBFileClose(&file);
        auto sections = EMBFileReadSections(path.string(), false);
        // Null when the writer failed, the file could not be read back, it was cut short, or it
        // held other than exactly one record, so each test's ASSERT_TRUE covers all of these
        // cases.
        if (!written || !sections || sections->partial() || sections->records.size() != 1)
            return nullptr;
        return sections->records[0];
    }

    ::testing::TemporaryDirectory m_folder;
};

TEST_F(EMBProcessRecordsTest, HostFactsAgreeWithTheSystemsTools)
{
    auto host = record("host", EMBHostRecord);
    ASSERT_TRUE(host);
    auto facts = host->get("host").dictionary();
    ASSERT_TRUE(facts);
    std::string machine = ::testing::ChildProcess::outputOf({ "/usr/bin/uname", "-m" });
    // uname ends its output with a newline, which the record's value lacks.
    EXPECT_EQ(facts->get("machine").stringValue() + "\n", machine);
    EXPECT_EQ(facts->get("platform").stringValue(), "ios");
    // The processor's own brand string: a virtual machine's kernel may name it otherwise in /proc/cpuinfo.
    std::string cpu = facts->get("cpu").stringValue();
    EXPECT_FALSE(cpu.empty());
    EXPECT_EQ(cpu.find_first_of("\0\n"), std::string::npos);
    EXPECT_NE(cpu.front(), ' ');
    EXPECT_NE(cpu.back(), ' ');
    for (const char* key : { "model", "os_build_version", "os_display_version", "locale" })
        EXPECT_FALSE(facts->get(key).stringValue().empty()) << key;
}

TEST_F(EMBProcessRecordsTest, StorageIsTheCachesFileSystemAsDfSeesIt)
{
    auto storage = record("storage", [](EMBFile* file) { return EMBHostWriteDiskUsage(file); });
    ASSERT_TRUE(storage);
    auto sizes = storage->get("storage").dictionary();
    ASSERT_TRUE(sizes);
    // With byte blocks and only the size and available columns, df prints a header line, then the
    // two numbers for the file system holding the folder.
    std::string dfOutput = ::testing::ChildProcess::outputOf({ "/usr/bin/df", "-B1", "--output=size,avail", m_folder.path().string() });
    // Everything up to the first newline is the header, so only the two values remain.
    auto df = numbers(dfOutput.substr(dfOutput.find('\n') + 1));
    ASSERT_EQ(df.size(), 2u);
    EXPECT_EQ(std::uint64_t(sizes->get("total").integerValue()), df[0]);
    // Free space moves as others write: within 64 MB.
    EXPECT_NEAR(double(sizes->get("free").integerValue()), double(df[1]), 64.0 * 1024 * 1024);

    // A folder that does not exist must give an empty storage object; the next test's SetUp
    // initializes the host again.
    EMBHostInitialize(m_folder.path() / "missing");
    auto none = record("storage", [](EMBFile* file) { return EMBHostWriteDiskUsage(file); });
    ASSERT_TRUE(none);
    EXPECT_EQ(none->get("storage").dictionary()->size(), 0u) << "an empty object";
}

TEST_F(EMBProcessRecordsTest, ProcessStatsAgreeWithPs)
{
    EMBProcess process;
    // Built around the calling thread's kernel id.
    ASSERT_TRUE(EMBProcessInit(&process, pid_t(syscall(SYS_gettid)), nullptr));
    // The process's times as the system counts them just before and just after the record: a process of a
    // fast build may have used less than a clock tick of either so far.
    auto times = [] {
        rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        // Seconds and microseconds folded into one count, the unit the record's times are compared
        // in: 2 s and 500 us give 2,000,500.
        auto microseconds
            = [](const timeval& time) { return std::int64_t(time.tv_sec) * 1'000'000 + time.tv_usec; };
        return std::pair { microseconds(usage.ru_utime), microseconds(usage.ru_stime) };
    };
    auto before = times();
    auto stats
        = record("process_stats", [&](EMBFile* file) { return EMBProcessRecordStats(&process, file); });
    auto after = times();
    ASSERT_TRUE(stats);
    auto values = stats->get("process_stats").dictionary();
    ASSERT_TRUE(values);
    // Empty column headers make ps print only the two numbers, both in kilobytes.
    auto ps = numbers(::testing::ChildProcess::outputOf({ "/usr/bin/ps", "-o", "vsz=,rss=", "-p", std::to_string(getpid()) }));
    ASSERT_EQ(ps.size(), 2u);
    // ps counts kilobytes; the process grows a little between the two looks.
    EXPECT_NEAR(double(values->get("virtual").integerValue()) / 1024, double(ps[0]), 64.0 * 1024);
    EXPECT_NEAR(double(values->get("resident").integerValue()) / 1024, double(ps[1]), 16.0 * 1024);
    // The same free memory is expected under both key spellings.
    EXPECT_EQ(values->get("freeMem").integerValue(), values->get("free_mem").integerValue());
    for (const char* key : { "active", "inactive", "freeMem" })
        EXPECT_GT(values->get(key).integerValue(), 0) << key;
    EXPECT_TRUE(values->contains("wired"));
    // Each recorded time must lie between the readings taken just before and just after the record
    // was written.
    EXPECT_GE(values->get("user_time").integerValue(), before.first);
    EXPECT_LE(values->get("user_time").integerValue(), after.first);
    EXPECT_GE(values->get("sys_time").integerValue(), before.second);
    EXPECT_LE(values->get("sys_time").integerValue(), after.second);
}

TEST_F(EMBProcessRecordsTest, NamesEachThreadAndTheQueueItWorksFor)
{
    std::promise<pid_t> namedThread;
    std::atomic<bool> done { false };
    // Names itself, hands back its kernel id, then stays alive polling done so it is still listed
    // when both records are taken.
    std::thread named([&] {
        pthread_setname_np(pthread_self(), "say \"cheese\"");
        namedThread.set_value(pid_t(syscall(SYS_gettid)));
        while (!done)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    platform::foundation::DispatchQueue queue("com.zorvik.tests.records");
    std::promise<pid_t> queueThread;
    // The task reports the id of the thread that ran it; that thread is expected to carry the
    // queue's label.
    queue.async([&] { queueThread.set_value(pid_t(syscall(SYS_gettid))); });
    pid_t namedTid = namedThread.get_future().get();
    pid_t queueTid = queueThread.get_future().get();

    EMBProcess process;
    ASSERT_TRUE(EMBProcessInit(&process, pid_t(syscall(SYS_gettid)), nullptr));
    auto names
        = record("thread_names", [&](EMBFile* file) { return EMBProcessRecordThreadNames(&process, file); });
    auto labels = record("dispatch_queue_names",
        [&](EMBFile* file) { return EMBProcessRecordDispatchQueueNames(&process, file); });
    // Released only after both records, so the named thread appears in each.
    done = true;
    named.join();
    ASSERT_TRUE(names && labels);
    auto nameList = names->get("thread_names").array();
    auto labelList = labels->get("dispatch_queue_names").array();
    // Both arrays are indexed like process.threads, one entry per listed thread.
    ASSERT_EQ(nameList->size(), process.threadCount);
    ASSERT_EQ(labelList->size(), process.threadCount);
    int seen = 0;
    for (std::uint32_t i = 0; i < process.threadCount; ++i) {
        pid_t tid = process.threads[i];
        if (tid == namedTid) {
            EXPECT_EQ(nameList->at(i).stringValue(), "say \"cheese\"");
            EXPECT_EQ(labelList->at(i).stringValue(), "") << "works for no queue";
            ++seen;
        }
        if (tid == queueTid) {
            EXPECT_EQ(labelList->at(i).stringValue(), "com.zorvik.tests.records");
            ++seen;
        }
    }
    // Both threads must have been found among those listed.
    EXPECT_EQ(seen, 2);
}

TEST_F(EMBProcessRecordsTest, RuntimeHasNoSelectorAndNoCrashInformation)
{
    EMBProcess process;
    // No EMBProcessInit call precedes this record; it must still hold an empty selector and a
    // present, empty array of crash information entries.
    auto runtime
        = record("runtime", [&](EMBFile* file) { return EMBProcessRecordRuntimeInfo(&process, file); });
    ASSERT_TRUE(runtime);
    auto values = runtime->get("runtime").dictionary();
    ASSERT_TRUE(values);
    EXPECT_EQ(values->get("objc_selector").stringValue(), "");
    ASSERT_TRUE(values->get("crash_info_entries").array());
    EXPECT_EQ(values->get("crash_info_entries").array()->size(), 0u);
}

TEST_F(EMBProcessRecordsTest, NoDebuggerTracesTheTests)
{
    // The page size the host reports must match sysconf's.
    EXPECT_FALSE(EMBProcessDebuggerAttached());
    EXPECT_EQ(EMBHostGetPageSize(), std::size_t(sysconf(_SC_PAGESIZE)));
}

}
}
