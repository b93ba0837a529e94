#pragma once

#include <atomic>
#include <cstdint>

namespace kit {

/// Sleeps while `word` holds `expected` (a wake or a signal may end the sleep sooner), until `deadline` on
/// EMBHostMonotonicNanoseconds()'s clock at most; false, without sleeping, once the deadline has passed.
/// Async-signal-safe.
bool EMBFutexWaitUntil(const std::atomic<std::uint32_t>& word, std::uint32_t expected, std::int64_t deadline);
bool EMBFutexWaitUntil(const std::atomic<std::int32_t>& word, std::int32_t expected, std::int64_t deadline);

/// Wakes every thread sleeping on `word`. Async-signal-safe.
void EMBFutexWakeAll(const std::atomic<std::uint32_t>& word);
void EMBFutexWakeAll(const std::atomic<std::int32_t>& word);

}
