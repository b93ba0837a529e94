/*
 * Tests MainQueue, which runs tasks on one main thread: async posts a task due at once, after
 * posts one due after a delay, and cancel drops a task by the id after returns. Tasks run by due
 * time and then by posting order. With a virtual clock, advance moves the clock and runs each task
 * that falls due on the way, while runUntilIdle runs due tasks without moving it; runUntil waits
 * on a condition with a real timeout, and run keeps going by the real clock until stop. The
 * fixture tests use the shared mainQueue() and expect it to start at Clock::kVirtualStart with
 * nothing pending, while the other tests build their own queues.
 */
#include "platform/foundation/MainQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace platform::foundation {
namespace {

/// Records which task ran, and the queue's clock when it did (steady seconds, from zero at the
/// virtual start: exact, unlike dates, whose doubles hold large numbers).
class MainQueueTest : public testing::Test {
protected:
    // The name is captured by value because the task runs after this call has returned; capturing
    // this means the fixture must outlive every task it posts.
    std::function<void()> record(std::string name)
    {
        return [this, name] { m_runs.push_back({ name, mainQueue().clock().steadySeconds() }); };
    }

    struct Run {
        std::string name;
        double at { 0 };
        bool operator==(const Run&) const = default;
        // Lets gtest print a Run by name and time when a comparison fails.
        friend void PrintTo(const Run& run, std::ostream* out) { *out << run.name << " at " << run.at; }
    };

    std::vector<Run> m_runs;
};

TEST_F(MainQueueTest, RunsTasksByDueTimeThenPostingOrder)
{
    auto& queue = mainQueue();
    queue.after(0.3, record("c"));
    queue.async(record("a"));
    queue.after(0.1, record("b"));
    queue.after(0.3, record("d"));
    // A delay of zero or below is due at once, so a, e, f and g all run at 0, in the order they
    // were posted.
    queue.after(0, record("e"));
    queue.after(-5, record("f"));
    queue.async(record("g"));

    queue.advance(1);

    std::vector<Run> expected { { "a", 0 }, { "e", 0 }, { "f", 0 }, { "g", 0 }, { "b", 0.1 }, { "c", 0.3 },
        { "d", 0.3 } };
    EXPECT_EQ(m_runs, expected);
    // advance ends exactly one second on, even though no task falls due at that moment.
    EXPECT_NEAR(now().secondsSince(Clock::kVirtualStart), 1, 1e-6);
}

TEST_F(MainQueueTest, RunUntilIdleRunsDueTasksAndTheirFollowersWithoutMovingTheClock)
{
    auto& queue = mainQueue();
    queue.async([&] {
        m_runs.push_back({ "first", 0 });
        queue.async(record("posted by first"));
    });
    queue.after(0.5, record("later"));

    // Counts both the task and the one it posted, since that one is due at once; the timer at 0.5
    // stays pending.
    EXPECT_EQ(queue.runUntilIdle(), 2u);
    EXPECT_EQ(m_runs.size(), 2u);
    EXPECT_EQ(m_runs.back().name, "posted by first");
    EXPECT_EQ(now(), Clock::kVirtualStart);
    EXPECT_EQ(queue.pendingCount(), 1u);
    EXPECT_EQ(queue.runUntilIdle(), 0u);

    queue.advance(0.49);
    EXPECT_EQ(m_runs.size(), 2u);
    // The two steps add up to the exact due time 0.5, and the task runs then.
    queue.advance(0.01);
    EXPECT_EQ(m_runs.back(), (Run { "later", 0.5 }));
}

TEST_F(MainQueueTest, CancelledTasksNeverRun)
{
    auto& queue = mainQueue();
    auto early = queue.after(0.1, record("early"));
    auto victim = queue.after(0.5, record("victim"));
    // Cancels the victim from inside a running task, before the victim is due.
    queue.after(0.2, [&] { queue.cancel(victim); });
    queue.after(0.3, record("kept"));
    queue.cancel(early);
    // Cancelling twice, after the task has run or with an id never given out does nothing.
    queue.cancel(early);

    queue.advance(1);
    queue.cancel(victim);
    queue.cancel(9999999);

    EXPECT_EQ(m_runs, (std::vector<Run> { { "kept", 0.3 } }));
    EXPECT_EQ(queue.pendingCount(), 0u);
}

TEST_F(MainQueueTest, TasksPostedDuringAdvanceRunWhenTheyFallDueInsideTheWindow)
{
    auto& queue = mainQueue();
    queue.after(0.2, [&] {
        m_runs.push_back({ "outer", mainQueue().clock().steadySeconds() });
        // Delays count from the clock when the task is posted: 0.2 plus 0.3 falls due at 0.5,
        // inside the window, while 0.2 plus 1.0 falls after it.
        queue.after(0.3, record("inside"));
        queue.after(1.0, record("outside"));
        queue.async(record("at once"));
    });
    queue.after(0.2, record("sibling"));

    queue.advance(1);

    // "at once" runs after "sibling", which was already due at 0.2 and was posted earlier.
    std::vector<Run> expected { { "outer", 0.2 }, { "sibling", 0.2 }, { "at once", 0.2 }, { "inside", 0.5 } };
    EXPECT_EQ(m_runs, expected);
    EXPECT_NEAR(now().secondsSince(Clock::kVirtualStart), 1, 1e-6);

    // The task left over from the first window runs once the clock reaches its due time of 1.2.
    queue.advance(0.2);
    EXPECT_EQ(m_runs.back(), (Run { "outside", 1.2 }));
}

TEST_F(MainQueueTest, RepeatedDelaysAddUpExactly)
{
    auto& queue = mainQueue();
    int steps = 0;
    // Each step posts the next, 0.01 later; a running double sum of 0.01 drifts just past 1.0 by
    // the hundredth step, so a count of exactly 100 shows the due times do not build up that
    // error.
    std::function<void()> step = [&] {
        ++steps;
        queue.after(0.01, step);
    };
    queue.after(0.01, step);

    queue.advance(1);

    EXPECT_EQ(steps, 100);
}

TEST_F(MainQueueTest, TellsHowFarAwayTheNextTimerIs)
{
    auto& queue = mainQueue();
    EXPECT_EQ(queue.secondsToNextTimer(), std::nullopt) << "nothing pending";
    queue.async([] {});
    // A task due at once is not counted as a timer.
    EXPECT_EQ(queue.secondsToNextTimer(), std::nullopt) << "a task due now is no timer";
    queue.after(2, [] {});
    queue.after(3, [] {});
    EXPECT_EQ(queue.secondsToNextTimer(), 2);
    queue.advance(0.5);
    EXPECT_EQ(queue.secondsToNextTimer(), 1.5);
    queue.advance(2);
    // The timer at 2 has run by now, so the next is the one at 3, half a second after 2.5.
    EXPECT_EQ(queue.secondsToNextTimer(), 0.5);
}

TEST_F(MainQueueTest, NonsenseDelaysNeitherOverflowNorStall)
{
    auto& queue = mainQueue();
    // NaN and minus infinity are both treated as due at once.
    queue.after(std::numeric_limits<double>::quiet_NaN(), record("not a number"));
    queue.after(-std::numeric_limits<double>::infinity(), record("minus infinity"));
    queue.after(1e300, record("far future"));
    queue.after(std::numeric_limits<double>::infinity(), record("infinity"));

    queue.advance(1e6);

    EXPECT_EQ(m_runs, (std::vector<Run> { { "not a number", 0 }, { "minus infinity", 0 } }));
    // The timers at 1e300 and infinity stay pending after a million seconds, and the clock moves
    // without overflowing.
    EXPECT_EQ(queue.pendingCount(), 2u);
}

TEST_F(MainQueueTest, SettingTheDateNeitherFiresNorHoldsBackTimers)
{
    auto& queue = mainQueue();
    queue.after(0.5, record("timer"));
    Date later { Clock::kVirtualStart.secondsSince1970 + 86400 * 365 };

    // Setting the date jumps the wall clock a year, but timers are kept on the steady clock, so
    // none fires.
    queue.clock().setNow(later);
    queue.runUntilIdle();
    EXPECT_TRUE(m_runs.empty());
    EXPECT_EQ(now(), later);

    queue.advance(0.5);
    ASSERT_EQ(m_runs.size(), 1u);
    // The date moves on from the time that was set, by the same half second the steady clock
    // moved.
    EXPECT_EQ(now(), later.addingSeconds(0.5));
}

TEST_F(MainQueueTest, ResetDropsPendingTasksEvenWhenDroppingPostsMore)
{
    auto& queue = mainQueue();
    struct PostsOnDestruction {
        ~PostsOnDestruction()
        {
            mainQueue().async([] {});
        }
    };
    // After reset the two queued tasks own the only copies, so dropping them runs the destructor,
    // which posts a task while reset is under way; that task must be dropped too.
    auto posts = std::make_shared<PostsOnDestruction>();
    queue.after(1, [posts] {});
    queue.async([posts] {});
    posts.reset();

    queue.reset();

    EXPECT_EQ(queue.pendingCount(), 0u);
    EXPECT_EQ(queue.runUntilIdle(), 0u);
}

TEST_F(MainQueueTest, RunUntilProcessesTasksPostedByABackgroundThread)
{
    auto& queue = mainQueue();
    std::vector<int> received;
    bool ranOnMainThread = true;
    std::thread worker([&] {
        for (int index = 0; index < 5; ++index) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // Posted from the worker thread but run on the thread that calls runUntil.
            queue.async([&, index] {
                ranOnMainThread = ranOnMainThread && queue.isMainThread();
                received.push_back(index);
            });
        }
    });

    bool done = queue.runUntil([&] { return received.size() == 5; });
    worker.join();

    EXPECT_TRUE(done);
    EXPECT_EQ(received, (std::vector<int> { 0, 1, 2, 3, 4 }));
    EXPECT_TRUE(ranOnMainThread);
    // runUntil does not move the virtual clock.
    EXPECT_EQ(now(), Clock::kVirtualStart);
}

TEST_F(MainQueueTest, RunUntilGivesUpAtTheTimeout)
{
    auto& queue = mainQueue();
    queue.after(0.01, record("virtual timer"));
    auto started = std::chrono::steady_clock::now();

    // The timeout is real time; the timer at 0.01 on the virtual clock never runs, because
    // runUntil does not advance that clock.
    EXPECT_FALSE(queue.runUntil([] { return false; }, std::chrono::milliseconds(50)));

    auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(waited, std::chrono::milliseconds(50));
    EXPECT_LT(waited, std::chrono::seconds(20));
    EXPECT_TRUE(m_runs.empty());
}

TEST_F(MainQueueTest, RunUntilNoticesAConditionSetWithoutPosting)
{
    std::atomic<bool> flag { false };
    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        flag = true;
    });

    // The condition is set without any task being posted, and runUntil must still see it well
    // before its 30 second limit.
    EXPECT_TRUE(mainQueue().runUntil([&] { return flag.load(); }, std::chrono::seconds(30)));
    worker.join();
}

TEST_F(MainQueueTest, RunUntilTakesATimeOutLongerThanTheClockCanCount)
{
    std::atomic<bool> flag { false };
    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        flag = true;
    });

    // A timeout of milliseconds::max cannot be added to the current time without overflow, and
    // runUntil must still wait and return true.
    EXPECT_TRUE(mainQueue().runUntil([&] { return flag.load(); }, std::chrono::milliseconds::max()));
    worker.join();
}

TEST(MainQueueThreads, OnlyTheMainThreadRunsTheQueue)
{
    EXPECT_TRUE(mainQueue().isMainThread());

    // A queue built here has no main thread until one claims it.
    MainQueue queue;
    EXPECT_FALSE(queue.isMainThread());
    std::thread other([&] {
        queue.claimMainThread();
        EXPECT_TRUE(queue.isMainThread());
    });
    other.join();

    // The claim outlives the thread that made it, so this thread can neither run the queue nor
    // claim it, and each tries throws logic_error.
    EXPECT_FALSE(queue.isMainThread());
    EXPECT_THROW(queue.runUntilIdle(), std::logic_error);
    EXPECT_THROW(queue.claimMainThread(), std::logic_error);
}

TEST(MainQueueThreads, TheFirstThreadToRunTheQueueBecomesItsMainThread)
{
    MainQueue queue;
    bool onMain = false;
    queue.async([&] { onMain = queue.isMainThread(); });

    // This thread runs the queue first and so becomes its main thread; the task sees that already
    // while it runs.
    queue.runUntilIdle();

    EXPECT_TRUE(onMain);
    std::thread other([&] { EXPECT_THROW(queue.runUntilIdle(), std::logic_error); });
    other.join();
}

TEST(MainQueueClocks, VirtualClockOnlyOperationsRefuseTheRealClock)
{
    MainQueue queue;
    // A queue built directly uses the real clock, on which advance and setNow throw.
    EXPECT_FALSE(queue.clock().isVirtual());
    EXPECT_THROW(queue.advance(1), std::logic_error);
    EXPECT_THROW(queue.clock().setNow(Clock::kVirtualStart), std::logic_error);

    auto before = std::chrono::system_clock::now().time_since_epoch();
    double real = queue.clock().now().secondsSince1970;
    // The real clock reads the system time, to within five seconds.
    EXPECT_NEAR(real, std::chrono::duration<double>(before).count(), 5);
}

TEST(MainQueueClocks, SwitchingClocksKeepsRemainingDelays)
{
    MainQueue queue;
    queue.useVirtualClock();
    queue.advance(10);
    int runs = 0;
    queue.after(0.05, [&] { ++runs; });
    queue.after(3600, [&] { ++runs; });

    // The task at 0.05 runs under the real clock; the other keeps the part of its hour still to
    // go.
    queue.useRealClock();
    queue.runUntil([&] { return runs > 0; }, std::chrono::seconds(30));
    EXPECT_EQ(runs, 1);

    // After switching to a virtual clock at date 1000, just under an hour remains, so 3599 seconds
    // is not enough and one more second fires it.
    queue.useVirtualClock(Date { 1000 });
    EXPECT_EQ(queue.clock().now(), Date { 1000 });
    queue.advance(3599);
    EXPECT_EQ(runs, 1);
    queue.advance(1);
    EXPECT_EQ(runs, 2);
}

TEST(MainQueueRun, RunFollowsTheRealClockUntilStopped)
{
    MainQueue queue;
    std::vector<std::string> order;
    queue.after(0.03, [&] {
        order.push_back("late");
        // stop ends run once this task returns, so the task at 0.5 stays pending.
        queue.stop();
    });
    queue.after(0.01, [&] { order.push_back("early"); });
    queue.async([&] { order.push_back("now"); });
    queue.after(0.5, [&] { order.push_back("after stop"); });

    queue.run();

    EXPECT_EQ(order, (std::vector<std::string> { "now", "early", "late" }));
    EXPECT_EQ(queue.pendingCount(), 1u);
}

TEST(MainQueueRun, AnEarlierTimerPostedWhileWaitingWakesTheQueue)
{
    MainQueue queue;
    queue.after(60, [&] {
        ADD_FAILURE() << "the far timer ran first";
        queue.stop();
    });
    std::thread poster([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // An earlier timer posted from another thread must wake run out of its 60 second wait.
        queue.after(0.01, [&] { queue.stop(); });
    });
    auto started = std::chrono::steady_clock::now();

    queue.run();
    poster.join();

    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
}

TEST(MainQueueRun, StopBeforeRunMakesRunReturnAtOnce)
{
    MainQueue queue;
    // A stop made before run makes the next run return at once.
    std::thread stopper([&] { queue.stop(); });
    stopper.join();

    queue.run();

    queue.async([&] { queue.stop(); });
    // That stop was used up by the first run, so this one runs the task that stops it, and nothing
    // is left pending.
    queue.run();
    EXPECT_EQ(queue.pendingCount(), 0u);
}

}
}
