#include "kit/crash/capture/EMBProcFiles.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kit {
namespace {

// Large enough for every line up to the signal sets, which come before the long lists of processors and
// memory nodes.
constexpr std::size_t kStatusBufferSize { 2048 };

// The hexadecimal number after `key` in `text`; false when there is none.
bool hexAfter(const char* text, const char* key, std::uint64_t* value)
{
    const char* at = std::strstr(text, key);
    if (at == nullptr)
        return false;
    at += std::strlen(key);
    while (*at == ' ' || *at == '\t')
        ++at;
    std::uint64_t number = 0;
    int digits = 0;
    for (;; ++at, ++digits) {
        if (*at >= '0' && *at <= '9')
            number = number * 16 + std::uint64_t(*at - '0');
        else if (*at >= 'a' && *at <= 'f')
            number = number * 16 + std::uint64_t(*at - 'a' + 10);
        else
            break;
    }
    *value = number;
    return digits > 0;
}

}

bool EMBReadSmallFile(const char* path, char* buffer, std::size_t size)
{
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::size_t length = 0;
    for (;;) {
        ssize_t count = read(fd, buffer + length, size - 1 - length);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        length += std::size_t(count);
        if (length == size - 1)
            break;
    }
    close(fd);
    buffer[length] = '\0';
    return length > 0;
}

void EMBTaskFilePath(pid_t tid, const char* file, char* buffer, std::size_t size)
{
    char digits[16];
    std::size_t count = 0;
    for (auto value = std::uint32_t(tid); count == 0 || value != 0; value /= 10)
        digits[count++] = char('0' + value % 10);
    std::size_t length = 0;
    auto append = [&](const char* text) {
        for (; *text != '\0' && length + 1 < size; ++text)
            buffer[length++] = *text;
    };
    append("/proc/self/task/");
    while (count > 0 && length + 1 < size)
        buffer[length++] = digits[--count];
    append("/");
    append(file);
    buffer[length] = '\0';
}

bool EMBThreadStatusRead(pid_t tid, EMBThreadStatus* status)
{
    char path[64];
    EMBTaskFilePath(tid, "status", path, sizeof path);
    char text[kStatusBufferSize];
    if (!EMBReadSmallFile(path, text, sizeof text))
        return false;
    const char* state = std::strstr(text, "\nState:");
    if (state == nullptr || !hexAfter(text, "\nSigPnd:", &status->pending)
        || !hexAfter(text, "\nSigBlk:", &status->blocked))
        return false;
    state += std::strlen("\nState:");
    while (*state == ' ' || *state == '\t')
        ++state;
    status->runnable = *state == 'R';
    return true;
}

bool EMBThreadStatusHas(std::uint64_t set, int signal)
{
    return signal >= 1 && signal <= 64 && (set & (std::uint64_t(1) << (signal - 1))) != 0;
}

bool EMBThreadStatusTakes(const EMBThreadStatus& status, int signal)
{
    if (!EMBThreadStatusHas(status.blocked, signal))
        return true;
    // The signals from the kernel's first real-time signal up to the C library's first are the library's
    // own: its pthread_sigmask never lets a program block them; only its thread start (and a sanitizer's)
    // does.
    for (int own = __SIGRTMIN; own < SIGRTMIN; ++own) {
        if (EMBThreadStatusHas(status.blocked, own))
            return true;
    }
    return false;
}

bool EMBThreadStatusMayTake(const EMBThreadStatus& status, int signal)
{
    return status.runnable || EMBThreadStatusTakes(status, signal);
}

}
