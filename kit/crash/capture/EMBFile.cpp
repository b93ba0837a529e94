/*
 * Writes bytes to a file descriptor, either directly or through a buffer that is flushed each time
 * it fills, retrying interrupted and partial writes. Opening resets the EMBFile, opens in append
 * or truncate mode and, when appending, starts bytesWritten at the file's current size. A failed
 * flush or direct write sets lineBroken, which the record writer reads to start its next section
 * on a fresh line. Closing flushes, frees the buffer, reports bytesWritten and resets the struct.
 * A caller may lend a buffer to an open unbuffered writer, flush it and take it back, detaching it
 * without freeing it.
 */
#include "kit/crash/capture/EMBFile.h"

#include "kit/crash/capture/EMBFileInternal.h"
#include "kit/crash/capture/EMBSDKLog.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace kit {
namespace {

// Upper bound on write() calls in one EMBFileWriteWithRetries call; an EINTR retry uses up a pass
// too.
constexpr int kMaxWritePasses { 50 };

bool flushBuffer(EMBFile* file)
{
    if (file->writeBufferLength == 0)
        return true;
    bool ok = EMBFileWriteWithRetries(file->fd, file->writeBuffer, file->writeBufferLength);
    // Cleared even on failure, so bytes that did not go out are dropped rather than retried,
    // though bytesWritten already counted them.
    file->writeBufferLength = 0;
    if (!ok)
        file->lineBroken = 1;
    return ok;
}

}

bool EMBFileWriteBytes(EMBFile* file, const char* bytes, std::size_t length)
{
    if (file == nullptr || file->fd < 0)
        return false;
    if (!file->bufferWrites || file->writeBuffer == nullptr) {
        bool ok = EMBFileWriteWithRetries(file->fd, bytes, length);
        if (ok)
            file->bytesWritten += length;
        else
            file->lineBroken = 1;
        return ok;
    }
    while (length > 0) {
        // The buffer holds at most kBufferSize - 1 bytes: with writeBufferLength at kBufferSize -
        // 3 and length 10, count is 2, the buffer flushes, and the other 8 go into the emptied
        // buffer on the next pass.
        std::size_t count = std::min(EMBFile::kBufferSize - 1 - file->writeBufferLength, length);
        std::memcpy(file->writeBuffer + file->writeBufferLength, bytes, count);
        file->writeBufferLength += count;
        // When buffering, bytes count as written once they are copied in, before they reach the
        // descriptor.
        file->bytesWritten += count;
        bytes += count;
        length -= count;
        if (file->writeBufferLength >= EMBFile::kBufferSize - 1 && !flushBuffer(file))
            return false;
    }
    return true;
}

bool EMBFileWriteWithRetries(int fd, const void* bytes, std::size_t length)
{
    auto* at = static_cast<const char*>(bytes);
    for (int pass = 0; pass < kMaxWritePasses && length > 0; ++pass) {
        // Cleared so that the EINTR test below sees only this write's errno.
        errno = 0;
        ssize_t count = write(fd, at, length);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            EMBSDKFileLog("%s: Failed to write: %s\n", __func__, strerrordesc_np(errno));
            break;
        }
        if (std::size_t(count) > length) {
            EMBSDKFileLog("%s: Error: length doesn't make sense (%zd, %zu)\n", __func__, count, length);
            return false;
        }
        // A zero-byte write would repeat forever, so it ends the loop with bytes left, and the
        // function returns false.
        if (count == 0)
            break;
        at += count;
        length -= std::size_t(count);
    }
    if (length == 0)
        return true;
    EMBSDKFileLog("%s: Error: exited write loop without success\n", __func__);
    return false;
}

bool EMBFileInitWithPath(EMBFile* file, const char* path, bool buffered)
{
    return EMBFileInitWithPathMode(file, path, true, buffered);
}

bool EMBFileInitWithPathMode(EMBFile* file, const char* path, bool append, bool buffered)
{
    if (file == nullptr) {
        EMBSDKFileLog("%s: Error: file is null\n", __func__);
        return false;
    }
    *file = EMBFile {};
    // Appending keeps the existing contents; otherwise the file is emptied. A file that is created
    // gets mode 0644.
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    file->fd = path == nullptr ? -1 : open(path, flags, 0644);
    if (file->fd < 0) {
        EMBSDKFileLog("%s: Error: Unable to open file %s\n", __func__, path);
        return false;
    }
    struct stat status { };
    // Makes bytesWritten an offset into the whole file rather than a count for this session.
    if (append && fstat(file->fd, &status) == 0)
        file->bytesWritten = std::uint64_t(status.st_size);
    if (buffered) {
        // Allocation failure does not fail the open: bufferWrites stays 0 and writes go straight
        // to the descriptor.
        file->writeBuffer = new (std::nothrow) char[EMBFile::kBufferSize];
        file->bufferWrites = file->writeBuffer != nullptr;
    }
    return true;
}

bool EMBFileClose(EMBFile* file)
{
    return EMBFileCloseWithOffset(file, nullptr);
}

bool EMBFileCloseWithOffset(EMBFile* file, std::uint64_t* offset)
{
    if (file == nullptr || file->fd < 0) {
        EMBSDKFileLog("%s: Error: file descriptor invalid\n", __func__);
        return false;
    }
    // The flush result is kept, so a failed flush makes the close report false even when close()
    // succeeds.
    bool ok = flushBuffer(file);
    delete[] file->writeBuffer;
    if (offset != nullptr)
        *offset = file->bytesWritten;
    if (close(file->fd) != 0) {
        EMBSDKFileLog("%s: Error: Unable to close file %d\n", __func__, file->fd);
        ok = false;
    }
    *file = EMBFile {};
    return ok;
}

bool EMBFileIsOpen(const EMBFile* file)
{
    return file != nullptr && file->fd >= 0;
}

bool EMBFileLendBuffer(EMBFile* file, char* buffer)
{
    // Only an open writer with no buffer of its own may borrow one; the lent buffer must hold at
    // least kBufferSize - 1 bytes, the most EMBFileWriteBytes puts in it.
    if (!EMBFileIsOpen(file) || file->writeBuffer != nullptr || buffer == nullptr)
        return false;
    file->writeBuffer = buffer;
    file->writeBufferLength = 0;
    file->bufferWrites = 1;
    return true;
}

bool EMBFileFlushLentBuffer(EMBFile* file)
{
    // Writes out what the lent buffer holds and keeps it attached.
    return file != nullptr && flushBuffer(file);
}

bool EMBFileReturnBuffer(EMBFile* file)
{
    if (file == nullptr)
        return false;
    bool ok = flushBuffer(file);
    // Detaches without freeing, so the buffer stays the caller's.
    file->writeBuffer = nullptr;
    file->bufferWrites = 0;
    return ok;
}

}
