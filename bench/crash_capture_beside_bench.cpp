// Time a capture takes (asking the other threads to stop, walking and writing each, letting them go) beside
// a thread that will not answer the stopping signal: one busy with it blocked, or a busy callback of a timer
// (the C library starts those threads with every signal blocked, and capture opens only the fault signals);
// against fifty parked threads that all answer. The goal beside such a busy thread: under 300 ms, and the
// thread listed without frames.

#include "kit/crash/capture/EMBBinaryImage.h"
#include "kit/crash/capture/EMBFile.h"
#include "kit/crash/capture/EMBHost.h"
#include "kit/crash/capture/EMBProcess.h"
#include "kit/crash/capture/EMBThreadStacks.h"
#include "kit/crash/capture/EMBThreadSuspension.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <memory>
#include <pthread.h>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

enum Beside { kBusyBlocking, kBusyTimerCallback, kFiftyParked };

std::atomic<bool> g_besideMayEnd { false };

void keepBusy()
{
    while (!g_besideMayEnd.load()) { }
}

std::atomic<pid_t> g_callbackThread { 0 };

void keepBusyInCallback(sigval)
{
    g_callbackThread = gettid();
    keepBusy();
}

// The threads a capture meets, for as long as it lives.
class Company {
public:
    explicit Company(Beside beside)
    {
        g_besideMayEnd = false;
        if (beside == kBusyBlocking) {
            m_threads.emplace_back([] {
                sigset_t stopping;
                sigemptyset(&stopping);
                sigaddset(&stopping, kit::EMBThreadSuspensionSignal());
                pthread_sigmask(SIG_BLOCK, &stopping, nullptr);
                keepBusy();
            });
        } else if (beside == kBusyTimerCallback) {
            // Registered as capture is set up, so that the callback runs with the fault signals open.
            kit::EMBThreadStacksSetEnabled(true);
            sigevent event {};
            event.sigev_notify = SIGEV_THREAD;
            event.sigev_notify_function = keepBusyInCallback;
            timer_create(CLOCK_MONOTONIC, &event, &m_timer);
            itimerspec once {};
            once.it_value.tv_nsec = 1'000'000;
            timer_settime(m_timer, 0, &once, nullptr);
            kit::EMBThreadStacksSetEnabled(false);
        } else {
            if (pipe(m_parking) != 0)
                return;
            for (int index = 0; index < 50; ++index) {
                m_threads.emplace_back([this] {
                    char byte = 0;
                    (void)!read(m_parking[0], &byte, 1);
                });
            }
        }
        // A moment for every thread to be where it stays.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

    ~Company()
    {
        g_besideMayEnd = true;
        if (m_parking[1] >= 0) {
            close(m_parking[1]);
            close(m_parking[0]);
        }
        for (auto& thread : m_threads)
            thread.join();
        if (m_timer != timer_t {}) {
            timer_delete(m_timer);
            // Gone before the next case, which must not meet it.
            auto task = "/proc/self/task/" + std::to_string(g_callbackThread.load());
            while (g_callbackThread.load() != 0 && std::filesystem::exists(task))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    Company(const Company&) = delete;
    Company& operator=(const Company&) = delete;

private:
    std::vector<std::thread> m_threads;
    int m_parking[2] { -1, -1 };
    timer_t m_timer {};
};

void CaptureBeside(benchmark::State& state)
{
    auto folder = std::filesystem::temp_directory_path() / "crash_capture_beside_bench";
    std::filesystem::create_directories(folder);
    auto path = (folder / "threads.embrecord").string();
    kit::EMBHostInitialize(folder.string());
    kit::EMBBinaryImageInit((folder / "binary_images.embrecord").c_str());
    kit::EMBThreadSuspensionInstall();
    Company company(Beside(state.range(0)));
    double withoutFrames = 0;
    for (auto _ : state) {
        std::filesystem::remove(path);
        kit::EMBProcess process;
        kit::EMBFile file;
        if (!kit::EMBProcessInit(&process, pid_t(syscall(SYS_gettid)), nullptr)
            || !kit::EMBFileInitWithPath(&file, path.c_str(), false)) {
            state.SkipWithError("no capture");
            break;
        }
        kit::EMBProcessRequestSuspensionOfOtherThreads(&process);
        for (std::uint32_t index = 0; index < process.threadCount; ++index) {
            kit::EMBThreadState registers;
            if (process.threads[index] != process.currentThread
                && !kit::EMBProcessGetThreadState(&process, index, &registers))
                ++withoutFrames;
        }
        kit::EMBProcessRecordAllThreads(&process, &file);
        kit::EMBProcessResumeAllOtherThreads(&process);
        kit::EMBFileClose(&file);
    }
    state.counters["without_frames"] = withoutFrames / double(state.iterations());
    kit::EMBBinaryImageDeinit();
}

}

BENCHMARK(CaptureBeside)
    ->ArgName("beside")
    ->Arg(kBusyBlocking)
    ->Arg(kBusyTimerCallback)
    ->Arg(kFiftyParked)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
