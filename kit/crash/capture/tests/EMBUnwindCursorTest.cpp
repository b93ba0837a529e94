#include "kit/crash/capture/EMBUnwindCursor.h"
#include "kit/crash/capture/EMBBinaryImage.h"
#include "kit/crash/capture/EMBSDKLog.h"
#include "kit/crash/capture/EMBThreadState.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kit {
namespace {

// Addresses in no image: the walk can only follow the frame-pointer chain through them.
constexpr std::uint64_t kNoImage { 0x10000 };

std::vector<std::uint64_t> walk(const EMBThreadState& state)
{
    EMBUnwindCursor cursor;
    std::vector<std::uint64_t> pcs;
    if (!EMBUnwindCursorInit(&cursor, &state))
        return pcs;
    while (EMBUnwindNextFrame(&cursor))
        pcs.push_back(EMBUnwindCursorPC(&cursor));
    return pcs;
}

class EMBUnwindCursorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EMBBinaryImageInit((m_folder.path() / "images.embrecord").c_str());
        EMBSDKLogSetPath((m_folder.path() / "sdk.log").c_str());
    }
    void TearDown() override
    {
        EMBSDKLogSetPath(nullptr);
        EMBBinaryImageDeinit();
    }

    std::string sdkLog() const
    {
        std::ifstream file(m_folder.path() / "sdk.log");
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // A stack of frame records chained from the lowest: {caller's frame pointer, return address}.
    EMBThreadState chain(std::size_t frames)
    {
        m_stack.assign(2 * frames + 8, 0);
        for (std::size_t i = 0; i < frames; ++i) {
            std::uint64_t* record = &m_stack[4 + 2 * i];
            record[0] = i + 1 < frames ? reinterpret_cast<std::uint64_t>(record + 2) : 0;
            record[1] = kNoImage + 16 * (i + 1);
        }
        EMBThreadState state;
        state.registers[kEMBRegisterRIP] = kNoImage;
        state.registers[kEMBRegisterRSP] = reinterpret_cast<std::uint64_t>(&m_stack[0]);
        state.registers[kEMBRegisterRBP] = reinterpret_cast<std::uint64_t>(&m_stack[4]);
        return state;
    }

    ::testing::TemporaryDirectory m_folder;
    std::vector<std::uint64_t> m_stack;
};

TEST_F(EMBUnwindCursorTest, FollowsTheFramePointerChainOutsideEveryImage)
{
    auto pcs = walk(chain(3));
    EXPECT_EQ(pcs, (std::vector<std::uint64_t> { kNoImage, kNoImage + 16, kNoImage + 32, kNoImage + 48 }));
}

TEST_F(EMBUnwindCursorTest, StopsAtFiveHundredAndTwelveFrames)
{
    EXPECT_EQ(walk(chain(600)).size(), kEMBUnwindMaxFrames);
}

TEST_F(EMBUnwindCursorTest, AZeroFramePointerAfterTheFirstFrameGivesOneFrame)
{
    EMBThreadState state = chain(3);
    state.registers[kEMBRegisterRBP] = 0;
    EXPECT_EQ(walk(state), std::vector<std::uint64_t> { kNoImage });
}

TEST_F(EMBUnwindCursorTest, InvalidPCOrStackPointerGivesNoFrame)
{
    for (auto reg : { kEMBRegisterRIP, kEMBRegisterRSP }) {
        EMBThreadState state = chain(3);
        state.registers[reg] = 4095;
        EXPECT_TRUE(walk(state).empty()) << kEMBThreadRegisterNames[reg];
    }
}

TEST_F(EMBUnwindCursorTest, AChainThatTurnsBackEnds)
{
    EMBThreadState state = chain(3);
    m_stack[4 + 2] = reinterpret_cast<std::uint64_t>(&m_stack[4]);
    EXPECT_EQ(walk(state), (std::vector<std::uint64_t> { kNoImage, kNoImage + 16 }));
}

__attribute__((noinline)) std::uint64_t returnAddressInThisProgram()
{
    return reinterpret_cast<std::uint64_t>(__builtin_return_address(0));
}

TEST_F(EMBUnwindCursorTest, ALeafWithoutItsFrameYieldsItsCallerByStackScan)
{
    // A leaf stopped before pushing its frame pointer: the return address sits just above the stack
    // pointer, under words that point nowhere, and the frame pointer is still its caller's.
    std::uint64_t caller = returnAddressInThisProgram();
    EMBThreadState state = chain(2);
    m_stack[0] = 0x1234;
    m_stack[1] = kNoImage + 8;
    m_stack[2] = caller;
    auto pcs = walk(state);
    ASSERT_GE(pcs.size(), 2u);
    EXPECT_EQ(pcs[0], kNoImage);
    EXPECT_EQ(pcs[1], caller);
    // The log shows each word the scan looked at, up to the one it took.
    std::string trace;
    for (std::size_t i = 0; i < 3; ++i) {
        char lines[160];
        std::snprintf(lines, sizeof lines,
            "EMBUnwindStackScan: Checking address %p => %p\nEMBUnwindStackScan: Checking for executable %p\n",
            static_cast<void*>(&m_stack[i]), reinterpret_cast<void*>(m_stack[i]),
            reinterpret_cast<void*>(m_stack[i]));
        trace += lines;
    }
    trace += "stepToCaller: Stack scan successful\n";
    EXPECT_NE(sdkLog().find("stepToCaller: Attempting stack scan\n" + trace), std::string::npos) << sdkLog();
}

__attribute__((noinline)) int justCalled(int value)
{
    return value * 3;
}

TEST_F(EMBUnwindCursorTest, TheFirstFramesPCIsWhereTheThreadStoppedNotAReturnAddress)
{
    // Stopped on the first instruction of a function, just called: lowered by one, the PC would fall into
    // whatever lies before the function, whose rules do not hold here.
    std::uint64_t caller = returnAddressInThisProgram();
    m_stack.assign(8, 0);
    m_stack[0] = caller;
    EMBThreadState state;
    state.registers[kEMBRegisterRIP] = reinterpret_cast<std::uint64_t>(&justCalled);
    state.registers[kEMBRegisterRSP] = reinterpret_cast<std::uint64_t>(&m_stack[0]);
    auto pcs = walk(state);
    ASSERT_GE(pcs.size(), 2u);
    EXPECT_EQ(pcs[0], state.pc());
    EXPECT_EQ(pcs[1], caller);
}

}
}
