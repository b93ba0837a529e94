// gzip-probe <source> <destination>: packages one event log as the analytics kit does, in a program that
// links the kit alone and nothing else of zlib, and that exports a function named `deflate` of its own, as a
// host program may (a zlib of another build, a wrapper): packaging must use zlib's, not the first one the
// process happens to have under that name.

#include "kit/analytics/EMBCompressionGZip.h"

extern "C" __attribute__((visibility("default"))) int deflate(void*, int)
{
    return -2;
}

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    return kit::EMBCompressionGZipFile(argv[1], argv[2]) ? 0 : 1;
}
