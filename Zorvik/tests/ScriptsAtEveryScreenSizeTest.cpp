#include "Zorvik/tests/StandaloneBackendTest.h"
#include "Zorvik/tests/ZorvikRun.h"
#include "platform/foundation/Files.h"
#include "testing/ChildProcess.h"
#include "testing/TemporaryDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace zorvik::test {
namespace {

using namespace std::chrono_literals;
using ::testing::Each;
using ::testing::HasSubstr;
using ::testing::Not;

/// The sizes `zorvik --screen` offers.
const std::vector<std::string> kScreenSizes { "320x480", "320x568", "375x667", "414x736" };

/// One step of DRIVER.md's road: the bold name that starts its paragraph, and its block of commands.
struct RoadStep {
    std::string name;
    std::string commands;
};

/// DRIVER.md's road, step by step, as a newcomer copies it: the blocks of its section, in order.
std::vector<RoadStep> driverRoad()
{
    auto text = platform::foundation::Files::readText(
        std::filesystem::path(ZORVIK_REPOSITORY_DIR) / "platform/ui/DRIVER.md");
    EXPECT_TRUE(text);
    std::istringstream lines(text.value_or(""));
    std::vector<RoadStep> steps;
    bool inSection = false;
    bool inBlock = false;
    std::string name;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("## "))
            inSection = line == "## The road, step by step";
        if (!inSection)
            continue;
        if (line == "```") {
            inBlock = !inBlock;
            if (inBlock)
                steps.push_back({ name, "" });
        } else if (inBlock) {
            steps.back().commands += line + "\n";
        } else if (line.starts_with("**")) {
            name = line.substr(2, line.find(".**") - 2);
        }
    }
    return steps;
}

std::string joined(const std::vector<RoadStep>& steps)
{
    std::string script;
    for (const auto& step : steps)
        script += step.commands;
    return script;
}

/// A fresh device folder and the standalone back-end, empty, on a port of its own.
class ScriptRunTest : public StandaloneBackendTest {
protected:
    using StandaloneBackendTest::StandaloneBackendTest;

    /// Runs the script file `script` on the device at `screen`, from the repository's folder.
    ProgramRun run(const std::string& script, const std::string& screen)
    {
        InTheRepository here;
        auto arguments = device();
        arguments.insert(arguments.end(), { "--screen", screen, script });
        return runZorvik(arguments);
    }

    /// Writes `commands` into a script file of the test's own and answers its path.
    std::string scriptFile(const std::string& commands)
    {
        auto path = (m_scripts.path() / "road.txt").string();
        std::ofstream(path) << commands;
        return path;
    }

    ::testing::TemporaryDirectory m_scripts;
};

class DriverRoadTest : public ScriptRunTest, public ::testing::WithParamInterface<std::string> { };

TEST_P(DriverRoadTest, TheRoadRunsAsWrittenBlockByBlock)
{
    auto road = driverRoad();
    std::vector<std::string> names;
    for (const auto& step : road)
        names.push_back(step.name);
    ASSERT_EQ(names,
        (std::vector<std::string> { "Sign-up", "VAT registration", "Line items",
            "The rest of the invoice, and Send", "Marking it paid", "The summary" }));

    auto ran = run(scriptFile(joined(road)), GetParam());

    EXPECT_EQ(ran.status, 0) << ran.output;
    EXPECT_THAT(ran.output, Not(HasSubstr("error: ")));
}

INSTANTIATE_TEST_SUITE_P(EveryScreenSize, DriverRoadTest, ::testing::ValuesIn(kScreenSizes),
    [](const auto& info) { return "screen" + info.param; });

TEST_F(ScriptRunTest, TheDriverRoadsLastCheckFailsWhenTheInvoiceWasNotMarkedPaid)
{
    auto road = driverRoad();
    auto paid
        = std::find_if(road.begin(), road.end(), [](auto& step) { return step.name == "Marking it paid"; });
    ASSERT_NE(paid, road.end());
    road.erase(paid);
    auto script = joined(road);
    auto lines = std::count(script.begin(), script.end(), '\n');
    auto last = script.substr(script.rfind('\n', script.size() - 2) + 1);
    last.pop_back();

    auto file = scriptFile(script);

    auto ran = run(file, "320x568");

    EXPECT_EQ(ran.status, 1) << ran.output;
    EXPECT_EQ(linesAfter(ran.output, "error: "),
        std::vector<std::string> {
            file + ":" + std::to_string(lines) + ": " + last + ": the screen does not show \"paid\"" })
        << "only the road's last check fails: the summary's total is there, but outstanding";
}

/// An example script at a screen size.
struct ExampleRun {
    std::string script;
    std::string screen;

    friend std::ostream& operator<<(std::ostream& out, const ExampleRun& run)
    {
        return out << run.script << " at " << run.screen;
    }
};

class ExampleScriptTest : public ScriptRunTest, public ::testing::WithParamInterface<ExampleRun> { };

TEST_P(ExampleScriptTest, RunsToItsEnd)
{
    auto ran = run("examples/" + GetParam().script, GetParam().screen);

    EXPECT_EQ(ran.status, 0) << ran.output;
    EXPECT_THAT(ran.output, Not(HasSubstr("error: ")));
    auto screens = linesAfter(ran.output, "screen ");
    EXPECT_FALSE(screens.empty());
    EXPECT_THAT(screens, Each(GetParam().screen));
}

std::vector<ExampleRun> exampleRuns()
{
    std::vector<ExampleRun> runs;
    for (const auto& screen : kScreenSizes) {
        // The demo at the default size is ZorvikProgramTest's, which reads every step.
        if (screen != "320x568")
            runs.push_back({ "demo.txt", screen });
        runs.push_back({ "first-invoice.txt", screen });
    }
    return runs;
}

/// The scripts a newcomer meets: the examples and DRIVER.md's road.
struct NamedScript {
    const char* name;
    /// The script file, or none for DRIVER.md's road.
    const char* file;

    friend std::ostream& operator<<(std::ostream& out, const NamedScript& script) { return out << script.name; }
};

/// The same scripts with every answer of the back-end a second late, as on a phone's slow network: they
/// wait for what the answers bring, not for a set time.
class SlowBackEndScriptTest : public ScriptRunTest, public ::testing::WithParamInterface<NamedScript> {
protected:
    SlowBackEndScriptTest()
        : ScriptRunTest({ "--delay", "1" })
    {
    }
};

TEST_P(SlowBackEndScriptTest, RunsToItsEndWithEveryAnswerASecondLate)
{
    auto script = GetParam().file ? std::string(GetParam().file) : scriptFile(joined(driverRoad()));

    auto ran = run(script, "320x568");

    EXPECT_EQ(ran.status, 0) << ran.output;
    EXPECT_THAT(ran.output, Not(HasSubstr("error: ")));
}

INSTANTIATE_TEST_SUITE_P(Scripts, SlowBackEndScriptTest,
    ::testing::Values(NamedScript { "demo", "examples/demo.txt" },
        NamedScript { "first_invoice", "examples/first-invoice.txt" }, NamedScript { "driver_road", nullptr }),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    EveryScreenSize, ExampleScriptTest, ::testing::ValuesIn(exampleRuns()), [](const auto& info) {
        auto name = info.param.script.substr(0, info.param.script.find('.')) + "_" + info.param.screen;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

}
}
