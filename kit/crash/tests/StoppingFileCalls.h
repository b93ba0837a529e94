#pragma once

#include <string>

namespace kit::testing {

/// In a child: from now on the calls that rename or delete a file whose path holds `pathPart` are counted,
/// from 0, and at `moment` the child stops for good: moment 2k just before the k-th call, 2k+1 just after it.
/// Stopping, the calling thread writes "stopped" on a line of its own to standard output and waits to be
/// killed. The program's own rename and unlink (they come before the C library's) do the counting.
void stopAtFileCall(const std::string& pathPart, int moment);

}
