#pragma once

namespace kit::testing {

/// In the child: writes through `pointer` (a null one faults) at the end of `depth` nested calls of itself,
/// the allocation trap armed. The signal tests find the fault and its frames by this function's address.
void dereference(volatile int* pointer, int depth);

/// In the child: recurses until the stack runs out (it never returns), the allocation trap armed on the way.
int overflow(int depth);

}
