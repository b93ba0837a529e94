// Time a capture takes (asking the other threads to stop, walking and writing each, letting them go) beside
// threads that will not answer the stopping signal: one busy with it blocked, or a busy callback of a timer
// together with the C library's timer helper thread (it starts the callback threads with every signal
// blocked, and capture opens only the fault signals; the helper sleeps with every signal blocked); against
// fifty parked threads that all answer. The goal beside such threads: under 300 ms, and each listed without
// frames. Each case runs in a child process of its own, so that it meets its own threads alone: the timer's
// helper thread stays for the rest of the process that made it.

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
#include <sys/wait.h>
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

void keepBusyInCallback(sigval)
{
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
        if (m_timer != timer_t {})
            timer_delete(m_timer);
    }

    Company(const Company&) = delete;
    Company& operator=(const Company&) = delete;

private:
    std::vector<std::thread> m_threads;
    int m_parking[2] { -1, -1 };
    timer_t m_timer {};
};

// What one capture took, as the child measured it.
struct Outcome {
    double seconds;
    std::uint32_t withoutFrames;
};

// The child's part: sets capture up beside `beside`, then captures once for each byte read from `go` and
// writes what it took to `done`, until `go` ends.
[[noreturn]] void captureOnRequest(Beside beside, int go, int done)
{
    auto folder = std::filesystem::temp_directory_path() / "crash_capture_beside_bench";
    std::filesystem::create_directories(folder);
    auto path = (folder / "threads.embrecord").string();
    kit::EMBHostInitialize(folder.string());
    kit::EMBBinaryImageInit((folder / "binary_images.embrecord").c_str());
    kit::EMBThreadSuspensionInstall();
    {
        Company company(beside);
        char request = 0;
        while (read(go, &request, 1) == 1) {
            auto start = std::chrono::steady_clock::now();
            std::filesystem::remove(path);
            kit::EMBProcess process;
            kit::EMBFile file;
            if (!kit::EMBProcessInit(&process, pid_t(syscall(SYS_gettid)), nullptr)
                || !kit::EMBFileInitWithPath(&file, path.c_str(), false))
                break;
            Outcome outcome { 0, 0 };
            kit::EMBProcessRequestSuspensionOfOtherThreads(&process);
            for (std::uint32_t index = 0; index < process.threadCount; ++index) {
                kit::EMBThreadState registers;
                if (process.threads[index] != process.currentThread
                    && !kit::EMBProcessGetThreadState(&process, index, &registers))
                    ++outcome.withoutFrames;
            }
            kit::EMBProcessRecordAllThreads(&process, &file);
            kit::EMBProcessResumeAllOtherThreads(&process);
            kit::EMBFileClose(&file);
            outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (write(done, &outcome, sizeof outcome) != sizeof outcome)
                break;
        }
    }
    kit::EMBBinaryImageDeinit();
    _exit(0);
}

void CaptureBeside(benchmark::State& state)
{
    int go[2];
    int done[2];
    if (pipe(go) != 0 || pipe(done) != 0) {
        state.SkipWithError("no pipe");
        return;
    }
    pid_t child = fork();
    if (child == 0) {
        close(go[1]);
        close(done[0]);
        captureOnRequest(Beside(state.range(0)), go[0], done[1]);
    }
    close(go[0]);
    close(done[1]);
    double withoutFrames = 0;
    for (auto _ : state) {
        Outcome outcome;
        if (write(go[1], "c", 1) != 1 || read(done[0], &outcome, sizeof outcome) != sizeof outcome) {
            state.SkipWithError("no capture");
            break;
        }
        state.SetIterationTime(outcome.seconds);
        withoutFrames += outcome.withoutFrames;
    }
    close(go[1]);
    close(done[0]);
    waitpid(child, nullptr, 0);
    state.counters["without_frames"] = withoutFrames / double(state.iterations());
}

}

BENCHMARK(CaptureBeside)
    ->ArgName("beside")
    ->Arg(kBusyBlocking)
    ->Arg(kBusyTimerCallback)
    ->Arg(kFiftyParked)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
