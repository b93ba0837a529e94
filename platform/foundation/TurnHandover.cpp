/*
 * One atomic word, starting at Waiting, carries each handover. The waiter turns Waiting into
 * Asleep before sleeping on it, hand() sets Handed whatever the state, and nudge() only turns
 * Asleep into Nudged, so a handed turn is never overwritten.
 */
#include "platform/foundation/TurnHandover.h"

#include <chrono>
#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform::foundation {
namespace {

/// The first part of a spin, in which the waiter keeps its processor: handed the turn then, it runs its task
/// at once.
constexpr std::chrono::microseconds kHandoverTightSpin { 2 };

/// Spins between two looks at the clock.
constexpr int kHandoverSpinsPerClockLook { 32 };

void relaxWhileSpinning()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

long futex(std::atomic<std::uint32_t>& word, int operation, std::uint32_t value)
{
    // The private flag limits the futex to threads of this process; no timeout is given.
    return syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), operation | FUTEX_PRIVATE_FLAG, value,
        nullptr, nullptr, 0);
}

}

TurnHandover::Outcome TurnHandover::wait(std::chrono::microseconds spin)
{
    if (spin.count() <= 0 || !spinWhileWaiting(spin)) {
        std::uint32_t expected = Waiting;
        // A failed exchange means the state has already left Waiting, so there is nothing to sleep
        // for.
        if (m_state.compare_exchange_strong(expected, Asleep, std::memory_order_acquire)) {
            // FUTEX_WAIT returns at once when the word is no longer Asleep, so a hand() between
            // the exchange and the wait is not lost; a wake-up that changes nothing just waits
            // again.
            while (m_state.load(std::memory_order_acquire) == Asleep)
                futex(m_state, FUTEX_WAIT, Asleep);
        }
    }
    return m_state.load(std::memory_order_acquire) == Handed ? Outcome::Handed : Outcome::Nudged;
}

void TurnHandover::hand()
{
    // Only a sleeping waiter needs a wake-up; a spinning one sees Handed at its next load.
    if (m_state.exchange(Handed, std::memory_order_acq_rel) == Asleep)
        futex(m_state, FUTEX_WAKE, 1);
}

void TurnHandover::nudge()
{
    std::uint32_t expected = Asleep;
    if (m_state.compare_exchange_strong(expected, Nudged, std::memory_order_acq_rel))
        futex(m_state, FUTEX_WAKE, 1);
}

bool TurnHandover::spinWhileWaiting(std::chrono::microseconds spin)
{
    auto start = std::chrono::steady_clock::now();
    for (;;) {
        for (int spin = 0; spin < kHandoverSpinsPerClockLook; ++spin) {
            if (m_state.load(std::memory_order_acquire) != Waiting)
                return true;
            relaxWhileSpinning();
        }
        auto spun = std::chrono::steady_clock::now() - start;
        if (spun >= spin)
            return false;
        // The clock is read every 32 loads; past the first 2 microseconds each round also yields
        // the processor.
        if (spun >= kHandoverTightSpin)
            sched_yield();
    }
}

}
