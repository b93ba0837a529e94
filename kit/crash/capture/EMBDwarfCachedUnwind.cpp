#include "kit/crash/capture/EMBDwarfCachedUnwind.h"

#include "kit/crash/capture/EMBMemoryReader.h"
#include "kit/crash/capture/EMBSDKLog.h"

#include <cstdint>

// The cached way of unwinding: plain rows from a rule cache applied to registers held in locals, over stack
// read in place. EMBDwarfUnwind.cpp holds the full way, by the image's tables.
namespace kit {
namespace {

// The registers a plain row may change, held in locals while a walk goes from one cached row to the next
// (where the compiler keeps them in registers) and given back to the frame where it stops.
struct PlainRegisters {
    std::uint64_t pc { 0 };
    std::uint64_t sp { 0 };
    std::uint64_t rbx { 0 };
    std::uint64_t rbp { 0 };
    std::uint64_t r12 { 0 };
    std::uint64_t r13 { 0 };
    std::uint64_t r14 { 0 };
    std::uint64_t r15 { 0 };

    explicit PlainRegisters(const std::uint64_t* registers)
        : pc(registers[kEMBDwarfRegisterRIP])
        , sp(registers[kEMBDwarfRegisterRSP])
        , rbx(registers[3])
        , rbp(registers[kEMBDwarfRegisterRBP])
        , r12(registers[12])
        , r13(registers[13])
        , r14(registers[14])
        , r15(registers[15])
    {
    }

    void store(std::uint64_t* registers) const
    {
        registers[kEMBDwarfRegisterRIP] = pc;
        registers[kEMBDwarfRegisterRSP] = sp;
        registers[3] = rbx;
        registers[kEMBDwarfRegisterRBP] = rbp;
        registers[12] = r12;
        registers[13] = r13;
        registers[14] = r14;
        registers[15] = r15;
    }
};

// The CFA by a plain row: its register plus its offset. The stack pointer, which compiled code without frame
// pointers names throughout, comes straight through; the frame pointer is tried before the rest, and the
// registers no plain row changes are read from the frame's. False for a number that names no register (a
// damaged row).
inline bool plainRowCfa(const EMBDwarfPlainRow& row, const PlainRegisters& plain,
    const std::uint64_t* registers, std::uint64_t* cfa)
{
    std::uint64_t base = plain.sp;
    if (row.cfaRegister != kEMBDwarfRegisterRSP) [[unlikely]] {
        switch (row.cfaRegister) {
        case kEMBDwarfRegisterRBP:
            base = plain.rbp;
            break;
        case 3:
            base = plain.rbx;
            break;
        case 12:
            base = plain.r12;
            break;
        case 13:
            base = plain.r13;
            break;
        case 14:
            base = plain.r14;
            break;
        case 15:
            base = plain.r15;
            break;
        case kEMBDwarfRegisterRIP:
            base = plain.pc;
            break;
        default:
            if (row.cfaRegister >= kEMBDwarfRegisterCount)
                return false;
            base = registers[row.cfaRegister];
            break;
        }
    }
    *cfa = base + std::uint64_t(std::int64_t(row.cfaOffset));
    return true;
}

std::uint64_t firstSlotOf(const EMBDwarfPlainRow& row, std::uint64_t cfa)
{
    return cfa + std::uint64_t(std::int64_t(row.firstSlot) * 8);
}

// Sets `value` to the word in its slot when `saved`, the row's mask, holds register `index` of
// kPreservedRegisters. A slot past the row's slots (only in a damaged row) is never read: `slots` holds no
// more than those.
__attribute__((always_inline)) inline void restoreSaved(const EMBDwarfPlainRow& row, std::uint32_t saved,
    std::uint32_t index, const std::uint64_t* slots, std::uint64_t* value)
{
    if ((saved & (1u << index)) != 0) {
        std::uint32_t slot = row.slot(index);
        if (slot < row.slotCount)
            *value = EMBLoadReadableWord(&slots[slot]);
    }
}

// Moves `plain` to the caller by `row`, whose slots (slotCount words, readable) are at `slots`: each
// preserved register saved is loaded, each undefined set to 0, the PC is the return address (saved,
// undefined: 0, or kept) and the stack pointer the CFA. Written out register by register, so that the
// registers stay in locals, and skipped at once for the many rows that save none.
__attribute__((always_inline)) inline void restore(
    const EMBDwarfPlainRow& row, const std::uint64_t* slots, std::uint64_t cfa, PlainRegisters* plain)
{
    std::uint32_t saved = row.slot(EMBDwarfPlainRow::kSavedMaskByte);
    if (saved != 0) {
        restoreSaved(row, saved, 0, slots, &plain->rbx);
        restoreSaved(row, saved, 1, slots, &plain->rbp);
        restoreSaved(row, saved, 2, slots, &plain->r12);
        restoreSaved(row, saved, 3, slots, &plain->r13);
        restoreSaved(row, saved, 4, slots, &plain->r14);
        restoreSaved(row, saved, 5, slots, &plain->r15);
    }
    if ((row.flags & EMBDwarfPlainRow::kUndefinesPreserved) != 0) [[unlikely]] {
        auto undefined
            = [&row](std::uint32_t index) { return row.slot(index) == EMBDwarfPlainRow::kUndefined; };
        plain->rbx = undefined(0) ? 0 : plain->rbx;
        plain->rbp = undefined(1) ? 0 : plain->rbp;
        plain->r12 = undefined(2) ? 0 : plain->r12;
        plain->r13 = undefined(3) ? 0 : plain->r13;
        plain->r14 = undefined(4) ? 0 : plain->r14;
        plain->r15 = undefined(5) ? 0 : plain->r15;
    }
    std::uint32_t returnAddress = row.returnAddress();
    if (returnAddress < row.slotCount) [[likely]]
        plain->pc = EMBLoadReadableWord(&slots[returnAddress]);
    else if (returnAddress == EMBDwarfPlainRow::kUndefined)
        plain->pc = 0;
    plain->sp = cfa;
}

}

bool EMBDwarfUnwindApplyPlainRow(
    const EMBDwarfPlainRow& row, const EMBMemoryReader* reader, EMBDwarfFrame* frame)
{
    std::uint64_t* registers = frame->context.registers;
    PlainRegisters plain(registers);
    std::uint64_t cfa = 0;
    if (row.slotCount > EMBDwarfPlainRow::kMaxSlots || !plainRowCfa(row, plain, registers, &cfa)) {
        EMBSDKFileLog("%s: Error: damaged cached row\n", __func__);
        return false;
    }
    std::uint64_t buffer[EMBDwarfPlainRow::kMaxSlots];
    const auto* slots
        = static_cast<const std::uint64_t*>(reader->view(firstSlotOf(row, cfa), buffer, 8 * row.slotCount));
    if (slots == nullptr) {
        EMBSDKFileLog("%s: Error: Unable to read CFA value\n", __func__);
        return false;
    }
    bool outermost = row.outermost();
    if (!outermost && cfa == plain.sp) {
        EMBSDKFileLog("%s: Error: Stack pointer hasn't changed\n", __func__);
        return false;
    }
    restore(row, slots, cfa, &plain);
    plain.store(registers);
    frame->outermost = outermost;
    frame->pcIsReturnAddress = (row.flags & EMBDwarfPlainRow::kSignalFrame) == 0;
    return true;
}

std::uint32_t EMBDwarfUnwindCachedFrames(const EMBDwarfRuleCache& cache, const EMBMemoryReader* reader,
    EMBDwarfFrame* frame, std::uint64_t* pcs, std::uint64_t* sps, std::uint32_t capacity)
{
    if (frame->outermost)
        return 0;
    std::uint64_t* registers = frame->context.registers;
    PlainRegisters plain(registers);
    // A return address is looked up one byte back, inside the call.
    std::uint64_t back = frame->pcIsReturnAddress ? 1 : 0;
    std::uint64_t generation = cache.generation();
    // Stack is read in place only inside one run the reader knows readable, so that one check against its
    // bounds covers a frame's slots: first the run holding the first frame's, then, where a frame's slots
    // lie outside it, the run holding those. Where none does the batch ends, and the full way reads them
    // through the reader. Being whole pages, a run is larger than any row's slots.
    std::uint64_t stackStart = 0;
    std::uint64_t stackEnd = 0;
    auto findRun = [&](std::uint64_t address) {
        return reader->knownReadableRun(address, &stackStart, &stackEnd)
            && stackEnd - stackStart >= 8 * std::uint64_t(UINT8_MAX);
    };
    EMBDwarfPlainRow row;
    std::uint64_t rowKey = plain.pc - back;
    std::uint64_t cfa = 0;
    if (!cache.find(rowKey, generation, &row) || !plainRowCfa(row, plain, registers, &cfa)
        || !findRun(firstSlotOf(row, cfa)))
        return 0;
    std::uint64_t span = stackEnd - stackStart;
    bool outermost = false;
    std::uint32_t count = 0;
    for (; count < capacity && !outermost; ++count) {
        // A recursive call returns to the PC of its caller's frame: the row just applied applies again.
        std::uint64_t key = plain.pc - back;
        if (key != rowKey) {
            if (!cache.find(key, generation, &row))
                break;
            rowKey = key;
        }
        if (!plainRowCfa(row, plain, registers, &cfa))
            break;
        std::uint64_t first = firstSlotOf(row, cfa);
        std::uint64_t length = 8 * std::uint64_t(row.slotCount);
        if (first - stackStart > span - length) {
            if (!findRun(first))
                break;
            span = stackEnd - stackStart;
            if (first - stackStart > span - length)
                break;
        }
        bool endsHere = row.outermost();
        // The stack must move; the PC may stay, as it does from one call of a recursive function to the next.
        if (!endsHere && cfa == plain.sp)
            break;
        restore(row, reinterpret_cast<const std::uint64_t*>(first), cfa, &plain);
        back = (row.flags & EMBDwarfPlainRow::kSignalFrame) == 0 ? 1 : 0;
        outermost = endsHere;
        pcs[count] = plain.pc;
        sps[count] = plain.sp;
    }
    plain.store(registers);
    frame->pcIsReturnAddress = back != 0;
    frame->outermost = outermost;
    return count;
}

}
