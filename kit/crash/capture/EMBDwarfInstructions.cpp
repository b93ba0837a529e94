/*
 * Runs a CIE's or FDE's DWARF call frame instructions into an EMBDwarfState row.
 * EMBDwarfInstructionsEnumerate bounds the bytes in a cursor and hands them to a one-shot
 * Interpreter. Its run reads opcodes and dispatches each to step until the code location passes
 * the target PC offset or the bytes run out. step edits m_state in place: the CFA rule,
 * per-register rules and remembered rows, while advance and set_loc move m_location. A failed read
 * shows up as the cursor's valid flag, which the helpers test before writing anything. Expressions
 * are not evaluated here; only the address of each block is stored.
 */
#include "kit/crash/capture/EMBDwarfState.h"

#include "kit/crash/capture/EMBSDKLog.h"
#include "kit/crash/capture/EMBSafeRead.h"

#include <cstring>
#include <type_traits>

namespace kit {
namespace {

// Remembered rows are copied as raw bytes with memcpy, which is only defined for trivially
// copyable types; this keeps that true if EMBDwarfState changes.
static_assert(std::is_trivially_copyable_v<EMBDwarfState>);

enum : std::uint8_t {
    DW_CFA_nop = 0x00,
    DW_CFA_set_loc = 0x01,
    DW_CFA_advance_loc1 = 0x02,
    DW_CFA_advance_loc2 = 0x03,
    DW_CFA_advance_loc4 = 0x04,
    DW_CFA_offset_extended = 0x05,
    DW_CFA_restore_extended = 0x06,
    DW_CFA_undefined = 0x07,
    DW_CFA_same_value = 0x08,
    DW_CFA_register = 0x09,
    DW_CFA_remember_state = 0x0a,
    DW_CFA_restore_state = 0x0b,
    DW_CFA_def_cfa = 0x0c,
    DW_CFA_def_cfa_register = 0x0d,
    DW_CFA_def_cfa_offset = 0x0e,
    DW_CFA_def_cfa_expression = 0x0f,
    DW_CFA_expression = 0x10,
    DW_CFA_offset_extended_sf = 0x11,
    DW_CFA_def_cfa_sf = 0x12,
    DW_CFA_def_cfa_offset_sf = 0x13,
    DW_CFA_val_offset = 0x14,
    DW_CFA_val_offset_sf = 0x15,
    DW_CFA_val_expression = 0x16,
    DW_CFA_GNU_window_save = 0x2d,
    DW_CFA_GNU_args_size = 0x2e,
    DW_CFA_GNU_negative_offset_extended = 0x2f,
    DW_CFA_advance_loc = 0x40,
    DW_CFA_offset = 0x80,
    DW_CFA_restore = 0xc0,
};

// The instructions' interpreter: one object per run, all on the stack.
class Interpreter {
public:
    Interpreter(EMBDwarfCursor cursor, const EMBDwarfCIERecord* cie, EMBDwarfState* state,
        const EMBDwarfState* initial, std::uint64_t pcBegin)
        : m_cursor(cursor)
        , m_cie(cie)
        , m_state(state)
        , m_initial(initial)
        , m_pcBegin(pcBegin)
    {
    }

    // pcOffset is the PC's distance from the FDE's start, in the same units as m_location. The CIE
    // run passes UINT64_MAX, so it never stops early.
    bool run(std::uint64_t pcOffset)
    {
        EMBSDKFileLog("%s: Running instructions from %p to %p\n", __func__, EMBPointer(m_cursor.position),
            EMBPointer(m_cursor.end));
        while (m_cursor.position < m_cursor.end) {
            std::uint8_t opcode = EMBParseUint8AndAdvance(&m_cursor);
            // Saved so an advance past the PC can be undone. With pcOffset 10 and location 8, an
            // advance of 4 makes m_location 12 > 10; it is set back to 8 and the run ends with the
            // row that covers 10.
            std::uint64_t location = m_location;
            if (!step(opcode)) {
                EMBSDKFileLog("%s: Error: Failed to execute dwarf instruction 0x%x\n", __func__, opcode);
                return false;
            }
            // A row that starts after the PC is not the PC's: stop before it.
            if (m_location > pcOffset) {
                m_location = location;
                return true;
            }
        }
        // Running off the end is success unless the last read overran the bytes.
        return m_cursor.valid;
    }

private:
    bool step(std::uint8_t opcode)
    {
        // The top two bits select advance_loc, offset and restore, which carry their delta or
        // register in the low six bits; e.g. 0x85 is DW_CFA_offset for register 5.
        switch (opcode & 0xc0) {
        case DW_CFA_advance_loc:
            return advance(opcode & 0x3f);
        case DW_CFA_offset:
            return setRule(opcode & 0x3f, kEMBDwarfRuleOffset, factored(uleb()));
        case DW_CFA_restore:
            return restore(opcode & 0x3f);
        default:
            break;
        }
        switch (opcode) {
        case DW_CFA_nop:
            return true;
        case DW_CFA_set_loc: {
            std::uint64_t address = EMBParseAddressWithEncodingAndAdvance(&m_cursor, m_cie->pointerEncoding);
            // set_loc needs a known FDE start. The CIE run passes pcBegin 0, so set_loc fails
            // there, as it does for an address below the FDE's start.
            if (address == kEMBDwarfInvalidAddress || address < m_pcBegin || m_pcBegin == 0)
                return false;
            m_location = address - m_pcBegin;
            return m_cursor.valid;
        }
        case DW_CFA_advance_loc1:
            return advance(EMBParseUint8AndAdvance(&m_cursor));
        case DW_CFA_advance_loc2:
            return advance(EMBParseUint16AndAdvance(&m_cursor));
        case DW_CFA_advance_loc4:
            return advance(EMBParseUint32AndAdvance(&m_cursor));
        case DW_CFA_offset_extended: {
            std::uint64_t reg = uleb();
            return setRule(reg, kEMBDwarfRuleOffset, factored(uleb()));
        }
        case DW_CFA_offset_extended_sf: {
            std::uint64_t reg = uleb();
            return setRule(reg, kEMBDwarfRuleOffset, factored(sleb()));
        }
        case DW_CFA_GNU_negative_offset_extended: {
            std::uint64_t reg = uleb();
            // The offset is negated in unsigned arithmetic so it wraps instead of overflowing a
            // signed value.
            return setRule(reg, kEMBDwarfRuleOffset, std::int64_t(0 - std::uint64_t(factored(uleb()))));
        }
        case DW_CFA_val_offset: {
            std::uint64_t reg = uleb();
            return setRule(reg, kEMBDwarfRuleValOffset, factored(uleb()));
        }
        case DW_CFA_val_offset_sf: {
            std::uint64_t reg = uleb();
            return setRule(reg, kEMBDwarfRuleValOffset, factored(sleb()));
        }
        case DW_CFA_restore_extended:
            return restore(uleb());
        case DW_CFA_undefined:
            return setRule(uleb(), kEMBDwarfRuleUndefined, 0);
        case DW_CFA_same_value:
            return setRule(uleb(), kEMBDwarfRuleNone, 0);
        case DW_CFA_register: {
            std::uint64_t reg = uleb();
            std::uint64_t other = uleb();
            // A source register out of range fails the step before any rule is written.
            return other < kEMBDwarfRegisterCount && setRule(reg, kEMBDwarfRuleRegister, std::int64_t(other));
        }
        case DW_CFA_remember_state:
            if (m_depth == kEMBDwarfRememberedStates)
                return false;
            // Rows fill m_remembered slot by slot: the first remember writes slot 0 and leaves
            // m_depth at 1. Once kEMBDwarfRememberedStates rows are held, a further remember fails
            // the run.
            std::memcpy(
                m_remembered + sizeof(EMBDwarfState) * std::size_t(m_depth++), m_state, sizeof *m_state);
            return true;
        case DW_CFA_restore_state:
            // The remembered row holds the CFA rule as well as the registers', as the toolchains expect.
            if (m_depth == 0)
                return false;
            std::memcpy(
                m_state, m_remembered + sizeof(EMBDwarfState) * std::size_t(--m_depth), sizeof *m_state);
            return true;
        case DW_CFA_def_cfa:
            // Unlike def_cfa_sf's, def_cfa's offset is not factored. Clearing cfaExpression puts
            // the register rule in force.
            m_state->cfaRegister = uleb();
            m_state->cfaOffset = std::int64_t(uleb());
            m_state->cfaExpression = 0;
            return m_state->cfaRegister < kEMBDwarfRegisterCount && m_cursor.valid;
        case DW_CFA_def_cfa_sf:
            m_state->cfaRegister = uleb();
            m_state->cfaOffset = factored(sleb());
            m_state->cfaExpression = 0;
            return m_state->cfaRegister < kEMBDwarfRegisterCount && m_cursor.valid;
        case DW_CFA_def_cfa_register:
            m_state->cfaRegister = uleb();
            m_state->cfaExpression = 0;
            return m_state->cfaRegister < kEMBDwarfRegisterCount && m_cursor.valid;
        case DW_CFA_def_cfa_offset:
            m_state->cfaOffset = std::int64_t(uleb());
            // The offset-only forms adjust a register-based CFA only: if an expression is in
            // force, the step fails.
            return m_state->cfaExpression == 0 && m_cursor.valid;
        case DW_CFA_def_cfa_offset_sf:
            m_state->cfaOffset = factored(sleb());
            return m_state->cfaExpression == 0 && m_cursor.valid;
        case DW_CFA_def_cfa_expression:
            // The stored address is that of the block's length prefix, not its first operation. A
            // zero address would read as no expression, hence the check.
            m_state->cfaExpression = m_cursor.position;
            return skipBlock() && m_state->cfaExpression != 0;
        case DW_CFA_expression:
        case DW_CFA_val_expression: {
            std::uint64_t reg = uleb();
            // As with the CFA, the rule's value is the block's address, held as a signed integer.
            std::int64_t block = std::int64_t(m_cursor.position);
            auto kind = opcode == DW_CFA_expression ? kEMBDwarfRuleExpression : kEMBDwarfRuleValExpression;
            return skipBlock() && setRule(reg, kind, block);
        }
        case DW_CFA_GNU_args_size:
            // The argument size is read only to step past it; the row does not change.
            uleb();
            return m_cursor.valid;
        case DW_CFA_GNU_window_save:
            EMBSDKFileLog("%s: Error: Unimplemented DWARF instruction 0x%x\n", __func__, opcode);
            return false;
        default:
            EMBSDKFileLog("%s: Error: Unrecognized DWARF instruction 0x%x\n", __func__, opcode);
            return false;
        }
    }

    std::uint64_t uleb() { return EMBParseULEB128AndAdvance(&m_cursor); }
    std::int64_t sleb() { return EMBParseLEB128AndAdvance(&m_cursor); }
    // Factored offsets wrap as the address arithmetic they feed does, rather than overflow.
    std::int64_t factored(std::uint64_t value) const
    {
        // E.g. an operand of 2 with dataAlignmentFactor -8 gives 2 * 0xfffffffffffffff8, which
        // wraps to -16.
        return std::int64_t(value * std::uint64_t(m_cie->dataAlignmentFactor));
    }
    std::int64_t factored(std::int64_t value) const { return factored(std::uint64_t(value)); }

    bool advance(std::uint64_t delta)
    {
        // The delta is in code alignment units: advance_loc by 3 with codeAlignmentFactor 4 moves
        // m_location by 12.
        m_location += delta * m_cie->codeAlignmentFactor;
        return m_cursor.valid;
    }

    bool setRule(std::uint64_t reg, std::uint32_t kind, std::int64_t value)
    {
        // Operands are read before this call, so a truncated operand is caught here rather than
        // stored.
        if (!m_cursor.valid)
            return false;
        if (reg >= kEMBDwarfRegisterCount) {
            EMBSDKFileLog("%s: Error: invalid register number %lu\n", __func__, reg);
            return false;
        }
        m_state->rules[reg] = { kind, value };
        return true;
    }

    bool restore(std::uint64_t reg)
    {
        if (!m_cursor.valid || reg >= kEMBDwarfRegisterCount)
            return false;
        // Restores the rule the CIE left for reg. During the CIE's own run m_initial is null, and
        // the rule resets to a default-constructed one.
        m_state->rules[reg] = m_initial != nullptr ? m_initial->rules[reg] : EMBDwarfRule {};
        return true;
    }

    // Skips a length-prefixed expression block, which must lie inside the instructions.
    bool skipBlock()
    {
        std::uint64_t length = uleb();
        // A zero length fails, as does one that runs past the end, e.g. a length of 5 with the
        // position at end minus 4.
        if (!m_cursor.valid || length == 0 || length > m_cursor.end - m_cursor.position)
            return false;
        m_cursor.position += length;
        return true;
    }

    EMBDwarfCursor m_cursor;
    const EMBDwarfCIERecord* m_cie;
    EMBDwarfState* m_state;
    const EMBDwarfState* m_initial;
    std::uint64_t m_pcBegin;
    // Offset from the FDE's start of the row being built; 0 is the FDE's first address.
    std::uint64_t m_location { 0 };
    // Raw rows, copied in and out: most runs remember nothing, and zeroing the stack each time would cost
    // more than the rest of the run.
    alignas(EMBDwarfState) unsigned char m_remembered[sizeof(EMBDwarfState) * kEMBDwarfRememberedStates];
    // Count of rows held in m_remembered: remember_state raises it and restore_state lowers it.
    int m_depth { 0 };
};

}

bool EMBDwarfInstructionsEnumerate(std::uint64_t instructions, std::uint64_t length,
    const EMBDwarfCIERecord* cie, EMBDwarfState* state, std::uint64_t pcOffset, const EMBDwarfState* initial,
    std::uint64_t pcBegin)
{
    // Rejects a range whose end wraps past 2^64, which would put the cursor's end before its
    // start.
    if (cie == nullptr || state == nullptr || instructions + length < instructions)
        return false;
    EMBDwarfCursor cursor { instructions, instructions + length };
    return Interpreter(cursor, cie, state, initial, pcBegin).run(pcOffset);
}

}
