#include "platform/foundation/Defaults.h"

#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Text.h"

#include <system_error>

namespace platform::foundation {

Defaults::Defaults(std::filesystem::path file, FolderMaker makeFolder)
    : m_file(std::move(file))
    , m_makeFolder(std::move(makeFolder))
    , m_values(Dictionary::make())
{
    std::error_code readError;
    auto bytes = Files::readBytes(m_file, readError);
    if (!bytes && Files::meansAbsent(readError))
        return;
    if (!bytes) {
        // Perhaps only for now (permissions on the file or a folder above it, a link that loops, a failing
        // disk): what it holds may be whole, so it is neither moved nor written over, and the settings of
        // this run live in memory.
        m_unreadable = true;
        Log("[Defaults]")
            .write("The settings file " + m_file.filename().string() + " cannot be read ("
                + readError.message() + "); it is left as it is and the settings of this run are not saved");
        return;
    }
    std::string text(bytes->begin(), bytes->end());
    std::string failure = "it is not UTF-8 text";
    if (isValidUtf8(text)) {
        JsonResult result = parseJson(text);
        if (result.ok() && result.value.dictionary()) {
            m_values = result.value.dictionary();
            return;
        }
        failure = result.ok() ? "it holds no JSON object" : result.error;
    }
    // Kept for a person to look at, rather than overwritten at the next change.
    auto moved = Files::moveAside(m_file);
    Log("[Defaults]")
        .write("The settings file " + m_file.filename().string() + " could not be read (" + failure + "); "
            + (moved ? "it was moved to " + moved->filename().string() : "it could not be moved aside")
            + " and the settings start empty");
}

std::shared_ptr<Defaults> Defaults::standard()
{
    // Never destroyed: the kits' queues may still use it while the process exits.
    static auto* mutex = new std::mutex;
    static auto* shared = new std::shared_ptr<Defaults>;
    static auto* sharedHome = new std::filesystem::path;
    // Called many times a second (a ping asks several times): the folder is made, and a file in its way
    // moved, when the home folder is first used, and again only when a write finds the folder gone.
    std::filesystem::path home = Files::homeDirectory();
    std::lock_guard lock(*mutex);
    if (*shared && *sharedHome == home)
        return *shared;
    std::filesystem::path folder = Files::preferencesDirectory().value_or(home / "Library" / "Preferences");
    *shared = std::make_shared<Defaults>(
        folder / "defaults.json", [] { return Files::preferencesDirectory().has_value(); });
    *sharedHome = home;
    return *shared;
}

Value Defaults::value(std::string_view key) const
{
    std::lock_guard lock(m_mutex);
    return m_values->get(key).deepCopy();
}

bool Defaults::setValue(std::string_view key, Value value)
{
    std::uint64_t change = 0;
    {
        std::lock_guard lock(m_mutex);
        m_values->set(key, value.deepCopy());
        change = ++m_changes;
    }
    return writeThrough(change, false);
}

bool Defaults::remove(std::string_view key)
{
    return setValue(key, nullptr);
}

std::optional<std::string> Defaults::string(std::string_view key) const
{
    Value stored = value(key);
    if (const std::string* text = stored.string())
        return *text;
    return std::nullopt;
}

std::int64_t Defaults::integer(std::string_view key) const
{
    return value(key).integerValue();
}

double Defaults::real(std::string_view key) const
{
    return value(key).doubleValue();
}

bool Defaults::boolean(std::string_view key) const
{
    return value(key).boolValue();
}

std::optional<Date> Defaults::date(std::string_view key) const
{
    Value stored = value(key);
    if (auto date = stored.date())
        return date;
    if (stored.type() == Value::Type::Integer || stored.type() == Value::Type::Real)
        return Date { *stored.number() };
    return std::nullopt;
}

bool Defaults::save() const
{
    std::uint64_t change = 0;
    {
        std::lock_guard lock(m_mutex);
        change = m_changes;
    }
    return writeThrough(change, true);
}

bool Defaults::writeThrough(std::uint64_t change, bool again) const
{
    if (m_unreadable)
        return false;
    std::lock_guard writing(m_writeMutex);
    // A caller that waited for its turn may find its change written already, by a write whose snapshot
    // was taken after the change.
    if (!again && m_written >= change)
        return true;
    std::string text;
    std::uint64_t snapshot = 0;
    {
        std::lock_guard lock(m_mutex);
        text = toJson(Value(m_values));
        snapshot = m_changes;
    }
    if (!writeFile(text))
        return false;
    m_written = snapshot;
    return true;
}

bool Defaults::writeFile(const std::string& text) const
{
    if (Files::writeText(m_file, text))
        return true;
    return m_makeFolder && !Files::isDirectory(m_file.parent_path()) && m_makeFolder()
        && Files::writeText(m_file, text);
}

}
