// Saves the kits' store in a loop, printing "saved N" after each save. With a save number as its second
// argument it stops inside that save's write: half the bytes written, it prints "stopped" and waits to be
// killed, so that the test kills it mid-write and checks the file it left.
#include "kit/core/EMBUserDefaults.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

std::string g_folder;
long g_stopAt { 0 };
long g_saving { 0 };

using WriteFunction = ssize_t (*)(int, const void*, size_t);

WriteFunction systemWrite()
{
    static const auto function = reinterpret_cast<WriteFunction>(dlsym(RTLD_NEXT, "write"));
    return function;
}

bool inFolder(int descriptor)
{
    char path[PATH_MAX] {};
    std::string link = "/proc/self/fd/" + std::to_string(descriptor);
    return readlink(link.c_str(), path, sizeof path - 1) > 0
        && std::strncmp(path, g_folder.c_str(), g_folder.size()) == 0;
}

}

// The program's own write comes before the C library's: the store's writes pass through here.
extern "C" ssize_t write(int descriptor, const void* data, size_t size)
{
    if (g_saving != g_stopAt || size < 2 || !inFolder(descriptor))
        return systemWrite()(descriptor, data, size);
    systemWrite()(descriptor, data, size / 2);
    const char line[] = "stopped\n";
    systemWrite()(STDOUT_FILENO, line, sizeof line - 1);
    for (;;)
        pause();
}

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s <folder> [save to stop in]\n", argv[0]);
        return 2;
    }
    std::error_code error;
    std::filesystem::create_directories(argv[1], error);
    char folder[PATH_MAX] {};
    if (realpath(argv[1], folder) == nullptr)
        return 2;
    g_folder = std::string(folder) + "/";
    g_stopAt = argc == 3 ? std::atol(argv[2]) : 0;
    kit::EMBUserDefaults store(argv[1]);
    const std::string filler(4096, 'x');
    for (long count = 1;; ++count) {
        store.setObject("count", count);
        store.setString("key" + std::to_string(count), filler);
        g_saving = count;
        if (!store.synchronize())
            return 1;
        std::printf("saved %ld\n", count);
        std::fflush(stdout);
    }
}
