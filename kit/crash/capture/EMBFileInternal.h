#pragma once

#include "kit/crash/capture/EMBFile.h"

#include <cstddef>

namespace kit {

/// Writes `length` bytes of a record through `file`: into its buffer, which goes out whenever it fills, or
/// straight to the descriptor when it has none; they count as written either way. False for a closed
/// writer or a failed write, after which the next record starts on a line of its own. Safe in a signal
/// handler for an unbuffered writer or one with a lent buffer. Shared by EMBFile.cpp (the descriptor and
/// its buffer) and EMBFileRecords.cpp (the JSON records).
bool EMBFileWriteBytes(EMBFile* file, const char* bytes, std::size_t length);

}
