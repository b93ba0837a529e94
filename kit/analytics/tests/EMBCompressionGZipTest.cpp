/*
 * Checks the gzip packaging of log files. The whole-file call and the stream call both take a
 * symbol lookup, so a test can leave out one zlib function and make compression fail. The tests
 * check that the output is a gzip member that inflates back to the source for empty, small,
 * multi-chunk and incompressible input. They also check the failures for missing functions and for
 * unopenable source or destination, and that a separate program linking only the kit writes a file
 * Python's gzip module reads.
 */
#include "kit/analytics/EMBCompressionGZip.h"

#include "kit/analytics/tests/EventLogLines.h"
#include "testing/ChildProcess.h"
#include "testing/TemporaryDirectory.h"
#include "testing/backend/CrashReportStore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>

namespace kit {
namespace {

namespace fs = std::filesystem;

// The process's own functions, less the one named `missing`.
template<const char* missing> void* lookupWithout(const char* name)
{
    // Any name other than `missing` goes to the default lookup, so only that one function appears
    // absent.
    return std::strcmp(name, missing) == 0 ? nullptr : EMBDefaultSymbolLookup(name);
}
// Non-type template arguments of pointer type need objects with linkage, hence these
// namespace-scope arrays instead of string literals.
constexpr char kDeflate[] = "deflate";
constexpr char kDeflateInit[] = "deflateInit2_";

class EMBCompressionGZipTest : public ::testing::Test {
protected:
    fs::path source(const std::string& content)
    {
        auto path = directory.path() / "1.log";
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    ::testing::TemporaryDirectory directory;
    fs::path destination { directory.path() / "1.log.zip" };
};

TEST_F(EMBCompressionGZipTest, WritesAGzipMemberThatInflatesToTheFile)
{
    std::string lines;
    // Grows past 50,000 bytes so that the compressor works through several input chunks.
    for (int index = 0; lines.size() < 50'000; ++index)
        lines += "1421236800" + std::to_string(index) + "\tapp_launched\t16\t{\"eventId\":\"E-1\"}\n";
    // A fixed seed keeps the incompressible bytes the same on every run.
    std::mt19937 random(7);
    std::string noise(20'000, '\0');
    for (auto& byte : noise)
        byte = static_cast<char>(random());

    struct Case {
        const char* name;
        std::string content;
    };
    // Noise compresses to more than its chunk size: each chunk's output is written whole all the same.
    const Case cases[] = { { "an empty file", "" }, { "one line", "5\tk\n" },
        { "many chunks of lines", lines }, { "bytes that do not compress", noise } };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ASSERT_TRUE(EMBCompressionGZipFile(source(test.content), destination));
        auto packed = test::readFile(destination);
        // 18 bytes is the smallest possible gzip member: a 10-byte header plus an 8-byte trailer.
        ASSERT_GE(packed.size(), 18u);
        // The two gzip magic bytes.
        EXPECT_EQ(packed.substr(0, 2), "\x1f\x8b");
        EXPECT_EQ(testing::CrashReportStore::gunzip(packed), test.content);
    }
}

TEST_F(EMBCompressionGZipTest, FailsWithoutZlibOrAFileToReadOrWrite)
{
    auto log = source("5\tk\n");
    EXPECT_FALSE(EMBCompressionGZipFile(log, destination, lookupWithout<kDeflate>));
    EXPECT_FALSE(EMBCompressionGZipFile(log, destination, lookupWithout<kDeflateInit>));
    EXPECT_FALSE(EMBCompressionGZipFile(directory.path() / "missing.log", destination));
    // The destination's parent directory does not exist, so the output cannot be created.
    EXPECT_FALSE(EMBCompressionGZipFile(log, directory.path() / "missing" / "1.log.zip"));

    FILE* input = std::fopen(log.c_str(), "r");
    FILE* output = std::fopen(destination.c_str(), "w+");
    ASSERT_TRUE(input && output);
    EXPECT_EQ(EMBCompressionGZipSrcToDest(input, output, lookupWithout<kDeflate>), -1);
    // The same open streams still compress fully after the failed call, as the read-back below
    // shows.
    EXPECT_EQ(EMBCompressionGZipSrcToDest(input, output), 0);
    std::fclose(input);
    std::fclose(output);
    EXPECT_EQ(testing::CrashReportStore::gunzip(test::readFile(destination)), "5\tk\n");
}

TEST_F(EMBCompressionGZipTest, AProgramLinkingTheKitAlonePackagesALogThatPythonsGzipReads)
{
    using namespace std::chrono_literals;
    std::string lines;
    for (int index = 0; index < 500; ++index)
        lines += "1421236800" + std::to_string(index) + "\tcustom\t16\t{\"eventId\":\"E-1\"}\n";
    auto log = source(lines);
    ::testing::ChildProcess probe({ KIT_ANALYTICS_GZIP_PROBE, log.string(), destination.string() });
    EXPECT_EQ(probe.wait(60s), 0) << probe.readAll(1s);
    ::testing::ChildProcess python({ "/usr/bin/python3", "-c",
        "import gzip, sys; sys.stdout.buffer.write(gzip.open(sys.argv[1]).read())", destination.string() });
    auto read = python.readAll(60s);
    EXPECT_EQ(python.wait(10s), 0);
    // On a mismatch only the sizes are printed, not the 500 lines.
    EXPECT_TRUE(read == lines) << read.size() << " bytes read back of " << lines.size();
}
}
}
