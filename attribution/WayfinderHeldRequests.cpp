#include "attribution/WayfinderHeldRequests.h"

#include "attribution/WayfinderRequestCache.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <utility>

namespace attribution {

namespace fs = std::filesystem;
using platform::foundation::DictionaryRef;
using platform::foundation::Files;
using platform::foundation::Value;

namespace {

// The transaction of a kept validation, or "" for an event.
std::string heldTransaction(const DictionaryRef& record)
{
    auto validation = record ? record->get("validation").dictionary() : nullptr;
    return validation ? validation->get("transaction").stringValue() : std::string();
}

}

WayfinderHeldRequests& WayfinderHeldRequests::instance()
{
    // Never destroyed: the tracker's queue may still reach it while the process ends.
    static auto* store = new WayfinderHeldRequests;
    return *store;
}

fs::path WayfinderHeldRequests::folder()
{
    return Files::cachesDirectory().value_or(Files::homeDirectory() / "Library" / "Caches") / "WayfinderHeld";
}

std::optional<std::string> WayfinderHeldRequests::keep(const DictionaryRef& record)
{
    fs::path directory = folder();
    std::lock_guard writing(m_writeMutex);
    if (!Files::createDirectories(directory))
        return "the folder " + directory.string() + " cannot be made";
    auto kept = held();
    fs::path path;
    auto transaction = heldTransaction(record);
    auto same = std::find_if(kept.begin(), kept.end(), [&](const Held& other) {
        return !transaction.empty() && heldTransaction(other.record) == transaction;
    });
    if (same != kept.end()) {
        path = directory / same->name;
    } else if (WayfinderRequestCache::getCacheSize(directory) >= kMaximumFiles) {
        return "the folder " + directory.string() + " holds " + std::to_string(kMaximumFiles) + " already";
    } else {
        std::string why;
        auto free = WayfinderRequestCache::freePath(directory,
            platform::foundation::now().secondsSince1970 - WayfinderRequestCache::kReferenceDate, ".json",
            why);
        if (!free)
            return why;
        path = *free;
    }
    if (!Files::writeText(path, platform::foundation::toJson(Value(record))))
        return path.string() + " cannot be written";
    return std::nullopt;
}

std::vector<WayfinderHeldRequests::Held> WayfinderHeldRequests::held() const
{
    std::vector<std::pair<double, fs::path>> files;
    std::error_code error;
    for (fs::directory_iterator entry(folder(), error), end; !error && entry != end; entry.increment(error)) {
        auto name = entry->path().filename().string();
        if (!Files::isTemporaryName(name) && entry->path().extension() == ".json")
            files.emplace_back(std::strtod(entry->path().stem().c_str(), nullptr), entry->path());
    }
    std::sort(files.begin(), files.end());
    std::vector<Held> kept;
    for (const auto& [written, path] : files) {
        auto text = Files::readText(path);
        auto parsed = text ? platform::foundation::parseJson(*text) : platform::foundation::JsonResult {};
        if (auto record = parsed.ok() ? parsed.value.dictionary() : nullptr)
            kept.push_back({ path.filename().string(), record });
    }
    return kept;
}

void WayfinderHeldRequests::remove(const Held& held)
{
    fs::path path = folder() / held.name;
    std::error_code error;
    if (!fs::remove(path, error))
        platform::foundation::Log().write("Wayfinder: error deleting file at " + path.string() + "\n"
            + (error ? error.message() : std::string("no such file")));
}

}
