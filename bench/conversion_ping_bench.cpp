// Cost of a conversion ping on the calling thread: 500 pings reported in a row against the local back-end's
// conversion-tracking service on loopback, timed on the calling thread only (the ping built, stored and
// handed to the main queue); the main queue then sends them all and writes the store, untimed. The goal:
// us_per_ping <= 50, from the main thread or from a thread of its own while the main queue runs (each ping
// once cost two whole writes of the defaults file, each with its fsync: about 8 ms).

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
                [&] { return backend.conversionPings().pings().size() >= count; }, std::chrono::seconds(120)))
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

// Reports kPings repeatable conversions, each with a value of its own, on the calling thread.
double reportPings(int first)
{
    auto started = std::chrono::steady_clock::now();
    for (int i = first; i < first + kPings; ++i)
        conversion::ACTConversionReporter::reportWithConversionID("9", "bench", std::to_string(i), true);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

void settle(Phone& device, benchmark::State& state, double seconds, std::size_t before)
{
    state.SetIterationTime(seconds);
    state.counters["us_per_ping"]
        = benchmark::Counter(seconds * 1e6 / kPings, benchmark::Counter::kAvgIterations);
    device.waitForPings(before + kPings);
}

void BM_PingsFromTheMainThread(benchmark::State& state)
{
    auto& device = phone();
    for (auto _ : state) {
        auto before = device.backend.conversionPings().pings().size();
        double seconds = reportPings(device.sent);
        device.sent += kPings;
        settle(device, state, seconds, before);
    }
}

void BM_PingsFromAnotherThreadWhileTheMainQueueRuns(benchmark::State& state)
{
    auto& device = phone();
    for (auto _ : state) {
        auto before = device.backend.conversionPings().pings().size();
        std::atomic<double> seconds { -1 };
        std::thread caller([&, first = device.sent] { seconds = reportPings(first); });
        device.sent += kPings;
        mainQueue().runUntil([&] { return seconds >= 0; }, std::chrono::seconds(120));
        caller.join();
        settle(device, state, seconds, before);
    }
}

}

BENCHMARK(BM_PingsFromTheMainThread)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PingsFromAnotherThreadWhileTheMainQueueRuns)->UseManualTime()->Unit(benchmark::kMillisecond);
