// Speed of the analytics store. Appending: batches of 1000 events logged through the controller, low
// priority (written later on the priority's queue) and medium priority (written before the call returns),
// each batch timed until its last line is in the file. Packaging: a 1 MiB and an 8 KiB event log gzipped
// into a package file, beside zlib's deflate of the same bytes, read from the same file and written to a
// file, with the same stream settings. Goals: appending >= 100,000 events/s on each path;
// package_log / zlib_deflate <= 1.1 at each size.

#include "kit/analytics/EMBAnalyticsController.h"
#include "kit/analytics/EMBAnalyticsEvent.h"
#include "kit/analytics/EMBCompressionGZip.h"

#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Files.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kit::EMBAnalyticsController;
using kit::EMBAnalyticsEvent;

constexpr int kBatch { 1000 };
constexpr std::uint64_t kTimestamp { 1421236800000 };

/// A folder of the run's own, removed at exit.
const fs::path& scratch()
{
    static const struct Folder {
        fs::path path;
        Folder()
        {
            std::string pattern = (fs::temp_directory_path() / "analytics-bench-XXXXXX").string();
            path = ::mkdtemp(pattern.data());
        }
        ~Folder() { fs::remove_all(path); }
    } folder;
    return folder.path;
}

/// The controller of a fresh device without settings: every event is written, none is sent.
EMBAnalyticsController& controller()
{
    static const auto made = [] {
        platform::foundation::Files::setHomeDirectory(scratch() / "home");
        return EMBAnalyticsController::create("bench", scratch() / "home" / "analytics", std::nullopt);
    }();
    return *made;
}

std::shared_ptr<const EMBAnalyticsEvent> event(std::uint64_t priority)
{
    return std::make_shared<EMBAnalyticsEvent>(priority, kTimestamp, "custom",
        "9C1F2E4A-5B6D-4E8F-A0B1-C2D3E4F5A6B7",
        platform::foundation::Dictionary::make({ { "custom_type", "invoice_sent" },
            { "custom_attributes", platform::foundation::Dictionary::make({ { "amount", 450 } }) } }));
}

void appendEvents(benchmark::State& state, std::uint64_t priority)
{
    auto& analytics = controller();
    auto logged = event(priority);
    for (auto _ : state) {
        auto began = std::chrono::steady_clock::now();
        for (int index = 0; index < kBatch; ++index)
            analytics.logEvent(logged);
        analytics.waitUntilIdle();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_AppendAsynchronous(benchmark::State& state)
{
    appendEvents(state, 2);
}
BENCHMARK(BM_AppendAsynchronous)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_AppendSynchronous(benchmark::State& state)
{
    appendEvents(state, 1);
}
BENCHMARK(BM_AppendSynchronous)->UseManualTime()->Unit(benchmark::kMicrosecond);

/// An event log of about `size` bytes of the lines the controller writes.
fs::path eventLog(std::size_t size)
{
    auto path = scratch() / ("log-" + std::to_string(size) + ".log");
    if (fs::exists(path))
        return path;
    std::ofstream file(path, std::ios::binary);
    std::string text;
    for (std::uint64_t index = 0; text.size() < size; ++index) {
        EMBAnalyticsEvent line(index % 3, kTimestamp + index * 37,
            index % 2 ? "custom" : "view_controller_appeared",
            "EVENT-" + std::to_string(index * 7919 % 100003),
            platform::foundation::Dictionary::make(
                { { "custom_type", "screen_" + std::to_string(index % 17) },
                    { "amount", static_cast<std::int64_t>(index * 13 % 1000) } }));
        auto data = line.eventData();
        text.append(data.begin(), data.end());
    }
    text.resize(size);
    file << text;
    return path;
}

void BM_PackageLog(benchmark::State& state)
{
    auto source = eventLog(static_cast<std::size_t>(state.range(0)));
    auto destination = scratch() / "package.log.zip";
    for (auto _ : state) {
        if (!kit::EMBCompressionGZipFile(source, destination))
            state.SkipWithError("packaging failed");
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PackageLog)->Arg(8 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

/// zlib alone: the file read whole, one deflate with the packaging's stream settings, the result written.
void BM_ZlibDeflate(benchmark::State& state)
{
    auto source = eventLog(static_cast<std::size_t>(state.range(0)));
    auto destination = scratch() / "deflate.log.zip";
    std::vector<unsigned char> input;
    std::vector<unsigned char> output;
    for (auto _ : state) {
        FILE* in = std::fopen(source.c_str(), "r");
        input.resize(static_cast<std::size_t>(state.range(0)));
        input.resize(std::fread(input.data(), 1, input.size(), in));
        std::fclose(in);
        z_stream stream {};
        deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 4, Z_DEFAULT_STRATEGY);
        output.resize(deflateBound(&stream, input.size()));
        stream.next_in = input.data();
        stream.avail_in = static_cast<uInt>(input.size());
        stream.next_out = output.data();
        stream.avail_out = static_cast<uInt>(output.size());
        if (deflate(&stream, Z_FINISH) != Z_STREAM_END)
            state.SkipWithError("deflate failed");
        FILE* out = std::fopen(destination.c_str(), "w+");
        std::fwrite(output.data(), 1, output.size() - stream.avail_out, out);
        std::fclose(out);
        deflateEnd(&stream);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ZlibDeflate)->Arg(8 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

}
