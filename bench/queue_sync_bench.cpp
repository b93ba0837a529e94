// DispatchQueue::sync, one empty task a call: on an idle serial queue from a thread that runs no queue (the
// app's main thread) and from another queue's task, on a concurrent queue, and right behind a posted task,
// when the call waits for the queue's turn. The goal for a call that need not wait (idle serial queue, or a
// concurrent queue with a thread free): under 100 ns, two lock hand-overs and the thread's queue label.
//
// Contended: threads that call sync() on one serial queue at once, and threads that post to it with every
// third task a sync(), each against the queue whose sync() ran a task that had to wait on the queue's own
// thread (bench/HoppingDispatchQueue.h), in turn in one run. The goal: new_over_old <= 1.5.

#include "bench/HoppingDispatchQueue.h"
#include "bench/TimeInTurn.h"
#include "platform/foundation/DispatchQueue.h"

#include <benchmark/benchmark.h>

#include <latch>
#include <thread>
#include <vector>

namespace {

using platform::foundation::DispatchQueue;

void BM_SyncOnIdleSerialQueue(benchmark::State& state)
{
    DispatchQueue queue("bench.serial");
    int calls = 0;
    for (auto _ : state)
        queue.sync([&] { ++calls; });
    benchmark::DoNotOptimize(calls);
}
BENCHMARK(BM_SyncOnIdleSerialQueue);

void BM_SyncOnIdleSerialQueueFromAnotherQueuesTask(benchmark::State& state)
{
    DispatchQueue outer("bench.outer");
    DispatchQueue queue("bench.serial");
    int calls = 0;
    // The outer sync runs here, on the benchmark's thread, which carries the outer queue's label meanwhile.
    outer.sync([&] {
        for (auto _ : state)
            queue.sync([&] { ++calls; });
    });
    benchmark::DoNotOptimize(calls);
}
BENCHMARK(BM_SyncOnIdleSerialQueueFromAnotherQueuesTask);

void BM_SyncOnConcurrentQueue(benchmark::State& state)
{
    DispatchQueue queue("bench.concurrent", DispatchQueue::Kind::Concurrent);
    int calls = 0;
    for (auto _ : state)
        queue.sync([&] { ++calls; });
    benchmark::DoNotOptimize(calls);
}
BENCHMARK(BM_SyncOnConcurrentQueue)->UseRealTime();

void BM_SyncBehindAPostedTask(benchmark::State& state)
{
    DispatchQueue queue("bench.serial");
    int calls = 0;
    for (auto _ : state) {
        queue.async([&] { ++calls; });
        queue.sync([&] { ++calls; });
    }
    benchmark::DoNotOptimize(calls);
}
BENCHMARK(BM_SyncBehindAPostedTask)->UseRealTime();

/// Calls of each thread in the contended case.
constexpr int kContendedCalls { 5'000 };

/// Tasks of each thread in the mixed case.
constexpr int kMixedTasks { 20'000 };

/// Has `threads` threads run `work` with a queue of type Queue, all starting at once.
template<class Queue, class Work> void onThreadsAtOnce(int threads, Work work)
{
    Queue queue("bench.contended");
    std::latch start(threads);
    std::vector<std::thread> callers;
    for (int thread = 0; thread < threads; ++thread) {
        callers.emplace_back([&] {
            start.arrive_and_wait();
            work(queue);
        });
    }
    for (auto& caller : callers)
        caller.join();
    queue.waitUntilIdle();
}

template<class Queue> void syncFromThreadsAtOnce(int threads)
{
    int calls = 0;
    onThreadsAtOnce<Queue>(threads, [&](Queue& queue) {
        for (int call = 0; call < kContendedCalls; ++call)
            queue.sync([&] { ++calls; });
    });
    benchmark::DoNotOptimize(calls);
}

template<class Queue> void postFromThreadsEveryThirdBySync(int threads)
{
    int ran = 0;
    onThreadsAtOnce<Queue>(threads, [&](Queue& queue) {
        for (int index = 0; index < kMixedTasks; ++index) {
            if (index % 3 != 2)
                queue.async([&] { ++ran; });
            else
                queue.sync([&] { ++ran; });
        }
    });
    benchmark::DoNotOptimize(ran);
}

/// Microseconds a call takes as each caller sees it.
void BM_ContendedSync(benchmark::State& state)
{
    int threads = int(state.range(0));
    auto times = timeInTurn(
        state, [&] { syncFromThreadsAtOnce<hopping::DispatchQueue>(threads); },
        [&] { syncFromThreadsAtOnce<DispatchQueue>(threads); });
    double calls = double(state.iterations()) * kContendedCalls / 1e6;
    state.counters["old_us_per_call"] = times.first / calls;
    state.counters["new_us_per_call"] = times.second / calls;
    state.counters["new_over_old"] = times.second / times.first;
}
BENCHMARK(BM_ContendedSync)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

/// Seconds for all the tasks of eight threads.
void BM_PostingEveryThirdBySync(benchmark::State& state)
{
    auto times = timeInTurn(
        state, [] { postFromThreadsEveryThirdBySync<hopping::DispatchQueue>(8); },
        [] { postFromThreadsEveryThirdBySync<DispatchQueue>(8); });
    double iterations = double(state.iterations());
    state.counters["old_seconds"] = times.first / iterations;
    state.counters["new_seconds"] = times.second / iterations;
    state.counters["new_over_old"] = times.second / times.first;
}
BENCHMARK(BM_PostingEveryThirdBySync)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}
