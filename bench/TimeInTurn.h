#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

/// Seconds taken in all by each of two operations timed in turn.
struct TurnTimes {
    double first { 0 };
    double second { 0 };
};

/// Runs `first` then `second` in each iteration of `state` and adds up the time each took: both are timed in
/// one run under the same conditions, so that their ratio compares like with like.
template<class First, class Second> TurnTimes timeInTurn(benchmark::State& state, First first, Second second)
{
    using Clock = std::chrono::steady_clock;
    Clock::duration firstTime {};
    Clock::duration secondTime {};
    for (auto _ : state) {
        auto start = Clock::now();
        first();
        auto middle = Clock::now();
        second();
        secondTime += Clock::now() - middle;
        firstTime += middle - start;
    }
    return { std::chrono::duration<double>(firstTime).count(),
        std::chrono::duration<double>(secondTime).count() };
}
