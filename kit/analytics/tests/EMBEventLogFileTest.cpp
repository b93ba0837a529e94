/*
 * Tests the event log file layer. EMBEventLogEventFile formats events as tab-separated lines and
 * appends them through EMBEventLogFile, which appends raw bytes, reads them back, truncates and
 * reports its size. Each test works in its own temporary directory. A process-wide file size limit
 * forces a partial write, so the test can check that a half-written line is rolled back.
 */
#include "kit/analytics/EMBEventLogFile.h"
#include "kit/analytics/EMBEventLogEventFile.h"

#include "kit/analytics/EMBAnalyticsMetadataEvent.h"
#include "kit/analytics/EMBEventLogEvent.h"

#include "kit/analytics/tests/EventLogLines.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/resource.h>

namespace kit {
namespace {

namespace fs = std::filesystem;
using platform::foundation::Bytes;
using platform::foundation::Error;

// Copies the characters byte for byte with no terminator, so sizes match the visible text.
Bytes bytesOf(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

class EMBEventLogFileTest : public ::testing::Test {
protected:
    ::testing::TemporaryDirectory directory;
};

TEST_F(EMBEventLogFileTest, AppendsEventLinesToANewOrAnExistingFile)
{
    auto file = EMBEventLogEventFile::create("1.log", directory.path());
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(fs::exists(directory.path() / "1.log"));
    EXPECT_EQ(file->fileSize(), 0u);
    ASSERT_TRUE(file->appendEvent(EMBAnalyticsMetadataEvent(1, 5, bytesOf("{}"))));
    ASSERT_TRUE(file->appendEvent(EMBEventLogEvent(1, 6, "app_launched")));
    // The metadata line (5, metadata, 2, {} joined by tabs, plus a newline) takes 16 bytes, and
    // the app_launched line takes 15, so 31 in all; the 2 matches the two bytes of {}.
    EXPECT_EQ(file->fileSize(), 31u);
    // Dropping the object closes the file before its content is read back from disk.
    file.reset();
    EXPECT_EQ(test::readFile(directory.path() / "1.log"), "5\tmetadata\t2\t{}\n6\tapp_launched\n");

    // Opened again, the file is appended to, never emptied.
    auto reopened = EMBEventLogEventFile::create(directory.path() / "1.log");
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->fileSize(), 31u);
    ASSERT_TRUE(reopened->appendEvent(EMBEventLogEvent(1, 7, "app_terminated")));
    // The 17-byte app_terminated line brings the size from 31 to 48.
    EXPECT_EQ(reopened->fileSize(), 48u);
    EXPECT_EQ(test::readFile(directory.path() / "1.log"),
        "5\tmetadata\t2\t{}\n6\tapp_launched\n7\tapp_terminated\n");
}

TEST_F(EMBEventLogFileTest, ReadsResetsAndGoesOnAppending)
{
    auto file = EMBEventLogFile::create(directory.path() / "0.log");
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->appendData(bytesOf("one\n")));
    // readFromFile returns the whole content and leaves the file open, so appends carry on after a
    // read.
    EXPECT_EQ(file->readFromFile(), bytesOf("one\n"));
    EXPECT_TRUE(file->isOpen());
    ASSERT_TRUE(file->appendData(bytesOf("two\n")));
    EXPECT_EQ(test::readFile(file->fileURL()), "one\ntwo\n");

    // resetFile truncates to zero, and the next append must land at offset 0, not at the old end
    // of the file.
    ASSERT_TRUE(file->resetFile());
    EXPECT_EQ(file->fileSize(), 0u);
    ASSERT_TRUE(file->appendData(bytesOf("three\n")));
    EXPECT_EQ(test::readFile(file->fileURL()), "three\n") << "no gap where the old content was";

    // Deleted under it, the file can be neither read nor opened again.
    fs::remove(file->fileURL());
    std::optional<Error> error;
    // Once the path is gone, the read fails both by returning nullopt and through the error
    // out-parameter, and the file ends up closed.
    EXPECT_EQ(file->readFromFile(&error), std::nullopt);
    EXPECT_TRUE(error);
    EXPECT_FALSE(file->isOpen());
}

TEST_F(EMBEventLogFileTest, ReplacesADirectoryInTheWayAndFailsWhereNoFileCanBe)
{
    // A directory with content in it, not only an empty one, stands at the target path.
    fs::create_directories(directory.path() / "2.log" / "inside");
    auto file = EMBEventLogFile::create(directory.path() / "2.log");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(fs::is_regular_file(directory.path() / "2.log"));

    // create makes no missing parent directories and returns nullptr in that case.
    EXPECT_EQ(EMBEventLogFile::create(directory.path() / "missing" / "0.log"), nullptr);
}

// The process may write files of at most `limit` bytes while it lives; writing past it fails with EFBIG
// instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        // The saved limits are restored by the destructor, so the limit lasts only as long as this
        // object.
        getrlimit(RLIMIT_FSIZE, &m_saved);
        // Ignoring SIGXFSZ turns an over-limit write into a write that fails with EFBIG, instead
        // of a signal that ends the process.
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        // The hard limit stays as saved, so the destructor can raise the soft limit back; only the
        // soft limit is lowered.
        rlimit limited { limit, m_saved.rlim_max };
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_saved {};
    void (*m_handler)(int) { nullptr };
};

TEST_F(EMBEventLogFileTest, AnAppendTheDiskTakesOnlyInPartIsUndone)
{
    auto file = EMBEventLogEventFile::create(directory.path() / "2.log");
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->appendEvent(EMBEventLogEvent(2, 1, "first")));
    std::optional<Error> error;
    {
        // The file holds 8 bytes, so the limit is 12: only 4 bytes of the new line fit, which
        // leaves a partial write the file must undo.
        FileSizeLimit limit(file->fileSize() + 4);
        EXPECT_FALSE(file->appendEvent(EMBEventLogEvent(2, 2, "second", bytesOf("payload")), &error));
    }
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), EFBIG);
    // The size is back to the 8 bytes of the first line after the failed append.
    EXPECT_EQ(file->fileSize(), 8u);
    EXPECT_EQ(test::readFile(file->fileURL()), "1\tfirst\n") << "no half line is left";
    // The next append starts right after the first line, with nothing left between them.
    ASSERT_TRUE(file->appendEvent(EMBEventLogEvent(2, 3, "third")));
    EXPECT_EQ(test::readFile(file->fileURL()), "1\tfirst\n3\tthird\n");
}

}
}
