/*
 * Fetches the settings JSON with one GET and stores it on disk, as an operation. main() builds the
 * request with settingsRequest() and hands it to the network client as a download. The completion
 * runs save() on the downloaded file, and finish() then records the outcome, tells the delegate
 * and marks the operation done. The outcome is shared state guarded by m_lock; it is set before
 * the delegate is called, so error() already reports it by then.
 */
#include "kit/core/CRNDownloadAndSaveSettingsOperation.h"

#include "kit/core/CRNHost.h"
#include "kit/core/CRNNetworkClient.h"
#include "kit/core/CRNNetworkResponseHandler.h"
#include "kit/core/Cairn.h"

#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"

#include <system_error>

namespace kit {

using platform::foundation::Error;
using platform::http::UrlRequest;

namespace {

// Passed to the client as the retry limit of the single settings download.
constexpr std::size_t kRetryLimit { 1 };

}

CRNDownloadAndSaveSettingsOperation::CRNDownloadAndSaveSettingsOperation(std::string APIKey,
    std::weak_ptr<CRNDownloadAndSaveSettingsOperationDelegate> delegate, std::string settingsURL,
    std::filesystem::path settingsDirectoryPath, std::filesystem::path settingsFilePath,
    std::string installIdentifier, std::string advertisingToken,
    std::weak_ptr<CRNNetworkClient> networkClient)
    : CRNNetworkOperation(std::move(APIKey))
    , m_delegate(std::move(delegate))
    , m_settingsURL(std::move(settingsURL))
    , m_settingsDirectoryPath(std::move(settingsDirectoryPath))
    , m_settingsFilePath(std::move(settingsFilePath))
    , m_installIdentifier(std::move(installIdentifier))
    , m_advertisingToken(std::move(advertisingToken))
    , m_networkClient(std::move(networkClient))
{
}

UrlRequest CRNDownloadAndSaveSettingsOperation::settingsRequest() const
{
    auto request = mutableRequestWithDefaultHTTPHeaderFieldsAndTimeoutForURL(m_settingsURL);
    request.method = "GET";
    request.headers.emplace_back("Accept", "application/json");
    // Optional headers are left out rather than sent empty: the installation ID and advertising
    // token only when set, and the OS build only when the host reported one.
    if (!m_installIdentifier.empty())
        request.headers.emplace_back("X-Ember-Installation-ID", m_installIdentifier);
    request.headers.emplace_back("X-Ember-Device-Model", CRNHostModelInfo());
    if (auto build = CRNHostOSBuildVersion())
        request.headers.emplace_back("X-Ember-OS-Build-Version", *build);
    request.headers.emplace_back("X-Ember-OS-Display-Version", CRNHostOSDisplayVersion());
    request.headers.emplace_back("X-Ember-API-Client-Version", Cairn::kVersion);
    if (!m_advertisingToken.empty())
        request.headers.emplace_back("X-Ember-Advertising-Token", m_advertisingToken);
    return request;
}

void CRNDownloadAndSaveSettingsOperation::main()
{
    auto client = m_networkClient.lock();
    // The client is held weakly. Once its owner has released it, no download can start, so the
    // operation ends at once with the no-task error instead of never finishing.
    if (!client) {
        finish(CRNNetworkResponseHandler::errorForCode(CRNNetworkResponseHandler::kNoTaskCode));
        return;
    }
    // The completion captures a shared pointer to this operation, which keeps it alive until the
    // download reports back even if nothing else holds it.
    auto self = std::static_pointer_cast<CRNDownloadAndSaveSettingsOperation>(shared_from_this());
    client->startDownloadTaskWithRequest(settingsRequest(), kRetryLimit,
        [self](const std::filesystem::path& location, const auto&, const std::optional<Error>& error) {
            self->finish(self->save(location, error));
        });
}

std::optional<Error> CRNDownloadAndSaveSettingsOperation::save(
    const std::filesystem::path& location, const std::optional<Error>& error) const
{
    // A transport or response error is passed on unchanged, and the downloaded file is not read.
    if (error)
        return error;
    using platform::foundation::Files;
    auto failure = [&](std::int64_t code, const std::string& description) {
        platform::foundation::Log(Cairn::kLogPrefix)
            .write("Unable to complete settings download " + description);
        return Error::withDescription(kErrorDomain, code, description);
    };
    auto body = Files::readText(location);
    // The body must parse as a JSON object. An unreadable file, invalid JSON, or a top-level array
    // or scalar fails with kInvalidSettingsCode and nothing is written, so an earlier settings
    // file stays in place.
    if (!body || !platform::foundation::parseJson(*body).value.dictionary())
        return failure(kInvalidSettingsCode, "The settings are not a JSON object.");
    // The directory may not exist on first launch; only the result of the write decides success.
    Files::createDirectories(m_settingsDirectoryPath);
    if (!Files::writeText(m_settingsFilePath, *body))
        return failure(
            kSaveFailedCode, "The settings could not be saved to " + m_settingsFilePath.string() + ".");
    return std::nullopt;
}

std::optional<Error> CRNDownloadAndSaveSettingsOperation::error() const
{
    std::lock_guard lock(m_lock);
    return m_error;
}

void CRNDownloadAndSaveSettingsOperation::finish(const std::optional<Error>& error)
{
    {
        std::lock_guard lock(m_lock);
        // Stored before the delegate call and markDone(), so a reader of error() after either one
        // sees this outcome.
        m_error = error;
    }
    if (auto delegate = m_delegate.lock())
        delegate->operationDidDownloadAndSaveSettingsWithError(*this, error);
    markDone();
}

}
