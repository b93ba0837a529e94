/*
 * Sends the analytics kit's log lines to one process-wide system log that carries the kit's
 * prefix. write() always logs, progress() logs only while Cairn::sharedSDK() reports debug mode,
 * and failure() logs each distinct cause once per process, with a mutex guarding the set of causes
 * already heard.
 */
#include "kit/analytics/EMBAnalyticsLog.h"

#include "kit/core/Cairn.h"

#include "platform/foundation/Log.h"

#include <mutex>
#include <set>

namespace kit {
namespace {

const platform::foundation::Log& log()
{
    // Never destroyed: the kits' queues may still use it while the process exits.
    static const auto* shared = new platform::foundation::Log(EMBAnalyticsLog::kPrefix);
    return *shared;
}

}

void EMBAnalyticsLog::write(std::string_view message)
{
    log().write(message);
}

void EMBAnalyticsLog::progress(std::string_view message)
{
    if (Cairn::sharedSDK().debug())
        log().write(message);
}

void EMBAnalyticsLog::failure(std::string_view what, const std::optional<platform::foundation::Error>& error)
{
    static std::mutex mutex;
    // Never destroyed, as the log itself.
    static auto* heard = new std::set<std::string>;
    // The key joins `what` with the error's domain and code, so the same path with a new error
    // code is logged again; without an error the key is `what` alone.
    auto cause = std::string(what);
    if (error)
        cause += "|" + error->domain() + "|" + std::to_string(error->code());
    {
        std::lock_guard lock(mutex);
        // insert() reports false in .second when the cause is already present, so a repeat returns
        // without logging.
        if (!heard->insert(cause).second)
            return;
    }
    // Logging happens after the lock is released.
    write(std::string(what) + " {" + describe(error) + "}");
}

std::string EMBAnalyticsLog::describe(const std::optional<platform::foundation::Error>& error)
{
    return error ? error->localizedDescription() : std::string("(null)");
}

}
