#include "kit/crash/capture/EMBCallOnStack.h"

#include <cstdint>

#if !defined(__x86_64__)
#error "EMBCallOnStack switches stacks for x86-64 only"
#endif

namespace kit {

void EMBCallOnStack(void* stack, std::size_t size, void (*body)(void*), void* argument)
{
    // A call expects the stack pointer 16-byte aligned. The caller's is kept in rbx, which `body` saves.
    auto top = (reinterpret_cast<std::uintptr_t>(stack) + size) & ~std::uintptr_t(15);
    asm volatile("mov %%rsp, %%rbx\n\t"
                 "mov %[top], %%rsp\n\t"
                 "call *%[body]\n\t"
                 "mov %%rbx, %%rsp"
                 : "+D"(argument)
                 : [top] "r"(top), [body] "r"(body)
                 : "rax", "rbx", "rcx", "rdx", "rsi", "r8", "r9", "r10", "r11", "xmm0", "xmm1", "xmm2",
                 "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11", "xmm12", "xmm13",
                 "xmm14", "xmm15", "memory", "cc");
}

}
