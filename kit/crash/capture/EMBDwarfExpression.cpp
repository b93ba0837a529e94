/*
 * Runs DWARF expressions as a small stack machine over a thread's saved registers and over memory
 * read through an EMBMemoryReader. EMBDwarfEvalulateExpression drives it: Init reads the ULEB128
 * length prefix and fixes the byte range, the initial value may be pushed, ExecuteNextOpcode runs
 * one operation at a time until IsFinished, and GetResult reads the top of the stack. Each step
 * decodes its operands through a cursor bounded by `end` and then stores the new position back.
 * The stack's valid flag is the state every step shares: once a push, pop or peek leaves it false,
 * each later step and the result fail.
 */
#include "kit/crash/capture/EMBDwarfExpression.h"

#include "kit/crash/capture/EMBMemoryReader.h"
#include "kit/crash/capture/EMBSDKLog.h"
#include "kit/crash/capture/EMBSafeRead.h"

namespace kit {
namespace {

// Opcode values from the DWARF standard for the operations this machine runs. The literal and
// base-register families list only their first and last members and are decoded as ranges.
enum : std::uint8_t {
    DW_OP_addr = 0x03,
    DW_OP_deref = 0x06,
    DW_OP_const1u = 0x08,
    DW_OP_const1s = 0x09,
    DW_OP_const2u = 0x0a,
    DW_OP_const2s = 0x0b,
    DW_OP_const4u = 0x0c,
    DW_OP_const4s = 0x0d,
    DW_OP_const8u = 0x0e,
    DW_OP_const8s = 0x0f,
    DW_OP_constu = 0x10,
    DW_OP_consts = 0x11,
    DW_OP_dup = 0x12,
    DW_OP_drop = 0x13,
    DW_OP_over = 0x14,
    DW_OP_pick = 0x15,
    DW_OP_swap = 0x16,
    DW_OP_rot = 0x17,
    DW_OP_abs = 0x19,
    DW_OP_and = 0x1a,
    DW_OP_div = 0x1b,
    DW_OP_minus = 0x1c,
    DW_OP_mod = 0x1d,
    DW_OP_mul = 0x1e,
    DW_OP_neg = 0x1f,
    DW_OP_not = 0x20,
    DW_OP_or = 0x21,
    DW_OP_plus = 0x22,
    DW_OP_plus_uconst = 0x23,
    DW_OP_shl = 0x24,
    DW_OP_shr = 0x25,
    DW_OP_shra = 0x26,
    DW_OP_xor = 0x27,
    DW_OP_bra = 0x28,
    DW_OP_eq = 0x29,
    DW_OP_ge = 0x2a,
    DW_OP_gt = 0x2b,
    DW_OP_le = 0x2c,
    DW_OP_lt = 0x2d,
    DW_OP_ne = 0x2e,
    DW_OP_skip = 0x2f,
    DW_OP_lit0 = 0x30,
    DW_OP_lit31 = 0x4f,
    DW_OP_breg0 = 0x70,
    DW_OP_breg31 = 0x8f,
    DW_OP_bregx = 0x92,
    DW_OP_deref_size = 0x94,
    DW_OP_nop = 0x96,
};

// Operand parsing uses this cursor, so it stops at `end` instead of reading the bytes past the
// expression.
EMBDwarfCursor cursorAt(const EMBDwarfExpressionMachine* machine)
{
    return EMBDwarfCursor { machine->position, machine->end };
}

// Returns the stack's valid flag after the push, so a failed push fails the operation; callers
// chain pushes with && so the first failure stops the rest.
bool push(EMBDwarfExpressionMachine* machine, std::uint64_t value)
{
    EMBDwarfExpressionStackPush(&machine->stack, value);
    return machine->stack.valid;
}

// Pops the top as `b` and the entry below it as `a`, so `a op b` keeps DWARF order: for 10 then 3
// (3 on top), minus gives 7 and div gives 3. Division and comparisons are signed, mod and shr
// unsigned; comparisons push 1 or 0.
bool binary(EMBDwarfExpressionMachine* machine, std::uint8_t opcode)
{
    std::uint64_t b = EMBDwarfExpressionStackPop(&machine->stack);
    std::uint64_t a = EMBDwarfExpressionStackPop(&machine->stack);
    // Checked once after both pops: a stack with fewer than two entries is left invalid by them.
    if (!machine->stack.valid)
        return false;
    auto sa = std::int64_t(a);
    auto sb = std::int64_t(b);
    std::uint64_t result = 0;
    switch (opcode) {
    case DW_OP_and:
        result = a & b;
        break;
    case DW_OP_or:
        result = a | b;
        break;
    case DW_OP_xor:
        result = a ^ b;
        break;
    case DW_OP_plus:
        result = a + b;
        break;
    case DW_OP_minus:
        result = a - b;
        break;
    case DW_OP_mul:
        result = a * b;
        break;
    case DW_OP_div:
        // Division by zero and INT64_MIN / -1, whose quotient does not fit in 64 bits, fail the
        // expression instead of trapping.
        if (b == 0 || (sa == INT64_MIN && sb == -1))
            return false;
        result = std::uint64_t(sa / sb);
        break;
    case DW_OP_mod:
        if (b == 0)
            return false;
        result = a % b;
        break;
    case DW_OP_shl:
        // A shift by 64 or more is undefined in C++, so such counts give 0 here, and for shra the
        // sign fill instead: -1 for a negative value, else 0.
        result = b >= 64 ? 0 : a << b;
        break;
    case DW_OP_shr:
        result = b >= 64 ? 0 : a >> b;
        break;
    case DW_OP_shra:
        result = std::uint64_t(b >= 64 ? (sa < 0 ? -1 : 0) : sa >> b);
        break;
    case DW_OP_eq:
        result = sa == sb;
        break;
    case DW_OP_ge:
        result = sa >= sb;
        break;
    case DW_OP_gt:
        result = sa > sb;
        break;
    case DW_OP_le:
        result = sa <= sb;
        break;
    case DW_OP_lt:
        result = sa < sb;
        break;
    case DW_OP_ne:
        result = sa != sb;
        break;
    default:
        return false;
    }
    return push(machine, result);
}

// Fails on a register number at or past kEMBDwarfRegisterCount, and when the machine was set up
// with no context.
bool readRegister(const EMBDwarfExpressionMachine* machine, std::uint64_t reg, std::uint64_t* value)
{
    if (reg >= kEMBDwarfRegisterCount || machine->context == nullptr) {
        EMBSDKFileLog("%s: Error: DW_OP_breg invalid register number\n", __func__);
        return false;
    }
    *value = machine->context->registers[reg];
    return true;
}

bool dereference(EMBDwarfExpressionMachine* machine, std::uint64_t size)
{
    // Only the sizes 1, 2, 4 and 8 are accepted.
    if (size != 1 && size != 2 && size != 4 && size != 8) {
        EMBSDKFileLog("%s: Error: unrecognized DW_OP_deref_size argument %x\n", __func__, unsigned(size));
        return false;
    }
    std::uint64_t address = EMBDwarfExpressionStackPop(&machine->stack);
    // Starts at 0 so that a 1-, 2- or 4-byte read leaves the upper bytes 0 on this little-endian
    // target.
    std::uint64_t value = 0;
    // A null reader or a failed read fails the operation rather than pushing a guessed value.
    if (!machine->stack.valid || machine->reader == nullptr
        || !machine->reader->read(address, &value, size)) {
        EMBSDKFileLog("%s: Error: DW_OP_deref failed to read memory\n", __func__);
        return false;
    }
    return push(machine, value);
}

// The offset counts from the byte after the 2-byte operand: a skip at position p has its cursor at
// p + 3, so offset -3 runs the skip again. A target equal to `end` is allowed and finishes the
// expression.
bool jump(EMBDwarfExpressionMachine* machine, EMBDwarfCursor& cursor, std::int16_t offset)
{
    std::uint64_t target = cursor.position + std::uint64_t(std::int64_t(offset));
    if (target < machine->start || target > machine->end)
        return false;
    cursor.position = target;
    return true;
}

}

bool EMBDwarfExpressionMachineInit(EMBDwarfExpressionMachine* machine, std::uint64_t expression,
    const EMBThreadContext* context, const EMBMemoryReader* reader)
{
    // A ULEB128 encodes any 64-bit value in at most 10 bytes, so the length prefix is read within
    // that bound.
    EMBDwarfCursor cursor { expression, expression + 10 };
    std::uint64_t length = EMBParseULEB128AndAdvance(&cursor);
    // Rejects a prefix that could not be decoded, an empty expression, and a length whose end
    // would wrap past 2^64.
    if (!cursor.valid || length == 0 || cursor.position + length < cursor.position) {
        EMBSDKFileLog("%s: Error: DWARF expression length is zero\n", __func__);
        return false;
    }
    EMBDwarfExpressionStackInit(&machine->stack);
    // `start` and `end` bracket the operation bytes after the prefix; every step and every jump
    // target is checked against them.
    machine->start = cursor.position;
    machine->position = cursor.position;
    machine->end = cursor.position + length;
    machine->context = context;
    machine->reader = reader;
    machine->steps = 0;
    return true;
}

bool EMBDwarfExpressionMachinePrepareForExecution(
    EMBDwarfExpressionMachine* machine, std::uint64_t initialValue)
{
    return push(machine, initialValue);
}

bool EMBDwarfExpressionMachineIsFinished(const EMBDwarfExpressionMachine* machine)
{
    // A failed stack also counts as finished, so the driving loop ends and the result read then
    // fails.
    return !EMBDwarfExpressionStackIsValid(&machine->stack) || machine->position >= machine->end;
}

bool EMBDwarfExpressionMachineExecuteNextOpcode(EMBDwarfExpressionMachine* machine)
{
    if (!EMBDwarfExpressionStackIsValid(&machine->stack)) {
        EMBSDKFileLog("%s: Error: DWARF machine stack invalid\n", __func__);
        return false;
    }
    // `steps` is counted before the comparison, so operation kStepLimit + 1 fails; with a backward
    // jump this is what ends a loop.
    if (machine->position < machine->start || machine->position >= machine->end
        || ++machine->steps > EMBDwarfExpressionMachine::kStepLimit) {
        EMBSDKFileLog("%s: Error: DWARF machine pointers invalid\n", __func__);
        return false;
    }
    EMBDwarfCursor cursor = cursorAt(machine);
    std::uint8_t opcode = EMBParseUint8AndAdvance(&cursor);
    bool ok = true;
    auto* stack = &machine->stack;
    if (opcode >= DW_OP_lit0 && opcode <= DW_OP_lit31) {
        // Opcode 0x35, for example, pushes 5.
        ok = push(machine, opcode - DW_OP_lit0);
    } else if (opcode >= DW_OP_breg0 && opcode <= DW_OP_breg31) {
        std::uint64_t value = 0;
        // Opcode 0x77, for example, reads register 7; the signed LEB128 offset is added modulo
        // 2^64, so a negative offset subtracts.
        std::int64_t offset = EMBParseLEB128AndAdvance(&cursor);
        ok = readRegister(machine, opcode - DW_OP_breg0, &value)
            && push(machine, value + std::uint64_t(offset));
    } else {
        switch (opcode) {
        case DW_OP_addr:
        case DW_OP_const8u:
        case DW_OP_const8s:
            ok = push(machine, EMBParseUint64AndAdvance(&cursor));
            break;
        case DW_OP_const1u:
            ok = push(machine, EMBParseUint8AndAdvance(&cursor));
            break;
        case DW_OP_const1s:
            ok = push(machine, std::uint64_t(std::int64_t(std::int8_t(EMBParseUint8AndAdvance(&cursor)))));
            break;
        case DW_OP_const2u:
            ok = push(machine, EMBParseUint16AndAdvance(&cursor));
            break;
        case DW_OP_const2s:
            ok = push(machine, std::uint64_t(std::int64_t(EMBParseInt16AndAdvance(&cursor))));
            break;
        case DW_OP_const4u:
            ok = push(machine, EMBParseUint32AndAdvance(&cursor));
            break;
        case DW_OP_const4s:
            ok = push(machine, std::uint64_t(std::int64_t(EMBParseInt32AndAdvance(&cursor))));
            break;
        case DW_OP_constu:
            ok = push(machine, EMBParseULEB128AndAdvance(&cursor));
            break;
        case DW_OP_consts:
            ok = push(machine, std::uint64_t(EMBParseLEB128AndAdvance(&cursor)));
            break;
        case DW_OP_deref:
            ok = dereference(machine, 8);
            break;
        case DW_OP_deref_size:
            ok = dereference(machine, EMBParseUint8AndAdvance(&cursor));
            break;
        case DW_OP_dup:
            ok = push(machine, EMBDwarfExpressionStackPeek(stack));
            break;
        case DW_OP_drop:
            // The popped value is dropped; popping an empty stack still leaves it invalid, which
            // the final check turns into failure.
            EMBDwarfExpressionStackPop(stack);
            break;
        case DW_OP_over:
            ok = push(machine, EMBDwarfExpressionStackPeek(stack, 1));
            break;
        case DW_OP_pick:
            // The operand counts entries down from the top, as over's 1 does.
            ok = push(machine, EMBDwarfExpressionStackPeek(stack, EMBParseUint8AndAdvance(&cursor)));
            break;
        case DW_OP_swap: {
            std::uint64_t top = EMBDwarfExpressionStackPop(stack);
            std::uint64_t below = EMBDwarfExpressionStackPop(stack);
            ok = stack->valid && push(machine, top) && push(machine, below);
            break;
        }
        case DW_OP_rot: {
            // With a, b, c on the stack (c on top) the pops take c, b, a and the pushes leave c,
            // a, b: the top becomes third and the second becomes the top.
            std::uint64_t first = EMBDwarfExpressionStackPop(stack);
            std::uint64_t second = EMBDwarfExpressionStackPop(stack);
            std::uint64_t third = EMBDwarfExpressionStackPop(stack);
            ok = stack->valid && push(machine, first) && push(machine, third) && push(machine, second);
            break;
        }
        case DW_OP_abs: {
            auto value = std::int64_t(EMBDwarfExpressionStackPop(stack));
            // Negating through unsigned arithmetic maps INT64_MIN to itself instead of
            // overflowing.
            ok = stack->valid && push(machine, value < 0 ? 0 - std::uint64_t(value) : std::uint64_t(value));
            break;
        }
        case DW_OP_neg: {
            std::uint64_t value = EMBDwarfExpressionStackPop(stack);
            ok = stack->valid && push(machine, 0 - value);
            break;
        }
        case DW_OP_not: {
            std::uint64_t value = EMBDwarfExpressionStackPop(stack);
            ok = stack->valid && push(machine, ~value);
            break;
        }
        case DW_OP_plus_uconst: {
            std::uint64_t value = EMBDwarfExpressionStackPop(stack);
            ok = stack->valid && push(machine, value + EMBParseULEB128AndAdvance(&cursor));
            break;
        }
        case DW_OP_and:
        case DW_OP_div:
        case DW_OP_minus:
        case DW_OP_mod:
        case DW_OP_mul:
        case DW_OP_or:
        case DW_OP_plus:
        case DW_OP_shl:
        case DW_OP_shr:
        case DW_OP_shra:
        case DW_OP_xor:
        case DW_OP_eq:
        case DW_OP_ge:
        case DW_OP_gt:
        case DW_OP_le:
        case DW_OP_lt:
        case DW_OP_ne:
            ok = binary(machine, opcode);
            break;
        case DW_OP_skip:
            ok = jump(machine, cursor, EMBParseInt16AndAdvance(&cursor));
            break;
        case DW_OP_bra: {
            // The offset is parsed before the pop, so the cursor passes the operand whether or not
            // the branch is taken; a zero condition falls through.
            std::int16_t offset = EMBParseInt16AndAdvance(&cursor);
            std::uint64_t condition = EMBDwarfExpressionStackPop(stack);
            ok = stack->valid && (condition == 0 || jump(machine, cursor, offset));
            break;
        }
        case DW_OP_bregx: {
            std::uint64_t reg = EMBParseULEB128AndAdvance(&cursor);
            std::int64_t offset = EMBParseLEB128AndAdvance(&cursor);
            std::uint64_t value = 0;
            ok = readRegister(machine, reg, &value) && push(machine, value + std::uint64_t(offset));
            break;
        }
        case DW_OP_nop:
            break;
        default:
            EMBSDKFileLog("%s: Error: Unrecognized DWARF expression opcode 0x%x\n", __func__, opcode);
            return false;
        }
    }
    machine->position = cursor.position;
    // `cursor.valid` is false when an operand ran past `end`, so a truncated operation fails here
    // even if its push succeeded.
    return ok && cursor.valid && stack->valid;
}

bool EMBDwarfExpressionMachineGetResult(EMBDwarfExpressionMachine* machine, std::uint64_t* result)
{
    // Reads the top without popping it; an empty or failed stack gives false.
    std::uint64_t top = EMBDwarfExpressionStackPeek(&machine->stack);
    if (!machine->stack.valid)
        return false;
    *result = top;
    return true;
}

bool EMBDwarfEvalulateExpression(std::uint64_t expression, const EMBThreadContext* context,
    const EMBMemoryReader* reader, std::uint64_t initialValue, std::uint64_t* result, bool pushInitialValue)
{
    EMBSDKFileLog(
        "%s: starting at %p with initial value %lx\n", __func__, EMBPointer(expression), initialValue);
    EMBDwarfExpressionMachine machine;
    if (!EMBDwarfExpressionMachineInit(&machine, expression, context, reader)) {
        EMBSDKFileLog("%s: Error: unable to init DWARF expression machine\n", __func__);
        return false;
    }
    // With `pushInitialValue` false the expression starts on an empty stack, so one that pushes
    // nothing fails when the result is read.
    if (pushInitialValue && !EMBDwarfExpressionMachinePrepareForExecution(&machine, initialValue)) {
        EMBSDKFileLog("%s: Error: unable to prepare for execution\n", __func__);
        return false;
    }
    // The step limit inside each call bounds this loop even when jumps keep the position short of
    // `end`.
    while (!EMBDwarfExpressionMachineIsFinished(&machine)) {
        if (!EMBDwarfExpressionMachineExecuteNextOpcode(&machine)) {
            EMBSDKFileLog("%s: Error: failed to execute DWARF machine opcode\n", __func__);
            return false;
        }
    }
    if (!EMBDwarfExpressionMachineGetResult(&machine, result)) {
        EMBSDKFileLog("%s: Error: failed to get DWARF expression result\n", __func__);
        return false;
    }
    EMBSDKFileLog("%s: successfully computed expression result\n", __func__);
    return true;
}

}
