#pragma once

#include "platform/foundation/Value.h"

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace attribution {

/// The in-app events and purchase validations made in launches that could not read the install's
/// identifier, kept for the next launch that can: their requests cannot be built without the identifier and
/// the counters kept beside it. Each is a JSON object in a file of its own in the caches folder
/// ("WayfinderHeld"), named by when it was kept (seconds since 2001-01-01 UTC, six decimals, ".json"):
///
///     {"event": name, "value": text, "purchase": {...}, "newAPI": bool}     (value and purchase when given)
///     {"validation": {"product": ..., "price": ..., "currency": ..., "transaction": ..., "parameters": ...}}
///
/// At most kMaximumFiles are kept; one more is refused. A validation of a transaction already kept takes the
/// place of the one kept. A file is written whole or not at all, and stays until the request made of it has
/// been answered or is in the retry cache (the tracker removes it then), so that a process killed at any
/// moment loses none. A file of the folder that holds no kept request (empty, cut short, no JSON object, no
/// event or validation, not a ".json" file) is moved aside as Files::moveAside() does, with a log line, and
/// takes no place; one that cannot be read is left where it is (it may be whole) and takes its place.
/// Thread-safe.
class WayfinderHeldRequests {
public:
    /// No more is kept when this many are kept (or cannot be read).
    static constexpr std::size_t kMaximumFiles { 41 };

    /// One kept request.
    struct Held {
        /// Its file's name.
        std::string name;
        platform::foundation::DictionaryRef record;
    };

    /// The one store of the process.
    static WayfinderHeldRequests& instance();

    /// Keeps `record`: nullopt once its file is written, else why it could not be.
    std::optional<std::string> keep(const platform::foundation::DictionaryRef& record);
    /// What is kept, oldest first; files that hold no kept request are moved aside.
    std::vector<Held> held() const;
    /// Removes the file of `held`.
    void remove(const Held& held);

private:
    // The folder's files: those kept, oldest first, and the number that cannot be read.
    struct Contents {
        std::vector<Held> kept;
        std::size_t unreadable { 0 };
    };

    WayfinderHeldRequests() = default;

    // The folder in the caches folder of the app's home now.
    static std::filesystem::path folder();
    // Reads the folder, moving aside what holds no kept request.
    static Contents contents();

    // Held from the choice of a file's name until it is written.
    std::mutex m_writeMutex;
};

}
