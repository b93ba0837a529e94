// The assertion below must fail in every build type.
#undef NDEBUG

#include "kit/crash/capture/EMBCrashMessages.h"

#include "kit/crash/capture/tests/CaptureChild.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cassert>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

// glibc's own allocator, which the sanitizers leave alone: its checks are the C library's.
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void __libc_free(void* block);

namespace kit {
namespace {

using testing::CaptureScenarioRegistration;
using testing::readRecords;
using testing::startCaptureChild;
using testing::textFromHex;

constexpr const char* kStandardError { "stderr.txt" };

// The child's side: what the C library or the C++ runtime prints on the way out goes to a file of the
// report directory, for the parent to compare with the report.
void keepStandardError()
{
    std::string path = std::string(testing::captureParameters().reportDirectory) + "/" + kStandardError;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    dup2(fd, STDERR_FILENO);
    close(fd);
}

__attribute__((noinline)) void checkBalance(int balance)
{
    assert(balance == 0);
}

const CaptureScenarioRegistration failedAssertion("failed-assertion", [] {
    keepStandardError();
    checkBalance(38);
});

const CaptureScenarioRegistration doubleFree("double-free", [] {
    keepStandardError();
    void* volatile block = __libc_malloc(48);
    __libc_free(block);
    __libc_free(block);
});

const CaptureScenarioRegistration uncaught("uncaught-runtime-error", [] {
    keepStandardError();
    throw std::runtime_error("ledger out of balance");
});

// The parent's side.

TEST(EMBCrashMessagesTest, TheReportHoldsTheMessageTheProcessEndedWith)
{
    struct Case {
        const char* scenario;
        /// What the message says; none when the process holds no message.
        const char* says;
    };
    const Case cases[] {
        { "failed-assertion", "Assertion `balance == 0' failed." },
        { "double-free", "free(): double free detected" },
        { "uncaught-runtime-error",
            "terminate called after throwing an instance of 'std::runtime_error'\n"
            "  what():  ledger out of balance\n" },
        { "abort", nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        ::testing::TemporaryDirectory folder;
        auto child = startCaptureChild(c.scenario, folder.path());
        ASSERT_TRUE(child);
        EXPECT_EQ(child->deathSignal(testing::kCaptureChildLimit), SIGABRT);
        nlohmann::json runtime;
        for (const auto& record : readRecords(folder.path() / "signal.embrecord"))
            runtime = record.contains("runtime") ? record["runtime"] : runtime;
        ASSERT_TRUE(runtime.is_object()) << "no runtime record";
        const auto& entries = runtime["crash_info_entries"];
        if (c.says == nullptr) {
            EXPECT_TRUE(entries.empty()) << entries.dump();
            continue;
        }
        EXPECT_EQ(entries.size(), 1u) << entries.dump();
        if (entries.size() != 1)
            continue;
        std::string message = textFromHex(entries[0]);
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
        std::ifstream file(folder.path() / kStandardError);
        std::stringstream printed;
        printed << file.rdbuf();
        EXPECT_NE(printed.str().find(message), std::string::npos)
            << "recorded: " << message << "\nprinted: " << printed.str();
    }
}

}
}
