/*
 * Keeps event and validation records as JSON files in a caches subfolder until the tracker removes
 * them one by one. keep() lists the folder through contents(), which reads each file with
 * readHeldFile() and sorts the files by the time in their names. It then rewrites the file of a
 * validation with the same transaction, refuses when the folder is full, or takes a fresh name
 * from WayfinderRequestCache::freePath(). m_writeMutex spans that listing, naming and writing.
 * Listing moves aside files that hold no usable record, so held() and keep() can both rename
 * files.
 */
#include "attribution/WayfinderHeldRequests.h"

#include "attribution/WayfinderRequestCache.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Text.h"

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
    // A record without a "validation" object, such as an event, yields "", which keep() never
    // matches against another record.
    auto validation = record ? record->get("validation").dictionary() : nullptr;
    return validation ? validation->get("transaction").stringValue() : std::string();
}

// What a file of the folder holds: a kept request; or none, and why; or what cannot be known now, and why
// (it may be whole). All empty: the file is gone.
struct HeldFile {
    DictionaryRef record;
    std::string damage;
    std::string unreadable;
};

// The tests run in order and the first one that fails decides: "[1]" parses but gives "it holds no
// JSON object", and "{}" gives "it holds no event or validation". A file gone before it is read
// returns all fields empty, which contents() passes over without a log line.
HeldFile readHeldFile(const fs::path& path)
{
    if (path.extension() != ".json")
        return { nullptr, "it is not a .json file", {} };
    std::error_code error;
    if (fs::is_directory(fs::symlink_status(path, error)))
        return { nullptr, "it is a folder", {} };
    auto bytes = Files::readBytes(path, error);
    if (!bytes)
        return { nullptr, {}, Files::meansAbsent(error) ? std::string() : error.message() };
    std::string text(bytes->begin(), bytes->end());
    if (text.empty())
        return { nullptr, "it is empty", {} };
    if (!platform::foundation::isValidUtf8(text))
        return { nullptr, "it is not UTF-8 text", {} };
    auto parsed = platform::foundation::parseJson(text);
    if (!parsed.ok())
        return { nullptr, parsed.error, {} };
    auto record = parsed.value.dictionary();
    if (!record)
        return { nullptr, "it holds no JSON object", {} };
    if (!record->get("validation").dictionary() && !record->get("event").string())
        return { nullptr, "it holds no event or validation", {} };
    return { record, {}, {} };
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
    // Held across the listing, the choice of a path and the write, so two threads cannot both pass
    // the limit or land on the same fresh name.
    std::lock_guard writing(m_writeMutex);
    if (!Files::createDirectories(directory))
        return "the folder " + directory.string() + " cannot be made";
    auto [kept, unreadable] = contents();
    fs::path path;
    auto transaction = heldTransaction(record);
    auto same = std::find_if(kept.begin(), kept.end(), [&](const Held& other) {
        return !transaction.empty() && heldTransaction(other.record) == transaction;
    });
    // Only a validation with a nonempty transaction can match, and it is rewritten in place. This
    // branch comes before the limit, so a repeated transaction is stored even when the folder is
    // full.
    if (same != kept.end()) {
        path = directory / same->name;
    } else if (kept.size() + unreadable >= kMaximumFiles) {
        return "the folder " + directory.string() + " holds " + std::to_string(kMaximumFiles)
            + " kept requests already";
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
    return contents().kept;
}

WayfinderHeldRequests::Contents WayfinderHeldRequests::contents()
{
    fs::path directory = folder();
    // Leftovers of interrupted writes are cleared before listing, and temporary and aside names
    // are skipped below, so neither is read nor counted.
    Files::removeStaleTemporaries(directory);
    std::vector<std::pair<double, fs::path>> files;
    std::error_code error;
    for (fs::directory_iterator entry(directory, error), end; !error && entry != end;
         entry.increment(error)) {
        auto name = entry->path().filename().string();
        if (!Files::isTemporaryName(name) && !Files::isAsideName(name))
            files.emplace_back(std::strtod(entry->path().stem().c_str(), nullptr), entry->path());
    }
    std::sort(files.begin(), files.end());
    Contents contents;
    platform::foundation::Log log;
    for (const auto& [written, path] : files) {
        auto name = path.filename().string();
        auto file = readHeldFile(path);
        if (file.record) {
            contents.kept.push_back({ name, file.record });
        } else if (!file.unreadable.empty()) {
            ++contents.unreadable;
            log.write("Wayfinder WARNING: WayfinderHeld/" + name + " cannot be read (" + file.unreadable
                + "); it is left where it is");
        } else if (!file.damage.empty()) {
            // Damaged files are renamed rather than deleted, and their aside name keeps later
            // listings from reading them again.
            auto aside = Files::moveAside(path);
            log.write("Wayfinder WARNING: WayfinderHeld/" + name + " holds no kept request (" + file.damage
                + "); "
                + (aside ? "moved it to " + aside->filename().string() : "it could not be moved aside"));
        }
    }
    return contents;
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
