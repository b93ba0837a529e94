/*
 * Walks a thread's stack one frame at a time, starting from a captured register state.
 * EMBUnwindCursorInit loads the registers into the cursor's single frame. The first
 * EMBUnwindNextFrame call only reports that starting frame. Each later call replaces the frame
 * with its caller's: call-frame rules (through the rule cache) are tried first; when they fail, a
 * stack scan is tried on the first step only, and after that the saved frame-pointer record. The
 * frame count decides whether a step happens and enforces kEMBUnwindMaxFrames, and a PC or SP
 * below kEMBFirstValidAddress ends the walk.
 */
#include "kit/crash/capture/EMBUnwindCursor.h"

#include "kit/crash/capture/EMBBinaryImage.h"
#include "kit/crash/capture/EMBSDKLog.h"
#include "kit/crash/capture/EMBSafeRead.h"
#include "kit/crash/capture/EMBThreadState.h"

namespace kit {
namespace {

// A stack scan looks at no more words than this, whatever the frame pointer holds.
constexpr std::uint64_t kStackScanWords { 512 };

std::uint64_t& pcOf(EMBDwarfFrame* frame)
{
    return frame->context.registers[kEMBDwarfRegisterRIP];
}

std::uint64_t& spOf(EMBDwarfFrame* frame)
{
    return frame->context.registers[kEMBDwarfRegisterRSP];
}

std::uint64_t& fpOf(EMBDwarfFrame* frame)
{
    return frame->context.registers[kEMBDwarfRegisterRBP];
}

// The caller of the current frame, when there is one: call-frame information first, else the frame
// pointer. False at the outermost frame or when neither way works.
bool stepToCaller(EMBUnwindCursor* cursor)
{
    EMBDwarfFrame* frame = &cursor->frame;
    // The rule cache answers most frames without a look at the images.
    if (EMBDwarfUnwindFrame(EMBBinaryImageDwarfLookup, &cursor->reader, frame, EMBBinaryImageRuleCache()))
        return !frame->outermost;
    // A return address points just past its call, so one byte back falls inside the calling
    // instruction. This address is used only to name the image in the log.
    std::uint64_t lookup = pcOf(frame) - (frame->pcIsReturnAddress ? 1 : 0);
    EMBBinaryImageSlot slot;
    if (EMBBinaryImageSafeFindImageForAddress(lookup, &slot))
        EMBSDKFileLog("%s: Binary image for %p at %p\n", __func__, EMBPointer(lookup), EMBPointer(slot.base));
    else
        EMBSDKFileLog("%s: Unable to find binary for %p\n", __func__, EMBPointer(lookup));
    // Neither the scan nor the frame-pointer step can go on without a frame pointer. Setting PC to
    // 0 also makes any later EMBUnwindNextFrame call fail at its first check.
    if (fpOf(frame) == 0) {
        EMBSDKFileLog("%s: FP is zero, aborting unwind\n", __func__);
        pcOf(frame) = 0;
        return false;
    }
    // The scan is tried only when stepping out of the starting frame; every later frame relies on
    // the frame-pointer chain.
    if (cursor->frameCount == 1) {
        EMBSDKFileLog("%s: Attempting stack scan\n", __func__);
        if (EMBUnwindStackScan(frame, &cursor->reader)) {
            EMBSDKFileLog("%s: Stack scan successful\n", __func__);
            return true;
        }
    }
    if (!EMBUnwindFramePointerStep(frame, &cursor->reader)) {
        EMBSDKFileLog("%s: Error: Unable to use frame pointer\n", __func__);
        return false;
    }
    return true;
}

}

// The reset leaves frameCount at 0, and the starting PC is the interrupted instruction itself
// rather than a return address.
bool EMBUnwindCursorInit(EMBUnwindCursor* cursor, const EMBThreadState* state)
{
    if (cursor == nullptr || state == nullptr) {
        EMBSDKFileLog("%s: Error: invalid inputs\n", __func__);
        return false;
    }
    *cursor = EMBUnwindCursor {};
    EMBThreadStateToDwarfContext(state, &cursor->frame.context);
    cursor->frame.pcIsReturnAddress = false;
    return true;
}

bool EMBUnwindNextFrame(EMBUnwindCursor* cursor)
{
    if (cursor == nullptr) {
        EMBSDKFileLog("%s: Error: invalid inputs\n", __func__);
        return false;
    }
    EMBDwarfFrame* frame = &cursor->frame;
    if (pcOf(frame) < kEMBFirstValidAddress || spOf(frame) < kEMBFirstValidAddress) {
        if (cursor->frameCount == 0)
            EMBSDKFileLog("%s: Cancelling unwind for thread with invalid PC/SP\n", __func__);
        else
            EMBSDKFileLog("%s: Error: thread PC/SP invalid before unwind\n", __func__);
        return false;
    }
    if (cursor->frameCount >= kEMBUnwindMaxFrames) {
        EMBSDKFileLog("%s: Error: failed to advance to the next frame\n", __func__);
        return false;
    }
    // The first call reports the captured registers as frame one without stepping.
    if (cursor->frameCount == 0) {
        cursor->frameCount = 1;
        return true;
    }
    if (!stepToCaller(cursor))
        return false;
    // A PC that falls below the valid range, such as the 0 found at a chain's end, stops the walk
    // without a log line.
    if (pcOf(frame) < kEMBFirstValidAddress)
        return false;
    if (spOf(frame) < kEMBFirstValidAddress) {
        EMBSDKFileLog("%s: Error: SP (%p) isn't a valid pointer\n", __func__, EMBPointer(spOf(frame)));
        return false;
    }
    ++cursor->frameCount;
    return true;
}

std::uint64_t EMBUnwindCursorPC(const EMBUnwindCursor* cursor)
{
    return cursor->frame.context.registers[kEMBDwarfRegisterRIP];
}

// The record at FP holds the caller's saved FP and then the return address, and the caller's SP
// lies just past these two 8-byte words. For example, FP 0x7000 gives new FP = word at 0x7000, PC
// = word at 0x7008, SP = 0x7010. A saved FP of 0 is accepted; the next step then stops at the
// zero-FP check.
bool EMBUnwindFramePointerStep(EMBDwarfFrame* frame, const EMBMemoryReader* reader)
{
    std::uint64_t fp = fpOf(frame);
    std::uint64_t words[2] {};
    if (!reader->read(fp, words, sizeof words)) {
        EMBSDKFileLog("%s: Error: failed to read memory at address %p\n", __func__, EMBPointer(fp));
        return false;
    }
    // A caller's frame lies above its callee's: a chain that turns back is not a chain.
    if (words[0] != 0 && words[0] <= fp) {
        EMBSDKFileLog(
            "%s: Error: frame pointer %p does not move up the stack\n", __func__, EMBPointer(words[0]));
        return false;
    }
    fpOf(frame) = words[0];
    pcOf(frame) = words[1];
    spOf(frame) = fp + 16;
    frame->pcIsReturnAddress = true;
    return true;
}

// Reads 8-byte words upward from SP, stopping below FP and after 512 words (4096 bytes), and takes
// the first word that lies inside a known binary image as the return address. For example, SP
// 0x7000 with a match at 0x7018 gives PC = that word and SP = 0x7020. The loop does nothing when
// FP is not above SP, and a failed read ends the scan with false.
bool EMBUnwindStackScan(EMBDwarfFrame* frame, const EMBMemoryReader* reader)
{
    std::uint64_t sp = spOf(frame);
    std::uint64_t fp = fpOf(frame);
    for (std::uint64_t address = sp; address < fp && address - sp < 8 * kStackScanWords; address += 8) {
        std::uint64_t word = 0;
        if (!reader->readWord(address, &word))
            return false;
        EMBSDKFileLog("%s: Checking address %p => %p\n", __func__, EMBPointer(address), EMBPointer(word));
        EMBSDKFileLog("%s: Checking for executable %p\n", __func__, EMBPointer(word));
        EMBBinaryImageSlot slot;
        if (EMBBinaryImageSafeFindImageForAddress(word, &slot)) {
            pcOf(frame) = word;
            spOf(frame) = address + 8;
            frame->pcIsReturnAddress = true;
            return true;
        }
    }
    return false;
}

}
