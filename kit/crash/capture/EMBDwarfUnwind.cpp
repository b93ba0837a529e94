/*
 * Unwinds one stack frame from DWARF call frame information, turning a frame's registers into its
 * caller's. EMBDwarfUnwindFrame first tries the rule cache, then unwindFully. unwindFully looks up
 * the image for the PC and binary-searches .eh_frame_hdr for the FDE. It runs the CIE and FDE
 * instructions to a state, compacts that into an EMBDwarfRow, caches the row and applies it.
 * Applying a row computes the CFA, then restores each register by its rule, against the CFA and
 * memory read through the EMBMemoryReader. The caller's PC comes from the return address register,
 * and its stack pointer is the CFA.
 */
#include "kit/crash/capture/EMBDwarfUnwind.h"

#include "kit/crash/capture/EMBDwarfCachedUnwind.h"
#include "kit/crash/capture/EMBMemoryReader.h"
#include "kit/crash/capture/EMBSDKLog.h"

#include <cstdint>
#include <cstring>

namespace kit {
namespace {

constexpr std::uint8_t kTableEncoding { 0x3b }; // data-relative, signed 32-bit: fixed-size entries

// The row's counterpart of EMBDwarfGetCFA: an expression in force wins. Otherwise CFA = register +
// offset with wrapping, so a register holding 0x7ff0 with offset 16 gives 0x8000.
bool cfaOf(const EMBDwarfRow* row, const EMBThreadContext* context, const EMBMemoryReader* reader,
    std::uint64_t* cfa)
{
    if (row->cfaExpression != 0) {
        if (!EMBDwarfEvalulateExpression(row->cfaExpression, context, reader, 0, cfa, false)) {
            EMBSDKFileLog("%s: Error: failed to compute CFA expression\n", __func__);
            return false;
        }
        return true;
    }
    if (row->cfaRegister >= kEMBDwarfRegisterCount) {
        EMBSDKFileLog("%s: Error: failed to get CFA\n", __func__);
        return false;
    }
    *cfa = context->registers[row->cfaRegister] + std::uint64_t(row->cfaOffset);
    return true;
}

bool assignRegisters(const EMBDwarfRow* row, const EMBThreadContext* context, std::uint64_t cfa,
    const EMBMemoryReader* reader, EMBDwarfFrame* caller)
{
    // Checked before the register file is indexed with it below.
    std::uint64_t returnAddressRegister = row->returnAddressRegister;
    if (returnAddressRegister >= kEMBDwarfRegisterCount)
        return false;
    EMBThreadContext& next = caller->context;
    // The caller starts as a copy of this frame, so any register the row names no rule for keeps
    // this frame's value.
    next = *context;
    bool outermost = false;
    for (std::uint32_t i = 0; i < row->ruleCount; ++i) {
        const EMBDwarfRow::Rule& compact = row->rules[i];
        if (compact.kind == kEMBDwarfRuleUndefined) {
            // An undefined return address marks the caller outermost, the end of the chain; any
            // other undefined register is just zeroed.
            outermost = outermost || compact.reg == returnAddressRegister;
            next.registers[compact.reg] = 0;
            continue;
        }
        EMBDwarfRule rule { compact.kind, compact.value };
        std::uint64_t value = 0;
        if (!EMBDwarfGetSavedRegister(context, cfa, &rule, reader, &value)) {
            EMBSDKFileLog("%s: Error: Unable to restore register value\n", __func__);
            return false;
        }
        next.registers[compact.reg] = value;
    }
    // This must follow the loop, so that a rule that restores the return address register from the
    // stack is already applied when RIP is taken from it.
    next.registers[kEMBDwarfRegisterRIP] = next.registers[returnAddressRegister];
    next.registers[kEMBDwarfRegisterRSP] = cfa;
    caller->outermost = outermost;
    // The stack must move; the PC may stay, as it does from one call of a recursive function to the next.
    if (!outermost && cfa == context->registers[kEMBDwarfRegisterRSP]) {
        EMBSDKFileLog("%s: Error: Stack pointer hasn't changed\n", __func__);
        return false;
    }
    return true;
}

// Every frame the cached way leaves: a cached row over stack not read yet, else the image's tables,
// searched and run. Kept apart so that the cached way stays small.
__attribute__((noinline)) bool unwindFully(EMBDwarfImageLookup lookup, const EMBMemoryReader* reader,
    EMBDwarfFrame* frame, EMBDwarfRuleCache* cache, std::uint64_t pc)
{
    // A plain row found in the cache is applied directly, skipping the table search.
    EMBDwarfPlainRow plain;
    if (cache != nullptr && cache->find(pc, &plain))
        return EMBDwarfUnwindApplyPlainRow(plain, reader, frame);
    // The generation is taken before the search and handed to insert together with the row
    // computed after it.
    std::uint64_t generation = cache != nullptr ? cache->generation() : 0;
    EMBDwarfRow row;
    EMBDwarfImage image;
    EMBDwarfCFIRecord cfi;
    if (!lookup(pc, &image) || !EMBDwarfFindFDE(&image, pc, &cfi) || !EMBDwarfComputeRow(&cfi, pc, &row))
        return false;
    if (cache != nullptr)
        cache->insert(pc, generation, row);
    EMBDwarfFrame caller;
    // The caller is built in a separate frame and copied over only on success, so a failed unwind
    // leaves *frame as it was.
    if (!EMBDwarfUnwindApplyRow(&row, &frame->context, reader, &caller))
        return false;
    *frame = caller;
    return true;
}

}

bool EMBDwarfFindFDE(const EMBDwarfImage* image, std::uint64_t pc, EMBDwarfCFIRecord* cfi)
{
    std::uint64_t header = image->ehFrameHeader;
    // The cursor starts valid only if the header lies in the section. A bad header makes every
    // parse below fail, and the single check after them catches it.
    EMBDwarfCursor cursor { header, image->section.end, image->section.contains(header) };
    // Data-relative values in the header are taken from the header's own address.
    cursor.dataBase = header;
    std::uint8_t version = EMBParseUint8AndAdvance(&cursor);
    std::uint8_t frameEncoding = EMBParseUint8AndAdvance(&cursor);
    std::uint8_t countEncoding = EMBParseUint8AndAdvance(&cursor);
    std::uint8_t tableEncoding = EMBParseUint8AndAdvance(&cursor);
    // The .eh_frame pointer is read only to step past it.
    EMBParseAddressWithEncodingAndAdvance(&cursor, frameEncoding);
    std::uint64_t count = EMBParseAddressWithEncodingAndAdvance(&cursor, countEncoding);
    // count must fit in the bytes left at 8 per entry: each entry is two signed 32-bit values, a
    // function's start and its FDE, both relative to the header.
    if (!cursor.valid || version != 1 || tableEncoding != kTableEncoding || count == kEMBDwarfInvalidAddress
        || count > (cursor.end - cursor.position) / 8) {
        EMBSDKFileLog("%s: Error: unusable .eh_frame_hdr at %p\n", __func__, reinterpret_cast<void*>(header));
        return false;
    }
    std::uint64_t table = cursor.position;
    // Field 0 is a function's start and field 1 its FDE; e.g. index 2, field 1 reads table bytes
    // 20 to 23.
    auto entry = [&](std::uint64_t index, int field) {
        std::int32_t offset = 0;
        std::memcpy(&offset, reinterpret_cast<const void*>(table + 8 * index + 4 * std::uint64_t(field)), 4);
        return header + std::uint64_t(std::int64_t(offset));
    };
    std::uint64_t low = 0;
    std::uint64_t high = count;
    // Finds the first entry that starts above pc, so entry low - 1 is the last one starting at or
    // below it. With starts 0x100, 0x200, 0x300 and pc 0x250, low ends at 2 and entry 1 is used.
    while (low < high) {
        std::uint64_t middle = low + (high - low) / 2;
        if (entry(middle, 0) <= pc)
            low = middle + 1;
        else
            high = middle;
    }
    // low 0 means pc lies before the first function in the table.
    if (low == 0)
        return false;
    std::uint64_t fde = entry(low - 1, 1);
    if (!EMBDwarfParseCFIFromFDERecord(cfi, fde, image->section))
        return false;
    // The table only orders starts, so the FDE's own range is checked too: pc may fall in a gap
    // after the function before it.
    return pc >= cfi->fde.pcBegin && pc - cfi->fde.pcBegin < cfi->fde.pcRange;
}

bool EMBDwarfComputeState(const EMBDwarfCFIRecord* cfi, std::uint64_t pc, EMBDwarfState* state)
{
    *state = EMBDwarfState {};
    // The CIE's instructions run with no target PC, no initial state and no FDE start. This gives
    // the state every FDE of that CIE begins from.
    if (!EMBDwarfInstructionsEnumerate(
            cfi->cie.instructions, cfi->cie.instructionsLength, &cfi->cie, state, UINT64_MAX, nullptr, 0)) {
        EMBSDKFileLog("%s: Error: Unable to run CIE instructions\n", __func__);
        return false;
    }
    if (pc < cfi->fde.pcBegin) {
        EMBSDKFileLog("%s: Error: The FDE pcOffset value cannot be negative\n", __func__);
        return false;
    }
    // A copy of the CIE's result serves the FDE's restore instructions.
    EMBDwarfState initial = *state;
    if (!EMBDwarfInstructionsEnumerate(cfi->fde.instructions, cfi->fde.instructionsLength, &cfi->cie, state,
            pc - cfi->fde.pcBegin, &initial, cfi->fde.pcBegin)) {
        EMBSDKFileLog("%s: Error: Unable to run FDE instructions\n", __func__);
        return false;
    }
    return true;
}

bool EMBDwarfGetCFA(const EMBDwarfState* state, const EMBThreadContext* context,
    const EMBMemoryReader* reader, std::uint64_t* cfa)
{
    if (state->cfaExpression != 0) {
        if (!EMBDwarfEvalulateExpression(state->cfaExpression, context, reader, 0, cfa, false)) {
            EMBSDKFileLog("%s: Error: failed to compute CFA expression\n", __func__);
            return false;
        }
        return true;
    }
    std::uint64_t base = 0;
    if (!EMBDwarfUnwindGetRegisterValue(context, state->cfaRegister, &base)) {
        EMBSDKFileLog("%s: Error: failed to get CFA\n", __func__);
        return false;
    }
    *cfa = base + std::uint64_t(state->cfaOffset);
    return true;
}

bool EMBDwarfGetSavedRegister(const EMBThreadContext* context, std::uint64_t cfa, const EMBDwarfRule* rule,
    const EMBMemoryReader* reader, std::uint64_t* value)
{
    // For an Offset rule the register was saved at CFA + offset and is read from memory; for a
    // ValOffset rule CFA + offset is the value itself, with no read.
    switch (rule->kind) {
    case kEMBDwarfRuleOffset:
        if (!reader->readWord(cfa + std::uint64_t(rule->value), value)) {
            EMBSDKFileLog("%s: Error: Unable to read CFA value\n", __func__);
            return false;
        }
        return true;
    case kEMBDwarfRuleValOffset:
        *value = cfa + std::uint64_t(rule->value);
        return true;
    case kEMBDwarfRuleRegister:
        return EMBDwarfUnwindGetRegisterValue(context, std::uint64_t(rule->value), value);
    // Expression rules pass the CFA to the evaluator. Expression reads a word at the result, while
    // ValExpression uses the result as the value.
    case kEMBDwarfRuleExpression: {
        std::uint64_t address = 0;
        if (!EMBDwarfEvalulateExpression(std::uint64_t(rule->value), context, reader, cfa, &address))
            return false;
        if (!reader->readWord(address, value)) {
            EMBSDKFileLog("%s: Error: Unable to read memory computed from expression\n", __func__);
            return false;
        }
        return true;
    }
    case kEMBDwarfRuleValExpression:
        return EMBDwarfEvalulateExpression(std::uint64_t(rule->value), context, reader, cfa, value);
    default:
        EMBSDKFileLog("%s: Error: Unrecognized register save location 0x%x\n", __func__, rule->kind);
        return false;
    }
}

bool EMBDwarfUnwindAssignRegisters(const EMBDwarfState* state, const EMBDwarfCIERecord* cie,
    const EMBThreadContext* context, std::uint64_t cfa, const EMBMemoryReader* reader, EMBDwarfFrame* caller)
{
    // The return address register comes from the CIE, since the state does not hold one.
    EMBDwarfRow row = EMBDwarfRow::fromState(*state, cie->returnAddressRegister);
    return assignRegisters(&row, context, cfa, reader, caller);
}

bool EMBDwarfUnwindComputeRegisters(const EMBDwarfCFIRecord* cfi, const EMBThreadContext* context,
    std::uint64_t pc, const EMBMemoryReader* reader, EMBDwarfFrame* caller)
{
    EMBDwarfRow row;
    return EMBDwarfComputeRow(cfi, pc, &row) && EMBDwarfUnwindApplyRow(&row, context, reader, caller);
}

bool EMBDwarfComputeRow(const EMBDwarfCFIRecord* cfi, std::uint64_t pc, EMBDwarfRow* row)
{
    EMBDwarfState state;
    if (!EMBDwarfComputeState(cfi, pc, &state))
        return false;
    *row = EMBDwarfRow::fromState(state, cfi->cie.returnAddressRegister);
    // In a signal frame the PC is not a return address; EMBDwarfUnwindApplyRow reads this flag.
    row->signalFrame = cfi->cie.signalFrame != 0;
    return true;
}

bool EMBDwarfUnwindApplyRow(const EMBDwarfRow* row, const EMBThreadContext* context,
    const EMBMemoryReader* reader, EMBDwarfFrame* caller)
{
    std::uint64_t cfa = 0;
    if (!cfaOf(row, context, reader, &cfa))
        return false;
    if (!assignRegisters(row, context, cfa, reader, caller)) {
        EMBSDKFileLog("%s: Error: Unable to assign DWARF registers\n", __func__);
        return false;
    }
    // For a non-signal frame the caller's PC is a return address. EMBDwarfUnwindFrame steps it
    // back one byte before the lookup, so it falls inside the calling instruction.
    caller->pcIsReturnAddress = !row->signalFrame;
    return true;
}

bool EMBDwarfUnwindFrame(
    EMBDwarfImageLookup lookup, const EMBMemoryReader* reader, EMBDwarfFrame* frame, EMBDwarfRuleCache* cache)
{
    // An outermost frame has no caller to unwind to.
    if (frame->outermost)
        return false;
    std::uint64_t pc = frame->context.registers[kEMBDwarfRegisterRIP];
    // E.g. a return address of 0x1005 is looked up as 0x1004, which lies within the call even when
    // the call is its function's last instruction.
    if (frame->pcIsReturnAddress && pc > 0)
        --pc;
    std::uint64_t callerPC = 0;
    std::uint64_t callerSP = 0;
    // The cached way is asked for exactly one frame. Any other count falls back to the full way,
    // whose cache lookup is keyed on the adjusted pc.
    if (cache != nullptr && EMBDwarfUnwindCachedFrames(*cache, reader, frame, &callerPC, &callerSP, 1) == 1)
        return true;
    return unwindFully(lookup, reader, frame, cache, pc);
}

bool EMBDwarfCompareRegisters(const EMBThreadContext* a, const EMBThreadContext* b)
{
    for (std::uint64_t reg = 0; reg < kEMBDwarfRegisterCount; ++reg) {
        if (a->registers[reg] != b->registers[reg])
            return false;
    }
    return true;
}

bool EMBDwarfUnwindGetRegisterValue(const EMBThreadContext* context, std::uint64_t reg, std::uint64_t* value)
{
    // An out-of-range register fails and zeroes the output, so a caller never reads a stale value.
    if (reg >= kEMBDwarfRegisterCount) {
        EMBSDKFileLog(
            "%s: Error: Unrecognized get register number %llu\n", __func__, (unsigned long long)reg);
        *value = 0;
        return false;
    }
    *value = context->registers[reg];
    return true;
}

bool EMBDwarfUnwindSetRegisterValue(EMBThreadContext* context, std::uint64_t reg, std::uint64_t value)
{
    if (reg >= kEMBDwarfRegisterCount) {
        EMBSDKFileLog(
            "%s: Error: Unrecognized set register number %llu\n", __func__, (unsigned long long)reg);
        return false;
    }
    context->registers[reg] = value;
    return true;
}

}
