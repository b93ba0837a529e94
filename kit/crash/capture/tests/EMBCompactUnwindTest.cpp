/*
 * Checks the compact-unwind reader against a fixture Mach-O image. The fixture's bytes are copied
 * into memory and treated as a loaded image whose base is the copy's address, and llvm-objdump's
 * listing of the same file serves as the reference for each function's range and encoding. Lookups
 * are checked in the compressed second-level pages the file holds, then again after the first
 * index entry is pointed at a regular page built by hand. Each unwind step runs on a FakeStack
 * whose words sit where the encoding says the frame keeps its values.
 */
#include "kit/crash/capture/EMBCompactUnwind.h"
#include "kit/core/EMBMachO.h"
#include "kit/crash/capture/EMBMemoryReader.h"
#include "kit/crash/capture/EMBSDKLog.h"
#include "testing/ChildProcess.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace kit {
namespace {

// One function of the table, as llvm-objdump lists it: offsets from the image's header.
struct Listed {
    std::uint64_t start { 0 };
    std::uint64_t end { 0 };
    std::uint32_t encoding { 0 };
};

// The second-level entries of `--unwind-info`, each ending where the next begins or, for a page's last, at
// the next top-level index's function offset.
std::vector<Listed> listedFunctions(const std::string& output)
{
    // Function offsets of the top-level index; only the last one is used, as the end of the final
    // function.
    std::vector<std::uint64_t> topLevel;
    std::vector<Listed> functions;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        unsigned long start = 0;
        unsigned long page = 0;
        unsigned index = 0;
        unsigned encodingIndex = 0;
        unsigned long encoding = 0;
        // On a second-level line this format stops matching at "2nd level" and returns 2, so such
        // lines fall through to the next pattern.
        if (std::sscanf(line.c_str(), " [%u]: function offset=0x%lx, 2nd level page offset=0x%lx", &index,
                &start, &page)
            == 3) {
            topLevel.push_back(start);
        } else if (std::sscanf(line.c_str(), " [%u]: function offset=0x%lx, encoding[%u]=0x%lx", &index,
                       &start, &encodingIndex, &encoding)
            == 4) {
            // Each entry closes the previous one, so a function ends where the next listed one
            // begins, also across pages.
            if (!functions.empty())
                functions.back().end = start;
            functions.push_back({ start, 0, std::uint32_t(encoding) });
        }
    }
    // The last top-level entry carries no page of its own, and its offset bounds the final
    // function; with no entries at all, nothing is closed.
    if (!functions.empty() && !topLevel.empty())
        functions.back().end = topLevel.back();
    return functions;
}

// The registers a function pushes in its prologue, last pushed first: the order they lie in from the
// stack pointer up, as compact numbers (1 rbx, 2 r12 … 5 r15, 6 rbp).
std::vector<std::uint32_t> pushedRegisters(const std::string& disassembly, const std::string& function)
{
    // An unlisted register name makes at() throw, so a prologue that pushes anything else fails
    // the test loudly rather than decoding wrongly.
    static const std::map<std::string, std::uint32_t> numbers { { "rbx", 1 }, { "r12", 2 }, { "r13", 3 },
        { "r14", 4 }, { "r15", 5 }, { "rbp", 6 } };
    std::vector<std::uint32_t> pushed;
    // The search includes the leading newline and trailing colon so that a name that is a prefix
    // of another does not match; the first getline then consumes the label line itself.
    std::istringstream lines(disassembly.substr(disassembly.find("\n_" + function + ":\n") + 1));
    std::string line;
    std::getline(lines, line);
    // Reads only the unbroken run of pushes at the function's start: the first line without
    // "pushq\t%" ends the prologue.
    while (std::getline(lines, line)) {
        auto at = line.find("pushq\t%");
        if (at == std::string::npos)
            break;
        // The 7 skipped characters are "pushq\t%", and the 3 after them name the register;
        // inserting at the front reverses the push order.
        pushed.insert(pushed.begin(), numbers.at(line.substr(at + 7, 3)));
    }
    return pushed;
}

class EMBCompactUnwindTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto file = EMBMachOFile::initWithPath(CRASH_CAPTURE_COMPACT_FIXTURE);
        ASSERT_TRUE(file);
        // The bytes are copied so that tests can patch and extend the image without touching the
        // file.
        m_image.assign(file->bytes().begin(), file->bytes().end());
        EMBMachOSlice slice { m_image, 0, 0 };
        auto unwindInfo = EMBMachOSliceInitSectionByName(slice, "__TEXT", "__unwind_info");
        auto ehFrame = EMBMachOSliceInitSectionByName(slice, "__TEXT", "__eh_frame");
        ASSERT_TRUE(unwindInfo && ehFrame);
        m_unwindInfo = unwindInfo->offset;
        // Half-open range [offset, offset + size) of __eh_frame, as file offsets like every other
        // offset kept here.
        m_ehFrame = { ehFrame->offset, ehFrame->offset + ehFrame->size };
        m_listing = ::testing::ChildProcess::outputOf(
            { LLVM_OBJDUMP, "--macho", "--unwind-info", CRASH_CAPTURE_COMPACT_FIXTURE });
        m_functions = listedFunctions(m_listing);
        // The tests pick functions by mode and index, so fewer than five entries means the listing
        // or the fixture is not the expected one.
        ASSERT_GE(m_functions.size(), 5u) << m_listing;
        ASSERT_TRUE(init());
    }

    // Adding a file offset to this gives the in-memory address the reader sees, so the copy stands
    // in for a loaded image at its own address.
    std::uint64_t base() const { return reinterpret_cast<std::uint64_t>(m_image.data()); }

    bool init()
    {
        // The context keeps absolute addresses, so it must be rebuilt whenever m_image may have
        // moved.
        return EMBCompactUnwindInit(&m_context, &m_reader, base() + m_unwindInfo, base() + m_ehFrame.start,
            base() + m_ehFrame.end, base());
    }

    // The listed function whose encoding has `mode`.
    Listed withMode(std::uint32_t mode) const
    {
        for (const Listed& function : m_functions) {
            if ((function.encoding & kEMBCompactUnwindModeMask) == mode)
                return function;
        }
        // A zeroed entry signals "none"; callers detect it by its zero encoding.
        return {};
    }

    // Turns the first page into a regular one, appended to the image: same functions, same encodings.
    void rewriteAsRegularPage()
    {
        // Page offsets in the index are relative to the start of __unwind_info, and the page is
        // appended at the image's current end.
        std::uint64_t pageOffset = m_image.size() - m_unwindInfo;
        auto put32 = [&](std::uint32_t value) {
            std::uint8_t bytes[4];
            std::memcpy(bytes, &value, 4);
            m_image.insert(m_image.end(), bytes, bytes + 4);
        };
        // Page kind 2 marks a regular page.
        put32(2);
        // On a little-endian host these are two 16-bit fields: the entries begin 8 bytes into the
        // page, and the count of entries follows. For example, 5 functions give 0x00050008.
        put32(8 | (std::uint32_t(m_functions.size()) << 16));
        for (const Listed& function : m_functions) {
            put32(std::uint32_t(function.start));
            // Regular entries hold each full 32-bit encoding rather than an index into an
            // encodings table, so the listed encoding is written as it stands.
            put32(function.encoding);
        }
        std::uint32_t indexOffset = 0;
        // The header's word at byte 20 gives the offset of the top-level index array.
        std::memcpy(&indexOffset, m_image.data() + m_unwindInfo + 20, 4);
        auto page32 = std::uint32_t(pageOffset);
        // Byte 4 of the first index entry is its second-level page offset; only lookups that land
        // in that first entry's range reach the new page.
        std::memcpy(m_image.data() + m_unwindInfo + indexOffset + 4, &page32, 4);
        // Appending may have reallocated m_image, which moves base(), so the context is set up
        // again.
        ASSERT_TRUE(init());
    }

    std::vector<std::uint8_t> m_image;
    std::uint64_t m_unwindInfo { 0 };
    EMBDwarfSection m_ehFrame;
    std::string m_listing;
    std::vector<Listed> m_functions;
    EMBSafeMemoryReader m_reader;
    EMBCompactUnwindContext m_context;
};

TEST_F(EMBCompactUnwindTest, FindsEachFunctionsEntryAsTheToolListsIt)
{
    for (bool regular : { false, true }) {
        if (regular)
            rewriteAsRegularPage();
        for (const Listed& function : m_functions) {
            // The first and the last byte of each function must both map to that function's entry,
            // which checks both ends of the range search.
            for (std::uint64_t pc : { function.start, function.end - 1 }) {
                EMBCompactUnwindResult result;
                ASSERT_TRUE(EMBCompactUnwindLookup(&m_context, base() + pc, &result))
                    << std::hex << pc << (regular ? " regular" : " compressed");
                EXPECT_EQ(result.encoding, function.encoding) << std::hex << pc;
                EXPECT_EQ(result.functionStart, base() + function.start) << std::hex << pc;
                EXPECT_EQ(result.functionEnd, base() + function.end) << std::hex << pc;
            }
        }
        EMBCompactUnwindResult result;
        // One byte before the first function and the end of the last one both lie outside every
        // range.
        EXPECT_FALSE(EMBCompactUnwindLookup(&m_context, base() + m_functions.front().start - 1, &result));
        EXPECT_FALSE(EMBCompactUnwindLookup(&m_context, base() + m_functions.back().end, &result));
    }
}

TEST_F(EMBCompactUnwindTest, DecodesTheSavedRegistersInTheOrderThePrologueLeavesThem)
{
    std::string disassembly = ::testing::ChildProcess::outputOf(
        { LLVM_OBJDUMP, "--macho", "-d", "--no-show-raw-insn", CRASH_CAPTURE_COMPACT_FIXTURE });
    int checked = 0;
    for (const char* name : { "savesRegisters", "largeStack" }) {
        auto at = disassembly.find("\n_" + std::string(name) + ":\n");
        ASSERT_NE(at, std::string::npos) << name;
        std::uint64_t address
            = std::stoull(disassembly.substr(disassembly.find('\n', at + 1) + 1), nullptr, 16);
        for (const Listed& function : m_functions) {
            // Turns the disassembly's address into the header-relative offset that the unwind
            // listing uses.
            if (function.start != address - 0x100000000)
                continue;
            std::uint32_t registers[6] {};
            std::uint32_t count = 0;
            ASSERT_TRUE(EMBCompactUnwindDecodeRegisters(function.encoding, registers, &count));
            EXPECT_EQ(
                std::vector<std::uint32_t>(registers, registers + count), pushedRegisters(disassembly, name))
                << name;
            ++checked;
        }
    }
    // Confirms that both named functions were found in the listing, so the loop did not pass
    // vacuously.
    EXPECT_EQ(checked, 2);
}

// A stack for one frame: the saved registers and the return address where the entry says they are.
struct FakeStack {
    std::vector<std::uint64_t> words;
    EMBDwarfFrame frame;

    // Four spare words past the frame keep reads just above it inside the vector. The 0x5a pattern
    // and the rbp value 0xbbbb show whether a register was actually taken from the stack.
    FakeStack(std::uint64_t pc, std::size_t bytes, std::uint64_t returnAddress)
        : words(bytes / 8 + 4, 0x5a5a5a5a)
    {
        // The return address occupies the last word below `bytes`, so popping it leaves the stack
        // pointer at address(bytes).
        words[bytes / 8 - 1] = returnAddress;
        frame.context.registers[kEMBDwarfRegisterRIP] = pc;
        frame.context.registers[kEMBDwarfRegisterRSP] = reinterpret_cast<std::uint64_t>(words.data());
        frame.context.registers[kEMBDwarfRegisterRBP] = 0xbbbb;
    }

    std::uint64_t address(std::size_t bytes) const
    {
        return reinterpret_cast<std::uint64_t>(words.data()) + bytes;
    }
};

TEST_F(EMBCompactUnwindTest, UnwindsAFramelessFunctionByItsStackSize)
{
    constexpr std::uint64_t kReturn { 0x7000123 };
    struct Case {
        std::uint32_t mode;
        std::uint64_t frameBytes; // from the stack pointer to just above the return address
    };
    // savesRegisters: three pushes, 16 bytes of locals; largeStack: one push and 0x2000 bytes.
    for (Case c : { Case { kEMBCompactUnwindModeStackImmediate, 48 },
             Case { kEMBCompactUnwindModeStackIndirect, 0x2000 + 16 } }) {
        Listed function = withMode(c.mode);
        ASSERT_NE(function.encoding, 0u) << std::hex << c.mode;
        // The pc is 12 bytes in, past the prologue, so the whole frame is in place.
        FakeStack stack(base() + function.start + 12, c.frameBytes, kReturn);
        ASSERT_TRUE(EMBCompactUnwindLookupAndCompute(&m_context, &stack.frame)) << std::hex << c.mode;
        EXPECT_EQ(stack.frame.context.registers[kEMBDwarfRegisterRIP], kReturn);
        EXPECT_EQ(stack.frame.context.registers[kEMBDwarfRegisterRSP], stack.address(c.frameBytes));
        EXPECT_EQ(stack.frame.context.registers[kEMBDwarfRegisterRBP], 0xbbbbu) << "no rbp saved here";
        EXPECT_TRUE(stack.frame.pcIsReturnAddress);
    }
}

TEST_F(EMBCompactUnwindTest, RestoresRbpOfAFramelessFunctionThatSavedIt)
{
    // Frameless, 32 bytes, two registers saved: rbx then rbp from the lowest address.
    std::uint32_t encoding = kEMBCompactUnwindModeStackImmediate | (4u << 16) | (2u << 10);
    std::uint32_t registers[6] {};
    std::uint32_t count = 0;
    // Two registers chosen from six allow 6 × 5 = 30 permutations; the loop keeps the first that
    // decodes to rbx (1) and then rbp (6).
    for (std::uint32_t permutation = 0; permutation < 30; ++permutation) {
        ASSERT_TRUE(EMBCompactUnwindDecodeRegisters(encoding | permutation, registers, &count));
        if (registers[0] == 1 && registers[1] == 6) {
            encoding |= permutation;
            break;
        }
    }
    ASSERT_EQ(registers[1], 6u);
    FakeStack stack(base() + m_functions[0].start, 32, 0x7000456);
    // With 32 bytes, the return address is word 3, so the two saved registers lie just below it:
    // rbx in word 1 and rbp in word 2.
    stack.words[1] = 0x1111;
    stack.words[2] = 0x6666;
    // DWARF register 3 is rbx; its distinct value shows that the step leaves it as it was.
    stack.frame.context.registers[3] = 0x3333;
    EMBCompactUnwindResult result { encoding, base() + m_functions[0].start, base() + m_functions[0].end };
    ASSERT_TRUE(EMBCompactUnwindComputeRegisters(&m_context, &result, &stack.frame));
    EXPECT_EQ(stack.frame.context.registers[kEMBDwarfRegisterRBP], 0x6666u);
    EXPECT_EQ(stack.frame.context.registers[3], 0x3333u) << "rbx is not restored";
    EXPECT_EQ(stack.frame.context.registers[kEMBDwarfRegisterRIP], 0x7000456u);
}

TEST_F(EMBCompactUnwindTest, FollowsTheFramePointerAndHandsDwarfEntriesToTheFDE)
{
    constexpr std::uint64_t kReturn { 0x7000789 };
    // A framed function past its prologue: rbp points at the saved rbp, the return address above it.
    Listed framed = withMode(kEMBCompactUnwindModeFramePointer);
    FakeStack stack(base() + framed.start + 4, 64, 0);
    // The saved rbp is at rbp (offset 32) and the return address at offset 40, so after the step
    // rsp is rbp + 16, which is offset 48.
    stack.words[4] = stack.address(56);
    stack.words[5] = kReturn;
    stack.frame.context.registers[kEMBDwarfRegisterRBP] = stack.address(32);
    ASSERT_TRUE(EMBCompactUnwindLookupAndCompute(&m_context, &stack.frame));
    EXPECT_EQ(stack.frame.context.registers[kEMBDwarfRegisterRIP], kReturn);
    EXPECT_EQ(stack.frame.context.registers[kEMBDwarfRegisterRBP], stack.address(56));
    EXPECT_EQ(stack.frame.context.registers[kEMBDwarfRegisterRSP], stack.address(48));

    // A leaf left to DWARF, stopped after its first instruction: its CFA is rsp + 8.
    Listed leaf = withMode(kEMBCompactUnwindModeDwarf);
    // An 8-byte stack puts the return address in word 0, at the stack pointer itself.
    FakeStack leafStack(base() + leaf.start + 4, 8, kReturn);
    ASSERT_TRUE(EMBCompactUnwindLookupAndCompute(&m_context, &leafStack.frame));
    EXPECT_EQ(leafStack.frame.context.registers[kEMBDwarfRegisterRIP], kReturn);
    EXPECT_EQ(leafStack.frame.context.registers[kEMBDwarfRegisterRSP], leafStack.address(8));
}

TEST_F(EMBCompactUnwindTest, RefusesWhatItCannotRead)
{
    EMBCompactUnwindContext context;
    EXPECT_FALSE(EMBCompactUnwindInit(&context, &m_reader, 0, 0, 0, base()));
    // The reader must refuse to read at this low address, so setting up the context fails rather
    // than faulting.
    EXPECT_FALSE(EMBCompactUnwindInit(&context, &m_reader, 4096, 0, 0, base())) << "unreadable";
    std::uint32_t version = 2;
    // Patches the header's version word; this fixture's image is discarded after the test.
    std::memcpy(m_image.data() + m_unwindInfo, &version, 4);
    EXPECT_FALSE(init()) << "version 2";
    std::uint32_t registers[6];
    std::uint32_t count = 0;
    // A count of 7 is more than the six registers the compact format can name.
    EXPECT_FALSE(
        EMBCompactUnwindDecodeRegisters(kEMBCompactUnwindModeStackImmediate | (7u << 10), registers, &count));
}

TEST_F(EMBCompactUnwindTest, LogsThePagesItMeetsAndTheStageAFramelessStepFailsAt)
{
    ::testing::TemporaryDirectory folder;
    const auto logPath = folder.path() / "sdk.log";
    auto sdkLogHas = [&](const std::string& line) {
        std::ifstream file(logPath);
        std::stringstream text;
        text << file.rdbuf();
        return text.str().find(line) != std::string::npos;
    };
    // Directs the SDK log to a file so that each stage's messages can be read back.
    EMBSDKLogSetPath(logPath.c_str());

    Listed frameless = withMode(kEMBCompactUnwindModeStackImmediate);
    FakeStack stack(base() + frameless.start + 12, 48, 0x7000123);
    EXPECT_TRUE(EMBCompactUnwindLookupAndCompute(&m_context, &stack.frame));
    EXPECT_TRUE(sdkLogHas("framelessStep: Read PC to be 0x7000123\n"));

    // One register saved, permutation 7 of the 6 there are.
    std::uint32_t registers[6] {};
    std::uint32_t count = 0;
    EXPECT_FALSE(EMBCompactUnwindDecodeRegisters(
        kEMBCompactUnwindModeStackImmediate | (1u << 10) | 7u, registers, &count));
    // The logged number is the encoding in hex: mode bits 2000000, a count of 1 at bit 10 gives
    // 400, plus permutation 7.
    EXPECT_TRUE(
        sdkLogHas("EMBCompactUnwindDecodeRegisters: Error: unable to decompress registers 2000407\n"));

    // rbp saved where the stack cannot be read.
    std::uint32_t savesRbp = kEMBCompactUnwindModeStackImmediate | (4u << 16) | (1u << 10) | 5u;
    ASSERT_TRUE(EMBCompactUnwindDecodeRegisters(savesRbp, registers, &count));
    ASSERT_EQ(registers[0], 6u);
    EMBDwarfFrame unreadable;
    // An rsp of 8 is an address that cannot be read, so loading the saved rbp fails after decoding
    // has succeeded.
    unreadable.context.registers[kEMBDwarfRegisterRSP] = 8;
    EMBCompactUnwindResult result { savesRbp, base() + m_functions[0].start, base() + m_functions[0].end };
    EXPECT_FALSE(EMBCompactUnwindComputeRegisters(&m_context, &result, &unreadable));
    EXPECT_TRUE(sdkLogHas("framelessStep: Error: unable to restore registers\n"));

    rewriteAsRegularPage();
    EMBCompactUnwindResult found;
    EXPECT_TRUE(EMBCompactUnwindLookup(&m_context, base() + m_functions[0].start, &found));
    EXPECT_TRUE(sdkLogHas("lookupRegular: Encountered a regular second-level page\n"));
    // Stops logging to the folder before the temporary directory is removed.
    EMBSDKLogSetPath(nullptr);
}

}
}
