/*
 * Keeps one append-only log file open through a raw POSIX descriptor and tracks its length in
 * m_fileSize. create() builds the object and passes it through prepared(). prepare() clears a
 * directory standing at the path, creates the file when missing, records its size and opens it for
 * appending. appendData() and resetFile() need the descriptor open. readFromFile() closes it,
 * reads the whole file through a stream, then reopens it, so reads and appends never share the
 * descriptor. Failures are handed to EMBFail() together with the caller's optional error slot.
 */
#include "kit/analytics/EMBEventLogFile.h"

#include "kit/analytics/EMBAnalyticsLog.h"
#include "kit/analytics/EMBFileSystemError.h"

#include "platform/foundation/Assertion.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace kit {

namespace fs = std::filesystem;
using platform::foundation::Bytes;
using platform::foundation::Error;

namespace {

// Reads errno, so it has to be called straight after the failing system call, before anything else
// can overwrite it.
std::error_code lastSystemError()
{
    return std::error_code(errno, std::system_category());
}

// Gives an empty text when there is no error, so the log lines below can always be built.
std::string errorText(const std::optional<Error>& error)
{
    return error ? error->localizedDescription() : std::string();
}

}

EMBEventLogFile::EMBEventLogFile(fs::path url)
    : m_fileURL(std::move(url))
{
}

EMBEventLogFile::~EMBEventLogFile()
{
    closeFileHandle();
}

std::shared_ptr<EMBEventLogFile> EMBEventLogFile::create(const fs::path& url)
{
    return prepared(std::shared_ptr<EMBEventLogFile>(new EMBEventLogFile(url)));
}

std::shared_ptr<EMBEventLogFile> EMBEventLogFile::create(std::string_view name, const fs::path& directory)
{
    return create(directory / name);
}

bool EMBEventLogFile::prepare()
{
    const std::string path = m_fileURL.string();
    std::error_code code;
    // symlink_status does not follow links, so only a real directory in the way is removed, not a
    // link or what it points to. A failed removal is only logged; file_size() below then fails and
    // prepare() answers false.
    if (fs::is_directory(fs::symlink_status(m_fileURL, code))) {
        fs::remove_all(m_fileURL, code);
        if (code)
            EMBAnalyticsLog::progress("EMBEventLogFile: Unable to delete blocking directory " + path
                + " [error: " + code.message() + "]");
    }
    // Opening with app creates an empty file without truncating one that already exists. The
    // stream closes at the end of its scope, because the writing descriptor is opened separately.
    if (!fs::exists(m_fileURL, code)) {
        std::ofstream created(m_fileURL, std::ios::binary | std::ios::app);
    }
    auto size = fs::file_size(m_fileURL, code);
    if (code) {
        EMBAnalyticsLog::progress("EMBEventLogFile: Unable to get attributes for item at path " + path
            + " [error: " + code.message() + "]");
        return false;
    }
    // This size is the point appendData() truncates back to after a partial write.
    m_fileSize = size;
    std::optional<Error> error;
    if (!openForWriting(&error)) {
        EMBAnalyticsLog::progress("EMBEventLogFile: Unable to get open file for writing at path " + path
            + " [error: " + errorText(error) + "]");
        return false;
    }
    return true;
}

bool EMBEventLogFile::openForWriting(std::optional<Error>* error)
{
    platform::foundation::precondition(!isOpen(), "EMBEventLogFile: the file is open already");
    // O_APPEND makes every write land at the current end. There is no O_CREAT, so the file must
    // already exist: prepare() creates it, and the reopen in readFromFile() fails if it was
    // deleted in between.
    m_descriptor = ::open(m_fileURL.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (m_descriptor < 0)
        return EMBFail(error, EMBFileSystemError(lastSystemError(), m_fileURL));
    return true;
}

bool EMBEventLogFile::appendData(const Bytes& data, std::optional<Error>* error)
{
    platform::foundation::precondition(isOpen(), "EMBEventLogFile: appending to a closed file");
    std::size_t written = 0;
    // write() may take fewer bytes than asked, so the loop resumes at the first unwritten byte.
    while (written < data.size()) {
        auto count = ::write(m_descriptor, data.data() + written, data.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        // A return of 0 with bytes still left is reported as io_error, so the loop cannot spin
        // forever.
        if (count <= 0) {
            auto failure = EMBFileSystemError(
                count < 0 ? lastSystemError() : std::make_error_code(std::errc::io_error), m_fileURL);
            // Undoes a partial append by truncating to the size before this call. If the
            // truncation fails, the partial bytes stay, so they are counted: for example a size of
            // 100 with 30 of 50 bytes written becomes 130.
            if (written > 0 && ::ftruncate(m_descriptor, static_cast<off_t>(m_fileSize)) != 0)
                m_fileSize += written;
            return EMBFail(error, failure);
        }
        written += static_cast<std::size_t>(count);
    }
    m_fileSize += written;
    return true;
}

bool EMBEventLogFile::resetFile(std::optional<Error>* error)
{
    platform::foundation::precondition(isOpen(), "EMBEventLogFile: resetting a closed file");
    // With O_APPEND, the next write after truncating to 0 starts at offset 0.
    if (::ftruncate(m_descriptor, 0) != 0)
        return EMBFail(error, EMBFileSystemError(lastSystemError(), m_fileURL));
    m_fileSize = 0;
    return true;
}

std::optional<Bytes> EMBEventLogFile::readFromFile(std::optional<Error>* error)
{
    // The descriptor is closed before reading because openForWriting() below refuses a file that
    // is still open.
    closeFileHandle();
    std::optional<Error> readError;
    std::optional<Bytes> content;
    std::ifstream file(m_fileURL, std::ios::binary);
    if (file) {
        content = Bytes(std::istreambuf_iterator<char>(file), {});
        // Reaching the end of the file sets eof/fail, which is normal; only bad() marks a read
        // error.
        if (file.bad())
            content.reset();
    }
    // A file that cannot be opened and a failed read both end up as io_error.
    if (!content)
        readError = EMBFileSystemError(std::make_error_code(std::errc::io_error), m_fileURL);
    std::optional<Error> reopenError;
    // The reopen is tried even after a failed read, so the object is left open for appending when
    // possible. When both steps fail, the reopen error is only logged and the read error is the
    // one reported.
    if (!openForWriting(&reopenError)) {
        if (readError)
            EMBAnalyticsLog::progress("EMBEventLogFile: Unable to reopen file for writing at path "
                + m_fileURL.string() + " [error: " + errorText(reopenError) + "]");
        // Only one of the two errors can be reported, and the read error takes precedence.
        EMBFail(error, readError ? *readError : *reopenError);
        return std::nullopt;
    }
    if (readError) {
        EMBFail(error, *readError);
        return std::nullopt;
    }
    return content;
}

void EMBEventLogFile::closeFileHandle()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    // Resetting to -1 makes a second call, such as the destructor's, a no-op instead of a second
    // close().
    m_descriptor = -1;
}

}
