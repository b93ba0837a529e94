// A launch that sends what earlier launches kept, then waits to be killed: the test kills it while the
// service is slow to answer and counts what the next launch sends. Prints "replaying" once the sending has
// begun.
#include "attribution/WayfinderTracker.h"

#include "platform/foundation/Files.h"

#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <home folder> <developer key> <App Store id>\n", argv[0]);
        return 2;
    }
    platform::foundation::Files::setHomeDirectory(argv[1]);
    auto& tracker = attribution::WayfinderTracker::sharedTracker();
    tracker.setWayfinderDevKey(argv[2]);
    tracker.setAppleAppID(argv[3]);
    tracker.callServerWithEventName("replayer_started");
    std::printf("replaying\n");
    std::fflush(stdout);
    for (;;)
        ::pause();
}
