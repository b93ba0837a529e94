/*
 * Runs crash-capture scenarios in a child copy of this test binary and reads back what they left.
 * The parent builds a command with crashChildCommand or startCaptureChild that reruns the binary,
 * filtered to CaptureChild.DISABLED_Run, and passes the scenario name, report directory and
 * custom-exception count in environment variables. That test finds the name in the registry that
 * static CaptureScenarioRegistration objects fill, sets captureParameters, runs beforeSetUp, sets
 * up capture, waits for set-up and image records, then runs the scenario. The child reports
 * through say(); the parent picks those lines out with scenarioLine or scenarioOutput and reads
 * the record files with readRecords, imageHolding and crashedThread.
 */
#include "kit/crash/capture/tests/CaptureChild.h"

#include "kit/crash/capture/EMBBinaryImage.h"
#include "kit/crash/capture/EMBContext.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <thread>
#include <unistd.h>

namespace kit::testing {
namespace {

// These variables carry the parent's choices into the child, where CaptureChild.DISABLED_Run reads
// them back.
constexpr const char* kScenarioVariable { "ZORVIK_CAPTURE_SCENARIO" };
constexpr const char* kCaptureDirectoryVariable { "ZORVIK_CAPTURE_DIRECTORY" };
constexpr const char* kCustomExceptionsVariable { "ZORVIK_CAPTURE_CUSTOM_EXCEPTIONS" };
// The marker sets scenario lines apart from the test runner's and the kit's own output on the same
// stream.
constexpr std::string_view kSaid { "scenario: " };

}

std::map<std::string, CaptureScenario>& captureScenarios()
{
    // A function-local static, so registrations made by other files' static initializers find the
    // map built, whatever order those files initialize in.
    static std::map<std::string, CaptureScenario> scenarios;
    return scenarios;
}

CaptureScenarioRegistration::CaptureScenarioRegistration(
    const std::string& name, std::function<void()> run, std::function<void()> beforeSetUp)
{
    // emplace keeps the first scenario registered under a name; a later one with the same name is
    // dropped.
    captureScenarios().emplace(name, CaptureScenario { std::move(run), std::move(beforeSetUp) });
}

std::vector<std::string> crashChildCommand(
    const std::string& testName, std::vector<std::string> environment, bool underDebugger)
{
    char self[PATH_MAX] {};
    // readlink does not null-terminate, so one spare byte in the zeroed buffer keeps the path
    // terminated. On failure the command is empty, and startCaptureChild turns that into nullptr.
    if (readlink("/proc/self/exe", self, sizeof self - 1) < 0)
        return {};
    // env sets each NAME=value that comes before the command it runs, so the child gets these ASan
    // options and the caller's entries without changing this process's environment.
    std::vector<std::string> arguments { "/usr/bin/env",
        "ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0:"
        "use_sigaltstack=0:detect_leaks=0:abort_on_error=1" };
    arguments.insert(arguments.end(), environment.begin(), environment.end());
    if (underDebugger) {
        // Without reading debugging information the debugger starts the program at once.
        arguments.insert(arguments.end(),
            { "gdb", "-batch", "-nx", "-q", "--readnever", "-iex", "set auto-solib-add off", "-ex", "run",
                "--args" });
    }
    // The child entry points are DISABLED_ tests that a normal run skips, hence the first flag.
    // With exception catching off, a thrown exception reaches the crash handlers instead of gtest.
    arguments.insert(arguments.end(),
        { self, "--gtest_also_run_disabled_tests", "--gtest_catch_exceptions=0",
            "--gtest_filter=" + testName });
    return arguments;
}

std::unique_ptr<::testing::ChildProcess> startCaptureChild(
    const std::string& name, const std::filesystem::path& directory, const CaptureChildOptions& options)
{
    auto arguments = crashChildCommand("CaptureChild.DISABLED_Run",
        { std::string(kScenarioVariable) + "=" + name,
            std::string(kCaptureDirectoryVariable) + "=" + directory.string(),
            std::string(kCustomExceptionsVariable) + "=" + std::to_string(options.maximumCustomExceptions) },
        options.underDebugger);
    if (arguments.empty())
        return nullptr;
    return std::make_unique<::testing::ChildProcess>(arguments);
}

bool waitForCaptureSetUp()
{
    auto limit = std::chrono::steady_clock::now() + kCaptureChildLimit;
    while (!EMBContextIsInitialized()) {
        // A null read-only context means set-up never began, so waiting longer cannot help.
        // Otherwise it polls every millisecond until the limit.
        if (EMBCurrentContext().readOnly.load() == nullptr || std::chrono::steady_clock::now() >= limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

EMBContextInitParameters& captureParameters()
{
    static EMBContextInitParameters params;
    return params;
}

void say(const std::string& line)
{
    // write goes straight to the descriptor without stdio's buffer, so the line is already out if
    // the scenario crashes right after.
    std::string text = std::string(kSaid) + line + "\n";
    (void)!write(STDOUT_FILENO, text.data(), text.size());
}

std::optional<std::string> scenarioLine(::testing::ChildProcess& child)
{
    // Lines without the marker are skipped. The loop ends when readLine returns nothing within the
    // limit.
    while (auto line = child.readLine(kCaptureChildLimit)) {
        if (line->starts_with(kSaid))
            return line->substr(kSaid.size());
    }
    return std::nullopt;
}

std::string scenarioOutput(::testing::ChildProcess& child)
{
    std::string said;
    std::string all = child.readAll(kCaptureChildLimit);
    std::size_t start = 0;
    // Splits on line feeds, and a last piece without one still counts. Example: "x\nscenario:
    // a\nscenario: b" gives "a\nb\n".
    while (start < all.size()) {
        std::size_t end = all.find('\n', start);
        std::string line = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (line.starts_with(kSaid))
            said += line.substr(kSaid.size()) + "\n";
        start = end == std::string::npos ? all.size() : end + 1;
    }
    return said;
}

std::vector<nlohmann::json> readRecords(const std::filesystem::path& file)
{
    std::vector<nlohmann::json> records;
    std::ifstream input(file);
    std::string line;
    while (std::getline(input, line)) {
        // With exceptions off, parse returns a discarded value instead of throwing, so a line cut
        // short is skipped.
        auto record = nlohmann::json::parse(line, nullptr, false);
        if (!record.is_discarded())
            records.push_back(std::move(record));
    }
    return records;
}

std::string imageHolding(const std::filesystem::path& directory, std::uint64_t address, std::uint64_t* offset)
{
    for (const auto& record : readRecords(directory / "binary_images.embrecord")) {
        if (!record.contains("load"))
            continue;
        const auto& load = record["load"];
        std::uint64_t base = load["base"];
        std::uint64_t size = load["size"];
        // Example: base 0x1000 and size 0x200 cover 0x1000 to 0x11ff, so address 0x1010 gives
        // offset 0x10 and that image's path.
        if (address >= base && address < base + size) {
            if (offset != nullptr)
                *offset = address - base;
            return load["path"];
        }
    }
    return {};
}

nlohmann::json crashedThread(const std::vector<nlohmann::json>& records)
{
    for (const auto& record : records) {
        if (!record.contains("threads"))
            continue;
        for (const auto& thread : record["threads"]) {
            if (thread.value("crashed", false))
                return thread;
        }
    }
    // A JSON null, which callers can test with is_null().
    return nullptr;
}

// The child's side: set up capture as the crash reporting controller does, then run the scenario.
TEST(CaptureChild, DISABLED_Run)
{
    const char* name = std::getenv(kScenarioVariable);
    const char* directory = std::getenv(kCaptureDirectoryVariable);
    ASSERT_NE(name, nullptr);
    ASSERT_NE(directory, nullptr);
    auto scenario = captureScenarios().find(name);
    ASSERT_NE(scenario, captureScenarios().end()) << name;
    const char* customExceptions = std::getenv(kCustomExceptionsVariable);
    EMBContextInitParameters& params = captureParameters();
    params.apiKey = "0123456789abcdef0123456789abcdef01234567";
    params.reportDirectory = directory;
    params.reportIdentifier = "7d3c2a10b1e44c5f9c8e2f6a5b4d3c21";
    params.installIdentifier = "0C4F5C8E-6B1D-4F7A-9E2B-3A1D5C7E9F00";
    // A missing variable or a count of zero or less leaves custom exceptions off; atoi of a
    // non-number gives 0.
    params.customExceptionsEnabled = customExceptions != nullptr && std::atoi(customExceptions) > 0;
    params.maximumCustomExceptions = customExceptions != nullptr ? unsigned(std::atoi(customExceptions)) : 0;
    // beforeSetUp runs before EMBContextInitialize, so it can change captureParameters or put
    // signal actions in place for capture to find.
    if (scenario->second.beforeSetUp)
        scenario->second.beforeSetUp();
    EMBContextInitialize(&params);
    // Set-up and the images' records go on on queues of their own: a scenario crashes a program that has
    // run long enough to have them done and on disk, as an app has by the time it crashes.
    waitForCaptureSetUp();
    EMBBinaryImageWaitForRecords();
    scenario->second.run();
}

std::string textFromHex(const std::string& digits)
{
    std::string text;
    // Two digits at a time; an odd last digit is ignored, so "486" gives "H".
    for (std::size_t at = 0; at + 1 < digits.size(); at += 2)
        text += char(std::stoi(digits.substr(at, 2), nullptr, 16));
    return text;
}

}
