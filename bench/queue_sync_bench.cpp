// DispatchQueue::sync, one empty task a call: on an idle serial queue from a thread that runs no queue (the
// app's main thread) and from another queue's task, on a concurrent queue, and right behind a posted task,
// when the call waits for the queue's turn. The goal for a call that need not wait (idle serial queue, or a
// concurrent queue with a thread free): under 100 ns, two lock hand-overs and the thread's queue label.

#include "platform/foundation/DispatchQueue.h"

#include <benchmark/benchmark.h>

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

}
