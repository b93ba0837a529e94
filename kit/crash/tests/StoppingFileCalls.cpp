/*
 * Interposes rename and unlink so that, once armed, each call whose path (the destination, for
 * rename) holds a given part gets a number, and the process halts for good just before or after a
 * chosen one. Each wrapper finds the next definition of its function with dlsym(RTLD_NEXT) once,
 * then runs it through around, which compares the moment with 2k and 2k+1. Until stopAtFileCall
 * runs, every call passes straight through.
 */
#include "kit/crash/tests/StoppingFileCalls.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace kit::testing {
namespace {

std::string g_pathPart;
int g_moment { -1 };
std::atomic<int> g_calls { 0 };
std::atomic<bool> g_armed { false };

bool counted(const char* path)
{
    return g_armed.load() && path != nullptr && std::strstr(path, g_pathPart.c_str()) != nullptr;
}

void stop()
{
    // Written with write rather than buffered output, so the parent reads the line before the
    // process hangs.
    const char line[] = "stopped\n";
    (void)!::write(STDOUT_FILENO, line, sizeof line - 1);
    for (;;)
        pause();
}

// Runs `call` as the file call it stands for, stopping before or after it at the moment asked for.
template<typename Call> int around(const char* path, Call call)
{
    if (!counted(path))
        return call();
    // fetch_add gives each counted call its own index even across threads; moment 3 stops right
    // after the call with index 1.
    int index = g_calls.fetch_add(1);
    if (g_moment == 2 * index)
        stop();
    int result = call();
    if (g_moment == 2 * index + 1)
        stop();
    return result;
}

template<typename Function> Function next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}

void stopAtFileCall(const std::string& pathPart, int moment)
{
    g_pathPart = pathPart;
    g_moment = moment;
    // Set last, so that counted, which reads it first, finds the part and moment already in place.
    g_armed = true;
}

}

extern "C" int rename(const char* from, const char* to) noexcept
{
    static const auto system = kit::testing::next<int (*)(const char*, const char*)>("rename");
    return kit::testing::around(to, [&] { return system(from, to); });
}

extern "C" int unlink(const char* path) noexcept
{
    static const auto system = kit::testing::next<int (*)(const char*)>("unlink");
    return kit::testing::around(path, [&] { return system(path); });
}
