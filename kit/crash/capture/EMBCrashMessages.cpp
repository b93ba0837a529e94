#include "kit/crash/capture/EMBCrashMessages.h"

#include "kit/crash/capture/EMBFile.h"
#include "kit/crash/capture/EMBSDKLog.h"
#include "kit/crash/capture/EMBSafeRead.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <dlfcn.h>

namespace kit {
namespace {

// The address of glibc's `__abort_msg`: a pointer to {unsigned size; char message[];}, null until the C
// library aborts with a message.
std::atomic<const void*> g_abortMessageSlot { nullptr };

enum TerminateMessageState { kNone, kWriting, kReady };
std::atomic<int> g_terminateMessageState { kNone };
char g_terminateMessage[kEMBCrashMessageCapacity] {};

// Copies the C library's abort message into `buffer` (kEMBCrashMessageCapacity bytes, terminated); false
// when there is none or it cannot be read.
bool copyAbortMessage(char* buffer)
{
    const void* slot = g_abortMessageSlot.load(std::memory_order_acquire);
    std::uint64_t message = 0;
    if (slot == nullptr || !EMBReadMemory(slot, &message, sizeof message) || message == 0)
        return false;
    EMBSDKFileLog("%s: attempting to read crash info string\n", __func__);
    const char* text = reinterpret_cast<const char*>(message) + sizeof(unsigned int);
    const char* checked = nullptr;
    if (!EMBReadString(text, &checked, kEMBCrashMessageCapacity - 1)) {
        EMBSDKFileLog("%s: Error: failed to copy crash info string\n", __func__);
        return false;
    }
    std::size_t length = strnlen(checked, kEMBCrashMessageCapacity - 1);
    std::memcpy(buffer, checked, length);
    buffer[length] = '\0';
    return length > 0;
}

// Appends `text` to the terminate message at `*length`, cutting what does not fit.
void append(std::size_t* length, const char* text)
{
    while (*text != '\0' && *length < kEMBCrashMessageCapacity - 1)
        g_terminateMessage[(*length)++] = *text++;
    g_terminateMessage[*length] = '\0';
}

}

void EMBCrashMessagesInitialize()
{
    g_abortMessageSlot.store(dlvsym(RTLD_DEFAULT, "__abort_msg", "GLIBC_PRIVATE"), std::memory_order_release);
}

void EMBCrashMessagesSetTerminateMessage(const char* typeName, const char* what)
{
    int none = kNone;
    if (!g_terminateMessageState.compare_exchange_strong(none, kWriting))
        return;
    std::size_t length = 0;
    append(&length, "terminate called after throwing an instance of '");
    append(&length, typeName != nullptr ? typeName : "");
    append(&length, "'\n");
    if (what != nullptr) {
        append(&length, "  what():  ");
        append(&length, what);
        append(&length, "\n");
    }
    g_terminateMessageState.store(kReady, std::memory_order_release);
}

bool EMBCrashMessagesWrite(EMBFile* file)
{
    char abortMessage[kEMBCrashMessageCapacity];
    bool ok = true;
    if (copyAbortMessage(abortMessage))
        ok = EMBFileWriteArrayEntryHexEncodedString(file, abortMessage);
    if (g_terminateMessageState.load(std::memory_order_acquire) == kReady)
        ok = ok && EMBFileWriteArrayEntryHexEncodedString(file, g_terminateMessage);
    return ok;
}

}
