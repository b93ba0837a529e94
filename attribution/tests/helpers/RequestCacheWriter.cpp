// Caches requests in a loop until killed, printing "cached N" once request N is in the cache: the test kills
// it mid-write and replays what it left.
#include "attribution/WayfinderRequestCache.h"
#include "attribution/WayfinderScrambler.h"

#include "platform/foundation/Files.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <home folder> <request URL> <developer key>\n", argv[0]);
        return 2;
    }
    platform::foundation::Files::setHomeDirectory(argv[1]);
    auto& cache = attribution::WayfinderRequestCache::instance();
    for (long count = 1; cache.getCacheSize() < attribution::WayfinderRequestCache::kMaximumFiles; ++count) {
        auto body = "uid=1,event=e" + std::to_string(count) + ",eventvalue=" + std::string(2000, 'v') + ",";
        cache.cacheRequest(std::make_shared<attribution::WayfinderRequestCacheData>(
            argv[2], attribution::WayfinderScrambler::scramble(body, argv[3]), "3.0"));
        std::printf("cached %ld\n", count);
        std::fflush(stdout);
    }
    std::printf("full\n");
    std::fflush(stdout);
    for (;;)
        ::pause();
}
