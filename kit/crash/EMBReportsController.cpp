/*
 * Drives a crash report from disk to upload: it optionally moves the report into the processing
 * directory, finishes symbolication, packages it as multipart MIME, removes the report directory
 * and submits the package through the network client. Settings, API key and bundle identifier come
 * from a weakly held delegate and fall back to default or empty values once it is gone.
 * reportUploadAtPath() is the completion path: it deletes the package on success and tells the
 * delegate either way. Each step logs and returns false when it stops the chain.
 */
#include "kit/crash/EMBReportsController.h"

#include "kit/core/CRNMultipartMimeStreamEncoder.h"
#include "kit/core/CRNURLBuilder.h"
#include "kit/crash/EMBApplicationActivity.h"
#include "kit/crash/EMBFileManager.h"
#include "kit/crash/EMBInternalReport.h"
#include "kit/crash/EMBKitRequest.h"
#include "kit/crash/EMBKitLog.h"
#include "kit/crash/EMBNetworkClient.h"
#include "kit/crash/EMBPackageReportOperation.h"
#include "kit/crash/EMBProcessReportOperation.h"
#include "kit/crash/EMBSymbolResolver.h"

#include "platform/foundation/ProcessInfo.h"

#include <filesystem>

namespace kit {

using platform::foundation::Error;
using platform::foundation::OperationQueue;
using platform::foundation::ProcessInfo;
using platform::http::UrlRequest;

namespace {

}

EMBReportsController::EMBReportsController(std::shared_ptr<OperationQueue> queue,
    std::weak_ptr<EMBReportsControllerDelegate> delegate, std::shared_ptr<EMBNetworkClient> client,
    std::shared_ptr<const EMBFileManager> fileManager)
    : m_operationQueue(std::move(queue))
    , m_delegate(std::move(delegate))
    , m_networkClient(std::move(client))
    , m_fileManager(std::move(fileManager))
{
}

bool EMBReportsController::prepareAndSubmitReport(
    const std::shared_ptr<EMBInternalReport>& report, bool urgent, bool withProcessing)
{
    // The result is set inside the block, and the whole preparation runs under an activity with
    // sudden and automatic termination disabled.
    bool submitted = false;
    EMBApplicationAcivity(
        ProcessInfo::kActivitySuddenTerminationDisabled | ProcessInfo::kActivityAutomaticTerminationDisabled,
        kActivityReason, [&] { submitted = prepareAndSubmit(report, urgent, withProcessing); });
    return submitted;
}

bool EMBReportsController::prepareAndSubmit(
    const std::shared_ptr<EMBInternalReport>& report, bool urgent, bool withProcessing)
{
    if (withProcessing) {
        // The move comes first; only on success is the report's path changed to the processing
        // path plus its directory name.
        if (!m_fileManager->moveItemAtPath(report->path(), m_fileManager->processingPath())) {
            EMBKitLog::reports().write("Unable to move report for processing");
            return false;
        }
        report->setPath(m_fileManager->processingPath() + "/" + report->directoryName());
    }
    // A report taken up again from processing has its symbolication finished, in case a killed launch cut it
    // short; the companions already in place are kept as they are.
    EMBProcessReportOperation(report, std::make_shared<EMBSymbolResolver>()).start();
    // Symbolication runs even when packaging is disabled, but nothing after it does.
    if (!packagingEnabled()) {
        EMBKitLog::reports().write("Report packaging disabled");
        return false;
    }
    auto packaging = std::make_shared<EMBPackageReportOperation>(report, m_fileManager);
    packaging->start();
    // No final path means the package operation failed and removed its partial file.
    if (!packaging->finalPath()) {
        EMBKitLog::reports().write("Unable to package report");
        return false;
    }
    // The report directory is removed only once the package exists; a failed removal is logged but
    // the upload goes on, since the package holds the data.
    if (!m_fileManager->removeItemAtomicallyAtPath(report->path()))
        EMBKitLog::reports().write("Unable to remove a processing item");
    EMBKitLog::reports().progress("Packaged id " + report->identifier() + " for submission");
    return uploadPackagedReportAtPath(*packaging->finalPath(), urgent);
}

bool EMBReportsController::uploadPackagedReportAtPath(const std::string& path, bool urgent)
{
    if (!submissionEnabled()) {
        EMBKitLog::reports().write("Submission disabled");
        return false;
    }
    EMBKitLog::reports().progress(std::string("Submitting report") + (urgent ? " as urgent" : ""));
    return submitPackageMultipartMimeAtPath(path, urgent);
}

bool EMBReportsController::submitPackageMultipartMimeAtPath(const std::string& path, bool synchronously)
{
    EMBKitLog::reports().write(std::string("Submitting ") + (synchronously ? "sync " : "async ") + path);
    std::error_code error;
    auto size = std::filesystem::file_size(path, error);
    // A missing or empty package file is treated as already sent, and nothing is uploaded.
    if (error || size == 0) {
        EMBKitLog::reports().progress("Already-submitted report being ignored");
        return false;
    }
    // The urgent timeout applies only to a synchronous upload on a client without background
    // requests; every other upload gets the normal timeout.
    double timeout = synchronously && !m_networkClient->supportsBackgroundRequests() ? m_urgentUploadTimeout
                                                                                     : m_uploadTimeout;
    auto request = mutableRequestWithURL(reportURL(), timeout);
    if (!fillInRequest(request, path)) {
        EMBKitLog::reports().write("Could not determine size of multipart mime file");
        return false;
    }
    // Returns true once the upload is started; its outcome arrives later through
    // reportUploadAtPath().
    m_networkClient->startUploadRequest(request, path, synchronously);
    return true;
}

void EMBReportsController::reportUploadAtPath(const std::string& path, const std::optional<Error>& error)
{
    EMBKitLog::reports().progress("completed submission of " + path);
    // The package is deleted only when the upload had no error, so a failed one stays on disk for
    // another try.
    if (!error && !cleanUpSubmittedReportAtPath(path))
        EMBKitLog::reports().write("Unable to remove packaged submission");
    if (auto delegate = m_delegate.lock())
        delegate->reportsControllerDidCompletePackageSubmission(*this, path, error);
}

bool EMBReportsController::cleanUpSubmittedReportAtPath(const std::string& path)
{
    return m_fileManager->removeItemAtPath(path);
}

UrlRequest EMBReportsController::mutableRequestWithURL(const std::string& url, double timeout)
{
    UrlRequest request = EMBKitRequest(url, timeout, APIKey());
    request.method = "POST";
    return request;
}

bool EMBReportsController::fillInRequest(UrlRequest& request, const std::string& path) const
{
    auto size = m_fileManager->fileSizeAtPath(path);
    if (!size)
        return false;
    // The package's file stem is its MIME boundary, e.g. "B1.multipartmime" gives "B1", as the
    // package operation named it.
    auto boundary = std::filesystem::path(path).stem().string();
    request.setValue(
        CRNMultipartMimeStreamEncoder::contentTypeHTTPHeaderValueWithBoundary(boundary), "Content-Type");
    // Content-Length is the package file's full size, so the body is the file exactly as written.
    request.setValue(std::to_string(*size), "Content-Length");
    return true;
}

EMBSettings EMBReportsController::settings()
{
    auto delegate = m_delegate.lock();
    // A default-constructed EMBSettings is used when the delegate is gone.
    return delegate ? delegate->settingsForReportsController(*this) : EMBSettings();
}

bool EMBReportsController::submissionEnabled()
{
    return settings().shouldSubmitReports();
}

bool EMBReportsController::packagingEnabled()
{
    return settings().shouldPackageReports();
}

std::string EMBReportsController::reportEndpoint()
{
    return settings().reportsEndpoint();
}

std::string EMBReportsController::reportURL()
{
    // The pieces are appended in order: endpoint, "/sdk-api/v1/platforms/", "ios", "/apps/", the
    // bundle identifier, then "/reports".
    auto builder = CRNURLBuilder::URLWithBase(reportEndpoint());
    builder.appendComponent("/sdk-api/v1/platforms/");
    builder.appendComponent("ios");
    builder.appendComponent("/apps/");
    builder.appendComponent(appBundleIdentifier());
    builder.appendComponent("/reports");
    return builder.URLString();
}

std::string EMBReportsController::APIKey()
{
    auto delegate = m_delegate.lock();
    return delegate ? delegate->APIKeyForReportsController(*this) : std::string();
}

std::string EMBReportsController::appBundleIdentifier()
{
    auto delegate = m_delegate.lock();
    return delegate ? delegate->bundleIdentifierForReportsController(*this) : std::string();
}

}
