// gzip-probe <source> <destination>: packages one event log as the analytics kit does, in a program that
// links the kit alone and nothing else of zlib.

#include "kit/analytics/EMBCompressionGZip.h"

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    return kit::EMBCompressionGZipFile(argv[1], argv[2]) ? 0 : 1;
}
