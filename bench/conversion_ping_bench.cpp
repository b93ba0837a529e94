// Cost of a conversion ping on the calling thread: 500 pings reported in a row against the local back-end's
// conversion-tracking service on loopback, timed on the calling thread only (the ping built, stored and
// handed to the main queue); the main queue then sends them all and writes the store, untimed. The goal:
// cpu_us_per_ping <= 50, from the main thread or from a thread of its own while the main queue runs (each
// ping once cost two whole writes of the defaults file, each with its fsync: about 8 ms). The iteration
// time is the calling thread's processor time; wall_us_per_ping, the elapsed time, also counts the waits
// for a core on a busy machine, and for locks the main queue holds while it sends and writes. What the
// pings leave the main queue to do (connections, answers, the store's writes) is shown beside them as
// main_queue_cpu_us_per_ping: the main thread's processor time from the first ping to the last delivery,
// less the calls themselves when the main thread made them.

#include "conversion/ACTApplication.h"
#include "conversion/ACTReporter.h"

#include "platform/foundation/AdvertisingIdentifierManager.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainQueue.h"
#include "testing/backend/Backend.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>

namespace {

using platform::foundation::mainQueue;

constexpr int kPings = 500;

// The phone: a home folder of its own, the services on the local back-end, the log quiet.
struct Phone {
    Phone()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "conversion-bench-XXXXXX").string();
        home = ::mkdtemp(pattern.data());
        platform::foundation::Files::setHomeDirectory(home);
        ::setenv("ZORVIK_CONVERSION_URL", backend.baseUrl().c_str(), 1);
        platform::foundation::AdvertisingIdentifierManager::setAvailable(true);
        platform::foundation::Log::setCapture([](const std::string&) {});
        mainQueue().claimMainThread();
    }
    ~Phone()
    {
        conversion::ACTApplication::resetSharedApplication();
        std::filesystem::remove_all(home);
    }

    // Turns the main queue until the service holds `count` pings.
    void waitForPings(std::size_t count)
    {
        if (!mainQueue().runUntil(
                [&] { return backend.conversionPings().count() >= count; }, std::chrono::seconds(120)))
            std::abort();
    }

    testing::Backend backend;
    std::filesystem::path home;
    int sent { 0 };
};

Phone& phone()
{
    static Phone instance;
    return instance;
}

struct Cost {
    double cpu { 0 };
    double wall { 0 };
    double mainQueue { 0 };
};

double threadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Reports kPings repeatable conversions, each with a value of its own, on the calling thread.
Cost reportPings(int first)
{
    auto started = std::chrono::steady_clock::now();
    double cpu = threadSeconds();
    for (int i = first; i < first + kPings; ++i)
        conversion::ACTConversionReporter::reportWithConversionID("9", "bench", std::to_string(i), true);
    return { threadSeconds() - cpu,
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() };
}

// Times the iteration by the calling thread's processor time, waits for the pings' delivery, and adds
// both to `total`; `mainStarted` is the main thread's processor time when the first ping was made.
void settle(Phone& device, benchmark::State& state, Cost cost, Cost& total, std::size_t before,
    double mainStarted, bool calledOnMain)
{
    state.SetIterationTime(cost.cpu);
    device.waitForPings(before + kPings);
    total.cpu += cost.cpu;
    total.wall += cost.wall;
    total.mainQueue += threadSeconds() - mainStarted - (calledOnMain ? cost.cpu : 0);
}

void count(benchmark::State& state, Cost total)
{
    double pings = static_cast<double>(state.iterations()) * kPings;
    state.counters["cpu_us_per_ping"] = total.cpu * 1e6 / pings;
    state.counters["wall_us_per_ping"] = total.wall * 1e6 / pings;
    state.counters["main_queue_cpu_us_per_ping"] = total.mainQueue * 1e6 / pings;
}

void BM_PingsFromTheMainThread(benchmark::State& state)
{
    auto& device = phone();
    Cost total;
    for (auto _ : state) {
        auto before = device.backend.conversionPings().count();
        double mainStarted = threadSeconds();
        auto cost = reportPings(device.sent);
        device.sent += kPings;
        settle(device, state, cost, total, before, mainStarted, true);
    }
    count(state, total);
}

void BM_PingsFromAnotherThreadWhileTheMainQueueRuns(benchmark::State& state)
{
    auto& device = phone();
    Cost total;
    for (auto _ : state) {
        auto before = device.backend.conversionPings().count();
        double mainStarted = threadSeconds();
        std::atomic<bool> reported { false };
        Cost cost;
        std::thread caller([&, first = device.sent] {
            cost = reportPings(first);
            reported = true;
        });
        device.sent += kPings;
        mainQueue().runUntil([&] { return reported.load(); }, std::chrono::seconds(120));
        caller.join();
        settle(device, state, cost, total, before, mainStarted, false);
    }
    count(state, total);
}

}

BENCHMARK(BM_PingsFromTheMainThread)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PingsFromAnotherThreadWhileTheMainQueueRuns)->UseManualTime()->Unit(benchmark::kMillisecond);
