/*
 * Drives the call-frame interpreter, the DWARF expression evaluator and register lookup with
 * passing and failing inputs, and checks the lines each writes to the SDK log. The fixture points
 * the log at a file in a temporary folder. Each case of the table test deletes that file, sets the
 * path again, runs, then reads the whole log and searches it for the expected fragments.
 */
#include "kit/crash/capture/EMBDwarfExpression.h"
#include "kit/crash/capture/EMBDwarfUnwind.h"
#include "kit/crash/capture/EMBMemoryReader.h"
#include "kit/crash/capture/EMBSDKLog.h"
#include "kit/crash/capture/tests/CfiBuilder.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace kit {
namespace {

/// The SDK log of the call-frame walk, written into a folder of the test's own.
class EMBSDKLogLinesTest : public ::testing::Test {
protected:
    void SetUp() override { EMBSDKLogSetPath(logPath().c_str()); }
    void TearDown() override { EMBSDKLogSetPath(nullptr); }

    std::string logPath() const { return (m_folder.path() / "sdk.log").string(); }
    std::string sdkLog() const
    {
        std::ifstream file(logPath());
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    ::testing::TemporaryDirectory m_folder;
};

// Runs one function's call-frame instructions (a CIE with CFA = rsp + 8, then `instructions`) up to its
// sixteenth byte; answers whether they ran.
bool runLoggedInstructions(std::initializer_list<std::uint8_t> instructions)
{
    testing::CfiBuilder cfi;
    cfi.cie("zR", 0x1b, { 0x0c, 0x07, 0x08, 0x90, 0x01 });
    // The function's addresses start well clear of the CFI bytes, and the state is computed 0x10
    // into its 0x100-byte range.
    std::uint64_t pcBegin = cfi.address() + 0x100000;
    std::size_t fde = cfi.fde(pcBegin, 0x100, instructions);
    EMBDwarfCFIRecord record;
    EMBDwarfState state;
    // The instructions are run only if the FDE parsed; a failure in either step gives false.
    return EMBDwarfParseCFIFromFDERecordOffset(
               &record, cfi.address(), fde, EMBDwarfSection { cfi.address(), cfi.end() })
        && EMBDwarfComputeState(&record, pcBegin + 0x10, &state);
}

// Evaluates a DWARF expression of `operations` with 0x500 as the initial value; answers whether it worked.
bool evaluateLoggedExpression(std::vector<std::uint8_t> operations)
{
    // The expression is prefixed with its length as one byte, so {0x23, 0x08} becomes {2, 0x23,
    // 0x08}; the evaluator is given the vector's own address in this process to read it from.
    std::vector<std::uint8_t> expression { std::uint8_t(operations.size()) };
    expression.insert(expression.end(), operations.begin(), operations.end());
    EMBSafeMemoryReader memory;
    EMBThreadContext context;
    std::uint64_t result = 0;
    return EMBDwarfEvalulateExpression(
        reinterpret_cast<std::uint64_t>(expression.data()), &context, &memory, 0x500, &result);
}

TEST_F(EMBSDKLogLinesTest, TheCallFrameWalkLogsWhatItDoesAndWhereItFails)
{
    struct Case {
        const char* name;
        std::function<bool()> run;
        bool succeeds;
        std::vector<std::string> lines;
    };
    // Fragments are searched for anywhere in the log, not in order; addresses differ between runs,
    // so only the text around them is matched.
    const Case cases[] {
        { "instructions that run",
            [] {
                return runLoggedInstructions({ 0x41, 0x0e, 0x10 });
            },
            true, { "run: Running instructions from 0x", " to 0x" } },
        { "the GNU window save", [] { return runLoggedInstructions({ 0x2d }); }, false,
            { "step: Error: Unimplemented DWARF instruction 0x2d\n",
                "run: Error: Failed to execute dwarf instruction 0x2d\n" } },
        { "an opcode no one knows", [] { return runLoggedInstructions({ 0x1d }); }, false,
            { "step: Error: Unrecognized DWARF instruction 0x1d\n" } },
        { "an expression that works",
            [] {
                // The initial value 0x500 is expected to appear in the log as 500.
                return evaluateLoggedExpression({ 0x23, 0x08 });
            },
            true,
            { "EMBDwarfEvalulateExpression: starting at 0x", " with initial value 500\n",
                "EMBDwarfEvalulateExpression: successfully computed expression result\n" } },
        { "a dereference of three bytes",
            [] {
                // For this case the log must name argument 3 as unrecognized, then report the
                // failed opcode.
                return evaluateLoggedExpression({ 0x94, 0x03 });
            },
            false,
            { "Error: unrecognized DW_OP_deref_size argument 3\n",
                "EMBDwarfEvalulateExpression: Error: failed to execute DWARF machine opcode\n" } },
        { "register 17",
            [] {
                EMBThreadContext context;
                std::uint64_t value = 0;
                // Register number 17 is expected to be refused, with a log line naming it.
                return EMBDwarfUnwindGetRegisterValue(&context, 17, &value);
            },
            false, { "EMBDwarfUnwindGetRegisterValue: Error: Unrecognized get register number 17\n" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting each case with no log file keeps an earlier case's lines from matching this
        // one's fragments.
        std::filesystem::remove(logPath());
        EMBSDKLogSetPath(logPath().c_str());
        EXPECT_EQ(c.run(), c.succeeds);
        std::string log = sdkLog();
        for (const auto& line : c.lines)
            EXPECT_NE(log.find(line), std::string::npos) << line << " in\n" << log;
    }
}

}
}
