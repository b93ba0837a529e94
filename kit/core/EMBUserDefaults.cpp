/*
 * Loads the store's property-list file once, when the store is built, into a dictionary that the
 * accessors read and replace under m_accessMutex, and writes it back on synchronize() under
 * m_ioMutex. synchronize() first takes a deep copy of the values and releases their lock, and only
 * then takes the file's, so the two locks are never held in the order file then values. The
 * migration methods copy values from the app's standard defaults into this store and remove them
 * there only after a successful synchronize().
 */
#include "kit/core/EMBUserDefaults.h"

#include "platform/foundation/Defaults.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"

#include <system_error>

namespace kit {

namespace fs = std::filesystem;
using platform::foundation::Defaults;
using platform::foundation::Dictionary;
using platform::foundation::DictionaryRef;
using platform::foundation::Files;
using platform::foundation::PropertyList;
using platform::foundation::Value;

namespace {

const platform::foundation::Log& defaultsLog()
{
    // Never destroyed: the kits' queues may still use it while the process exits.
    static const auto* shared = new platform::foundation::Log("[Cairn:UserDefaults]");
    return *shared;
}

fs::path applicationSupportFolder()
{
    // When the platform gives no Application Support folder, the path is built under the home
    // folder instead; either way "com.ember" is appended.
    return Files::applicationSupportDirectory().value_or(
               Files::homeDirectory() / "Library" / "Application Support")
        / "com.ember";
}

}

EMBUserDefaults::EMBUserDefaults(fs::path directory)
    : m_directory(std::move(directory))
    , m_file(m_directory / "EMBUserDefaults.plist")
{
    // load() takes m_ioMutex while this lock is held: values first, then file, the one order the
    // file's code never reverses.
    std::lock_guard access(m_accessMutex);
    m_dataDictionary = load();
}

std::shared_ptr<EMBUserDefaults> EMBUserDefaults::standardUserDefaults()
{
    // Never destroyed: the kits' queues may still use it while the process exits.
    static auto* mutex = new std::mutex;
    static auto* shared = new std::shared_ptr<EMBUserDefaults>;
    // Computed outside the lock, and compared on each call, so a moved home folder yields a fresh
    // store; callers holding the old pointer keep using the old folder.
    fs::path folder = applicationSupportFolder();
    std::lock_guard lock(*mutex);
    if (!*shared || (*shared)->directoryURL() != folder)
        *shared = std::make_shared<EMBUserDefaults>(folder);
    return *shared;
}

DictionaryRef EMBUserDefaults::load()
{
    std::lock_guard io(m_ioMutex);
    std::error_code error;
    // A lookup that fails leaves a type other than directory and falls through to the read, whose
    // error then decides the outcome.
    auto status = fs::symlink_status(m_file, error);
    if (status.type() == fs::file_type::directory) {
        defaultsLog().write("found directory where file expected. Removing conflicting directory");
        // The store starts empty whether or not the removal worked; the next synchronize() then
        // tries to write the file there.
        fs::remove_all(m_file, error);
        if (error)
            defaultsLog().write("error removing conflicting directory: {error = " + error.message() + "}");
        return Dictionary::make();
    }
    std::error_code readError;
    auto bytes = Files::readBytes(m_file, readError);
    // A missing file leaves m_unreadableReason unset, so synchronize() may create the file later.
    if (!bytes && Files::meansAbsent(readError))
        return Dictionary::make();
    if (!bytes) {
        // Perhaps only for now (permissions on the file or a folder above it, a failing disk): what it holds
        // (the installation identifier among it) may be whole, so it is neither moved nor written over.
        m_unreadableReason = readError.message();
        defaultsLog().write("failed to read existing UserDefaults file: " + readError.message()
            + "; it is left in place and the values of this run are not saved");
        return Dictionary::make();
    }
    // Bytes that parse to a non-dictionary value (an array, say) are treated like bytes that do
    // not parse at all.
    auto value = PropertyList::read(*bytes);
    if (value && value->dictionary())
        return value->dictionary();
    // Writing over it at the next synchronize would lose what it holds (the installation identifier among
    // it): keep it aside for whoever can still read it.
    auto aside = Files::moveAside(m_file);
    defaultsLog().write("failed to read existing UserDefaults file; "
        + (aside ? "moved it to " + aside->string() : std::string("could not move it aside")));
    return Dictionary::make();
}

Value EMBUserDefaults::objectForKey(std::string_view key) const
{
    std::lock_guard access(m_accessMutex);
    // The deep copy lets the caller change the value without holding the lock or altering the
    // stored one.
    return m_dataDictionary->get(key).deepCopy();
}

std::optional<std::string> EMBUserDefaults::stringForKey(std::string_view key) const
{
    Value value = objectForKey(key);
    if (const auto* text = value.string())
        return *text;
    return std::nullopt;
}

bool EMBUserDefaults::boolForKey(std::string_view key) const
{
    Value value = objectForKey(key);
    // Strings, dates, data and null all answer false here, whatever they hold.
    switch (value.type()) {
    case Value::Type::Bool:
    case Value::Type::Integer:
    case Value::Type::Real:
        return value.boolValue();
    default:
        return false;
    }
}

void EMBUserDefaults::setObject(std::string_view key, Value value)
{
    // Copied before taking the lock, so the lock covers only the dictionary update.
    Value copy = value.deepCopy();
    std::lock_guard access(m_accessMutex);
    m_dataDictionary->set(key, std::move(copy));
}

void EMBUserDefaults::setString(std::string_view key, std::string value)
{
    setObject(key, Value(std::move(value)));
}

void EMBUserDefaults::setBool(std::string_view key, bool value)
{
    setObject(key, Value(value));
}

void EMBUserDefaults::removeObjectForKey(std::string_view key)
{
    // A null value makes set() drop the key.
    setObject(key, nullptr);
}

void EMBUserDefaults::removeAllObjects()
{
    std::lock_guard access(m_accessMutex);
    m_dataDictionary = Dictionary::make();
}

DictionaryRef EMBUserDefaults::dictionaryRepresentation() const
{
    std::lock_guard access(m_accessMutex);
    return m_dataDictionary->deepCopy();
}

std::optional<std::string> EMBUserDefaults::unreadableReason() const
{
    std::lock_guard io(m_ioMutex);
    return m_unreadableReason;
}

bool EMBUserDefaults::synchronize()
{
    DictionaryRef values = dictionaryRepresentation();
    std::lock_guard io(m_ioMutex);
    // Once the file was unreadable at load, every later call answers false for this instance's
    // lifetime.
    if (m_unreadableReason)
        return false;
    if (!Files::createDirectories(m_directory)) {
        defaultsLog().write("failed to create directory (" + m_directory.string() + ")");
        return false;
    }
    auto text = PropertyList::xml(Value(values));
    if (!text || !Files::writeText(m_file, *text)) {
        defaultsLog().write("Unable to open file for writing at path " + m_file.string());
        return false;
    }
    return true;
}

Value EMBUserDefaults::objectForKeyByMigratingFromNSUserDefaults(std::string_view key)
{
    // An empty key is never looked up in either store.
    if (key.empty())
        return nullptr;
    Value value = objectForKey(key);
    if (!value.isNull())
        return value;
    auto standard = Defaults::standard();
    value = standard->value(key);
    if (value.isNull())
        return nullptr;
    // If synchronize() fails, the value stays in both stores and is found here for the rest of
    // this run.
    setObject(key, value);
    // Removed there only once kept here: a store that cannot be written would lose it with the process.
    if (synchronize())
        standard->remove(key);
    return value;
}

void EMBUserDefaults::migrateFromNSUserDefaults(const std::vector<std::string>& keys)
{
    auto standard = Defaults::standard();
    bool copied = false;
    for (const auto& key : keys) {
        Value value = standard->value(key);
        if (value.isNull())
            continue;
        setObject(key, value);
        copied = true;
    }
    // Nothing is written when no key was found. Example: keys {a, b} with only a in the standard
    // defaults: a is copied and written, then both a and b are removed there, b being already
    // absent.
    if (!copied || !synchronize())
        return;
    for (const auto& key : keys)
        standard->remove(key);
}

}
