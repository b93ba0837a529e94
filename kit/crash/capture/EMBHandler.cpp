/*
 * Runs crash capture on the faulting thread and offers the crash to delivery hooks. EMBHandler
 * guards against re-entry, builds an EMBProcess, requests suspension of the other threads, reads
 * ahead, writes the thread, runtime, queue name, thread name, stats and storage records in that
 * order, then resumes the threads and destroys the process. Only after that does it run the crash
 * callback held in the current read-only context. EMBLookupFunctionPointer resolves an address to
 * a symbol and image name through dladdr.
 */
#include "kit/crash/capture/EMBHandler.h"

#include "kit/crash/capture/EMBContext.h"
#include "kit/crash/capture/EMBHost.h"
#include "kit/crash/capture/EMBProcess.h"
#include "kit/crash/capture/EMBProcessRecords.h"
#include "kit/crash/capture/EMBSDKLog.h"

#include <atomic>
#include <dlfcn.h>
#include <unistd.h>

namespace kit {

namespace {

// The thread running the fault path, 0 when none.
std::atomic<pid_t> g_runningOn { 0 };

}

void EMBHandler(EMBFile* file, pid_t crashedThread, const ucontext_t* signalContext)
{
    // A fault inside the fault path reaches here again on the same thread: what was written stays.
    pid_t self = gettid();
    // Returns early only when the id matches this thread.
    if (g_runningOn.load(std::memory_order_seq_cst) == self) {
        EMBSDKFileLog("%s: Error: the fault path faulted; its thread records no more\n", __func__);
        return;
    }
    g_runningOn.store(self, std::memory_order_seq_cst);
    EMBProcess process;
    EMBProcessInit(&process, crashedThread, signalContext);
    // Suspension is requested before anything is read, and the threads stay suspended until every
    // record below has been written.
    EMBProcessRequestSuspensionOfOtherThreads(&process);
    EMBProcessReadAhead(&process);
    EMBProcessRecordAllThreads(&process, file);
    EMBProcessRecordRuntimeInfo(&process, file);
    EMBProcessRecordDispatchQueueNames(&process, file);
    EMBProcessRecordThreadNames(&process, file);
    EMBProcessRecordStats(&process, file);
    EMBHostWriteDiskUsage(file);
    EMBProcessResumeAllOtherThreads(&process);
    EMBProcessDestroy(&process);
    // Cleared only when capture finishes; a fault partway through leaves this thread's id set, so
    // the check above stops a second pass on it.
    g_runningOn.store(0, std::memory_order_seq_cst);

    // The callback runs after the capture and after the other threads have resumed.
    EMBReadOnlyContext* context = EMBCurrentContext().readOnly.load();
    if (context != nullptr && context->crashCallbackTarget != nullptr) {
        EMBSDKFileLog("%s: Performing syncrhonous crash callback - hold onto your butts\n", __func__);
        context->crashCallbackTarget->deliverCrashDelegateCallback();
    }
}

void EMBHandlerAttemptImmediateDelivery()
{
    EMBReadOnlyContext* context = EMBCurrentContext().readOnly.load();
    if (context != nullptr && context->immediateDeliveryTarget != nullptr)
        context->immediateDeliveryTarget->potentiallySubmittableCrashOccurred();
}

void EMBLookupFunctionPointer(
    const void* address, const std::function<void(const char* symbol, const char* image)>& block)
{
    Dl_info info {};
    // dladdr returns 0 when no loaded image contains the address; the block then gets null for
    // both names.
    if (dladdr(address, &info) == 0) {
        block(nullptr, nullptr);
        return;
    }
    // A missing symbol name or an empty image path is reported as "unknown".
    block(info.dli_sname != nullptr ? info.dli_sname : "unknown",
        info.dli_fname != nullptr && info.dli_fname[0] != '\0' ? info.dli_fname : "unknown");
}

}
