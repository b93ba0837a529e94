#pragma once

#include "kit/crash/capture/EMBDwarfRuleCache.h"
#include "kit/crash/capture/EMBDwarfUnwind.h"

namespace kit {

class EMBMemoryReader;

/// Replaces `frame` by its caller by `row`, a plain row kept in a rule cache, reading the row's slots through
/// `reader`. `frame` is left as it was when it fails: a damaged row, slots that cannot be read, or a stack
/// pointer that would not move. No heap, no lock. Private to EMBDwarfUnwind.cpp and
/// EMBDwarfCachedUnwind.cpp, which holds the walk over cached rows (EMBDwarfUnwindCachedFrames).
bool EMBDwarfUnwindApplyPlainRow(
    const EMBDwarfPlainRow& row, const EMBMemoryReader* reader, EMBDwarfFrame* frame);

}
