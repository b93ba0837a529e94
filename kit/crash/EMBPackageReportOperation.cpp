/*
 * Builds a report's upload package: a multipart MIME file in the prepared directory whose parts
 * are the API key, the report identifier and each of the report's files, gzip-compressed where
 * possible. main() writes everything to a temporary path and renames it into place, so finalPath()
 * is set only when a whole package exists. addParts() drives the encoder through the report's
 * directory, and addFilePart() compresses one file beside its source and adds it as a part.
 * compressData() and compressDataInto() carry out the compress-then-rename step, and a file whose
 * compression fails is still sent uncompressed as text/plain.
 */
#include "kit/crash/EMBPackageReportOperation.h"

#include "kit/core/CRNMultipartMimeStreamEncoder.h"
#include "kit/crash/EMBFileManager.h"
#include "kit/crash/EMBInternalReport.h"
#include "kit/crash/EMBKitLog.h"
#include "kit/crash/capture/EMBSDKLog.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/OutputStream.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <span>
#include <unistd.h>

namespace kit {

namespace {

constexpr const char* kPackageExtension { "multipartmime" };
constexpr const char* kCompressedExtension { "gz" };
// The largest range handed to one gzwrite().
constexpr std::size_t kWriteRange { 1 << 20 };
// zlib's buffer for a gzip file: large enough that a report's files go out in a few writes.
constexpr unsigned kGzipBufferSize { 256 * 1024 };

// Returns only the last path component, e.g. "/r/abc/log.embrecord" gives "log.embrecord".
std::string fileName(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

}

EMBPackageReportOperation::EMBPackageReportOperation(
    std::shared_ptr<const EMBInternalReport> report, std::shared_ptr<const EMBFileManager> fileManager)
    : m_report(std::move(report))
    , m_fileManager(std::move(fileManager))
{
}

void EMBPackageReportOperation::main()
{
    // Cleared first so that a failed run leaves no path from an earlier run.
    m_finalPath.reset();
    // The boundary doubles as the package's file stem; EMBReportsController::fillInRequest reads
    // it back from the stem to build the Content-Type header, so the two must stay in step.
    auto boundary = CRNMultipartMimeStreamEncoder::generateBoundary();
    auto packagePath = m_fileManager->preparedPath() + "/" + boundary + "." + kPackageExtension;
    auto partialPath = EMBFileManager::temporaryPathFor(packagePath);

    auto stream = std::make_shared<platform::foundation::FileOutputStream>(partialPath);
    CRNMultipartMimeStreamEncoder encoder(stream, boundary);
    bool written = encoder.encode([this](CRNMultipartMimeStreamEncoder& parts) { addParts(parts); });
    // The rename is tried only after every write succeeded, so when written is true errno
    // describes the rename failure, which is why strerror is used only in that case.
    if (written && std::rename(partialPath.c_str(), packagePath.c_str()) == 0) {
        m_finalPath = packagePath;
        return;
    }
    EMBKitLog::reports().write("Unable to write the package of " + m_report->path() + ": "
        + (written ? std::strerror(errno) : "a write fell short"));
    std::error_code ignored;
    // The error_code overload is used so that a missing partial file throws nothing.
    std::filesystem::remove(partialPath, ignored);
}

void EMBPackageReportOperation::addParts(CRNMultipartMimeStreamEncoder& encoder) const
{
    // The API key part is added only when the report has one, and the identifier part only when it
    // is non-empty.
    if (auto key = m_report->APIKey())
        encoder.addValue(*key, "api_key");
    if (!m_report->identifier().empty())
        encoder.addValue(m_report->identifier(), "report_id");
    m_fileManager->enumerateFilesInDirectory(
        m_report->path(), [&](const std::string& path, const std::string& extension) {
            // Files with the compressed extension are skipped, so .gz copies left by an earlier
            // packaging of the same report are not sent twice; once the encoder has failed, the
            // remaining files are skipped too.
            if (extension != kCompressedExtension && !encoder.failed())
                addFilePart(encoder, path);
        });
}

void EMBPackageReportOperation::addFilePart(
    CRNMultipartMimeStreamEncoder& encoder, const std::string& path) const
{
    auto name = fileName(path);
    auto data = platform::foundation::Files::readBytes(path);
    // Unreadable and empty files are left out of the package rather than sent as empty parts.
    if (!data || data->empty()) {
        EMBSDKFileLog("%s: Error: unable to read data for compression: %s\n", __func__, name.c_str());
        return;
    }
    // The .gz copy is written next to the source and stays there; the part's file name is the
    // source name plus ".gz" whether or not compression worked.
    auto compressedPath = path + "." + kCompressedExtension;
    auto fileNameSent = name + "." + kCompressedExtension;
    if (compressData(*data, compressedPath)) {
        if (auto compressed = platform::foundation::Files::readBytes(compressedPath)) {
            encoder.addFileData(*compressed, fileNameSent, "application/x-gzip", name);
            return;
        }
    }
    EMBSDKFileLog("%s: Error: compression failed for %s\n", __func__, fileName(compressedPath).c_str());
    // Fallback: the original bytes go out under the same .gz-suffixed name but typed text/plain.
    encoder.addFileData(*data, fileNameSent, "text/plain", name);
}

bool EMBPackageReportOperation::compressData(std::span<const std::uint8_t> data, const std::string& compressedPath)
{
    // Compressing into a temporary path and renaming means compressedPath either holds a complete
    // gzip stream or is left as it was; partial output is unlinked.
    auto partialPath = EMBFileManager::temporaryPathFor(compressedPath);
    bool written = compressDataInto(data, partialPath)
        && std::rename(partialPath.c_str(), compressedPath.c_str()) == 0;
    if (!written)
        unlink(partialPath.c_str());
    return written;
}

bool EMBPackageReportOperation::compressDataInto(std::span<const std::uint8_t> data, const std::string& path)
{
    gzFile file = gzopen(path.c_str(), "w");
    if (file == nullptr) {
        EMBSDKFileLog("%s: Error: unable to open file for compression %s\n", __func__, std::strerror(errno));
        return false;
    }
    gzbuffer(file, kGzipBufferSize);
    std::size_t offset = 0;
    bool written = true;
    // Writes in chunks no larger than kWriteRange because gzwrite takes an unsigned length; e.g.
    // 2.5 MiB goes out as 1 MiB, 1 MiB, then 0.5 MiB.
    while (written && offset < data.size()) {
        auto range = static_cast<unsigned>(std::min(kWriteRange, data.size() - offset));
        int count = gzwrite(file, data.data() + offset, range);
        // gzwrite returns 0 on error, so count <= 0 ends the loop and logs zlib's error number and
        // text.
        if (count <= 0) {
            int number = 0;
            const char* text = gzerror(file, &number);
            EMBSDKFileLog("%s: Error: failed to write compressed bytes %d, %s, %s \n", __func__, number, text,
                std::strerror(errno));
            written = false;
            break;
        }
        // Advances by the count gzwrite reports as consumed.
        offset += static_cast<std::size_t>(count);
    }
    // Closing flushes the last compressed bytes: a failure there leaves the file cut short.
    if (gzclose(file) != Z_OK && written) {
        // Logged only when no write error was logged already; the file is closed either way.
        EMBSDKFileLog("%s: Error: failed to write compressed bytes %d, %s, %s \n", __func__, 0,
            "close failed", std::strerror(errno));
        written = false;
    }
    return written;
}

}
