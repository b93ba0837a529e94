#pragma once

#include <cstddef>

namespace kit {

/// Calls `body(argument)` with the stack pointer moved to the top of the `size` bytes at `stack` (the stack
/// grows down from `stack + size`), and returns on the caller's own stack once `body` has returned. For a
/// signal handler whose work needs more stack than the one it was delivered on has. `body` must return:
/// neither an exception nor a longjmp may leave it. No heap: safe in a signal handler.
void EMBCallOnStack(void* stack, std::size_t size, void (*body)(void*), void* argument);

}
