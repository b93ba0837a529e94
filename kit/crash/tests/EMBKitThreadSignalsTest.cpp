#include "kit/crash/capture/EMBThreadSignalStacks.h"
#include "kit/crash/capture/EMBThreadSuspension.h"
#include "platform/foundation/WorkerThread.h"

#include <gtest/gtest.h>

namespace kit {
namespace {

// The threads the platform and the kits start for their own work block the signals sent to the process, but
// not the two that crash capture sends to each thread: they are stopped for a report, with their registers
// and frames, and asked to take a signal stack like every other thread.
TEST(EMBKitThreadSignals, ThePlatformsThreadsTakeCrashCapturesSignals)
{
    sigset_t blocked = platform::foundation::WorkerThread::blockedSignals();
    EXPECT_EQ(sigismember(&blocked, EMBThreadSuspensionSignal()), 0);
    EXPECT_EQ(sigismember(&blocked, EMBThreadSignalStacksSignal()), 0);
}

}
}
