#include "Zorvik/tests/ZorvikRun.h"
#include "testing/ChildProcess.h"
#include "testing/TemporaryDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zorvik::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

const fs::path kRepository { ZORVIK_REPOSITORY_DIR };

/// `scripts/run` with `arguments`, on the programs this build made; what it wrote to standard output and
/// standard error, and its exit status.
ProgramRun runScript(const std::vector<std::string>& arguments)
{
    // The build's folder holds the program in Zorvik/.
    auto build = fs::path(ZORVIK_PROGRAM).parent_path().parent_path();
    std::vector<std::string> command { "/usr/bin/env", "ZORVIK_RUN_BUILD=" + build.string(), "/bin/sh", "-c",
        "exec \"$0\" \"$@\" 2>&1", (kRepository / "scripts" / "run").string() };
    command.insert(command.end(), arguments.begin(), arguments.end());
    ::testing::ChildProcess run(command);
    EXPECT_TRUE(run.started());
    run.closeInput();
    ProgramRun result;
    result.output = run.readAll(110s);
    result.status = run.wait(10s);
    return result;
}

/// The folder a run says it used for the device.
std::string deviceFolder(const std::string& output)
{
    auto lines = linesAfter(output, "run: back-end on ");
    if (lines.empty())
        return "";
    auto at = lines.front().find("device folder ");
    return at == std::string::npos
        ? ""
        : lines.front().substr(at + 14, lines.front().find(' ', at + 14) - at - 14);
}

const std::string kFirstInvoice = (kRepository / "examples" / "first-invoice.txt").string();

TEST(RunScriptTest, AScriptRunsTheSameEveryTimeOnAFreshDevice)
{
    std::vector<std::string> devices;
    for (int run = 0; run < 2; ++run) {
        auto ran = runScript({ kFirstInvoice });
        EXPECT_EQ(ran.status, 0) << ran.output;
        EXPECT_THAT(ran.output, Not(HasSubstr("error: "))) << "run " << run;
        EXPECT_THAT(ran.output, HasSubstr("\"to Quillon Legal Services Ltd\"")) << "the invoice was sent";
        devices.push_back(deviceFolder(ran.output));
        EXPECT_FALSE(devices.back().empty()) << ran.output;
        EXPECT_FALSE(fs::exists(devices.back())) << "a fresh device goes at the end";
    }
    EXPECT_NE(devices[0], devices[1]);
}

TEST(RunScriptTest, AKeptDeviceMeetsItsAccountAgainOnTheKeptBackEnd)
{
    ::testing::TemporaryDirectory home;
    auto logIn = (home.path() / "log-in.txt").string();
    // The log-in asks the back-end: the script waits for the invoice it lists.
    std::ofstream(logIn) << "screen\ntap 1\ntap 2\ntap 3\ntap 4\nexpect Website design\nwait 0.5\nscreen\n";
    auto device = (home.path() / "device").string();

    auto first = runScript({ "--home", device, kFirstInvoice });
    EXPECT_EQ(first.status, 0) << first.output;
    EXPECT_EQ(deviceFolder(first.output), device);

    auto second = runScript({ "--home", device, logIn });
    EXPECT_EQ(second.status, 0) << second.output;
    EXPECT_THAT(second.output, Not(HasSubstr("does not know"))) << "the back-end kept the account";
    auto screens = linesAfter(second.output, "top: ");
    EXPECT_EQ(
        screens, (std::vector<std::string> { "LoginWithPinViewController", "FoldersViewControllerObjc" }));
    EXPECT_THAT(second.output, HasSubstr("\"Website design\"")) << "the invoice sent in the first run";
    EXPECT_TRUE(fs::exists(device + "/zorvik-backend.sqlite"));
    // The back-end is where the device left it: what the first run's analytics kept for it arrives.
    auto address = [](const std::string& output) {
        auto lines = linesAfter(output, "run: back-end on ");
        return lines.empty() ? "" : lines.front().substr(0, lines.front().find(' '));
    };
    // (Unless another program took the port meanwhile, as the run then says.)
    if (second.output.find("is taken") == std::string::npos) {
        EXPECT_EQ(address(second.output), address(first.output));
        EXPECT_THAT(second.output, Not(HasSubstr("Unable to transmit")));
    }
}

}
}
