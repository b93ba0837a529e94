#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace platform::foundation {

/// One thread's wait for a turn that another thread hands it, waking that thread alone. The waiter spins for
/// a while, within which the turns of a busy queue come (giving its processor to other threads as it goes,
/// past its first microseconds, on a machine with more of them than processors), then sleeps on a futex. A
/// waiter that sleeps may be nudged rather than handed the turn: woken to come and take it itself. For one
/// wait: the waiter may destroy the object once wait() returns, and hand() touches its memory no more once
/// the waiter can see the turn (a wake-up may still reach the address, and every futex waiter takes a wake-up
/// that finds nothing changed as one).
class TurnHandover {
public:
    enum class Outcome { Handed, Nudged };

    /// Returns once hand() or nudge() has been called: at once when it has been already. Spins for up to
    /// `spin` first (none: goes to sleep at once).
    Outcome wait(std::chrono::microseconds spin);

    /// Whether the waiter is awake, waiting to be handed the turn: one handed it takes it at once.
    bool awake() const { return m_state.load(std::memory_order_acquire) == Waiting; }

    /// Whether the waiter has been nudged and has not come to look yet.
    bool waking() const { return m_state.load(std::memory_order_acquire) == Nudged; }

    /// Hands the turn to the waiter, waking it when it sleeps. What the waiter reads after wait() is what
    /// the handing thread wrote before.
    void hand();

    /// Wakes a waiter that sleeps, without the turn; nothing for one awake or nudged already.
    void nudge();

    /// By the waiter, once nudged and found no turn to take: waits again.
    void rearm() { m_state.store(Waiting, std::memory_order_relaxed); }

private:
    enum : std::uint32_t { Waiting, Asleep, Nudged, Handed };

    /// Whether hand() or nudge() came within the spin.
    bool spinWhileWaiting(std::chrono::microseconds spin);

    std::atomic<std::uint32_t> m_state { Waiting };
};

}
