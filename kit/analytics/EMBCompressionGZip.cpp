/*
 * Gzip-compresses one file into another through zlib functions resolved at run time by a lookup
 * function, not by linking. EMBDefaultSymbolLookup opens the shared zlib once and resolves names
 * in it. EMBCompressionGZipSrcToDest streams the source through deflate in 5120-byte chunks and
 * returns 0 only on a complete stream, -1 otherwise. EMBCompressionGZipFile opens both paths and
 * succeeds only if compression and closing the output both succeed.
 */
#include "kit/analytics/EMBCompressionGZip.h"

#include "kit/analytics/EMBAnalyticsLog.h"

#include <array>
#include <dlfcn.h>
#include <memory>
#include <string>
#include <zlib.h>

namespace kit {

namespace {

using DeflateInit2Function = int (*)(z_streamp, int, int, int, int, int, const char*, int);
using DeflateFunction = int (*)(z_streamp, int);
using DeflateEndFunction = int (*)(z_streamp);

// The size of both the input and the output buffers.
constexpr std::size_t kChunkSize { 5120 };
constexpr int kDefaultLevel { -1 };
constexpr int kDeflateMethod { 8 };
// 15 bits of window (32 KB), plus 16 for the gzip header and trailer.
constexpr int kGZipWindowBits { 31 };
// The memory level passed to deflateInit2_; lower levels use less memory for deflate's internal
// state.
constexpr int kMemoryLevel { 4 };
constexpr int kDefaultStrategy { 0 };
// Passed with sizeof(z_stream) so deflateInit2_ can check that the loaded library fits these
// declarations.
constexpr const char* kZlibVersion { "1.2.5" };
constexpr const char* kZlibLibrary { "libz.so.1" };

// Lets unique_ptr close each file on every return path.
struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

}

void* EMBDefaultSymbolLookup(const char* name)
{
    // Loaded once and kept for the process: the kit needs no link to zlib, so a program that links the kit
    // alone packages its logs too.
    static void* zlib = [] {
        // RTLD_NOW resolves every symbol at load time; RTLD_LOCAL keeps them out of other
        // libraries' lookups.
        void* loaded = dlopen(kZlibLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!loaded) {
            // The lambda runs once, so a failed load is logged once and never retried.
            const char* reason = dlerror();
            EMBAnalyticsLog::write(std::string("Unable to load ") + kZlibLibrary + " {"
                + (reason ? reason : "") + "}: event logs stay on disk, unpackaged, for a later launch");
        }
        return loaded;
    }();
    // Gives null for any name while the library is missing, which the compressor treats as
    // failure.
    return zlib ? dlsym(zlib, name) : nullptr;
}

int EMBCompressionGZipSrcToDest(FILE* source, FILE* destination, EMBSymbolLookup lookup)
{
    // The lookup is a parameter, so other resolvers can stand in. Any missing function returns -1
    // before a stream exists, so nothing needs ending.
    auto initialize = reinterpret_cast<DeflateInit2Function>(lookup("deflateInit2_"));
    auto end = reinterpret_cast<DeflateEndFunction>(lookup("deflateEnd"));
    auto compress = reinterpret_cast<DeflateFunction>(lookup("deflate"));
    if (!initialize || !end || !compress)
        return -1;

    z_stream stream {};
    // On a failed init there is no stream state to release, so this returns directly.
    if (initialize(&stream, kDefaultLevel, kDeflateMethod, kGZipWindowBits, kMemoryLevel, kDefaultStrategy,
            kZlibVersion, static_cast<int>(sizeof(z_stream)))
        != Z_OK)
        return -1;

    std::array<unsigned char, kChunkSize> input {};
    std::array<unsigned char, kChunkSize> output {};
    int result = -1;
    for (bool failed = false; !failed;) {
        std::size_t count = std::fread(input.data(), 1, input.size(), source);
        // A read error leaves result at -1 and still reaches end().
        if (std::ferror(source))
            break;
        // End-of-file after this read marks the last chunk, which deflate gets with Z_FINISH.
        bool atEnd = std::feof(source) != 0;
        stream.next_in = input.data();
        stream.avail_in = static_cast<uInt>(count);
        int status = Z_OK;
        // The output of one chunk may exceed the buffer (input that does not compress): drain it whole.
        do {
            stream.next_out = output.data();
            stream.avail_out = static_cast<uInt>(output.size());
            status = compress(&stream, atEnd ? Z_FINISH : Z_NO_FLUSH);
            std::size_t produced = output.size() - stream.avail_out;
            failed = status == Z_STREAM_ERROR
                || std::fwrite(output.data(), 1, produced, destination) != produced
                || std::ferror(destination);
        } while (!failed && stream.avail_out == 0);
        // Input still unconsumed after draining is treated as failure.
        if (failed || stream.avail_in != 0)
            break;
        if (atEnd) {
            // Only Z_STREAM_END counts as success. An empty source reads 0 bytes at end-of-file,
            // Z_FINISH writes only the gzip header and trailer, and the result is 0.
            result = status == Z_STREAM_END ? 0 : -1;
            break;
        }
    }
    // Runs on every path after a successful init, freeing zlib's state.
    end(&stream);
    return result;
}

bool EMBCompressionGZipFile(
    const std::filesystem::path& source, const std::filesystem::path& destination, EMBSymbolLookup lookup)
{
    std::unique_ptr<FILE, FileCloser> input(std::fopen(source.c_str(), "r"));
    // "w+" creates the destination or truncates an existing one.
    std::unique_ptr<FILE, FileCloser> output(std::fopen(destination.c_str(), "w+"));
    // If only one file opened, its unique_ptr closes it on return.
    if (!input || !output)
        return false;
    bool compressed = EMBCompressionGZipSrcToDest(input.get(), output.get(), lookup) == 0;
    // release() hands the output to fclose directly, so the close result, which can report a
    // failed final write, is checked and the deleter does not close it twice.
    return std::fclose(output.release()) == 0 && compressed;
}

}
