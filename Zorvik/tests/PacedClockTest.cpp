/*
 * Checks that a PacedClock makes the platform clock start at the computer's time and follow it
 * while timers run. It also checks that advancing the main queue moves the clock at once, and that
 * after the main thread is held up, overdue timers come one at a time. Both tests build a
 * PacedClock first, then drive timers only through mainQueue() and read time only through now().
 */
#include "Zorvik/Program/PacedClock.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/MainQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace zorvik::test {
namespace {

using platform::foundation::mainQueue;

/// Dates this far from 1970 carry about a microsecond of rounding.
constexpr double kRounding { 1e-5 };

// Wall-clock seconds since 1970, read straight from std::chrono, used as the real-time bounds the
// paced clock must fall between.
double realSeconds()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

TEST(PacedClockTest, StartsAtTheComputersTimeRunsWithItAndJumpsWhenAdvanced)
{
    double before = realSeconds();
    PacedClock clock;
    // The clock's time right after construction must fall between the real times read before and
    // after it, widened by kRounding on each side.
    EXPECT_GE(platform::foundation::now().secondsSince1970, before - kRounding);
    EXPECT_LE(platform::foundation::now().secondsSince1970, realSeconds() + kRounding);

    bool fired = false;
    mainQueue().after(0.02, [&] { fired = true; });
    auto start = platform::foundation::now();
    // runFor(0.05) lets 0.05 s of real time pass, which is past the 0.02 s timer, so that timer
    // must have fired by the end.
    clock.runFor(0.05);
    EXPECT_TRUE(fired) << "timers fire as real time passes";
    EXPECT_GE(platform::foundation::now().secondsSince(start), 0.05 - kRounding);

    // advance(660) jumps without waiting: the 0.05 s already run plus 660 s gives the 660.05
    // bound.
    mainQueue().advance(660);
    EXPECT_GE(platform::foundation::now().secondsSince(start), 660.05 - kRounding)
        << "an absence moves the clock on at once";
}

TEST(PacedClockTest, AfterAHoldUpMovesOnOnlyToTheFirstTimerThatCameDue)
{
    PacedClock clock;
    bool shown = false;
    bool hidden = false;
    mainQueue().after(0.05, [&] { shown = true; });
    mainQueue().after(1, [&] { hidden = true; });
    // The main thread is held up past both timers, as by a slow command.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    // runUntil must stop once the 0.05 s timer has fired; at that moment the 1 s timer, though
    // also overdue after 1.2 s of sleep, must not have run yet.
    ASSERT_TRUE(mainQueue().runUntil([&] { return shown; }));
    EXPECT_FALSE(hidden) << "the second timer comes due in its own time, not with the first";
    EXPECT_TRUE(mainQueue().runUntil([&] { return hidden; })) << "and then it comes";
}

}
}
