/*
 * Keeps an append-only file of JSON lines, each {"set": request, "parameters": stored form} or
 * {"remove": request}, that records ping-store changes between whole writes of the store.
 * recordSet() and recordRemove() build a line, and append() writes it through a descriptor that
 * open() makes on first use. Each write adds its byte count to m_size, which stands for the file's
 * length and is the offset dropFirst() cuts at. replay() reads the lines back in order into a
 * dictionary. Open and write failures share one flag, so the journal logs at most one of them.
 */
#include "conversion/ACTPingJournal.h"

#include "conversion/ACTLog.h"

#include "platform/foundation/Defaults.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <unistd.h>

namespace conversion {

using platform::foundation::Dictionary;
using platform::foundation::Value;

namespace {

constexpr const char* kSetKey { "set" };
constexpr const char* kParametersKey { "parameters" };
constexpr const char* kRemoveKey { "remove" };

}

// The journal sits in the same directory as the standard defaults file.
std::filesystem::path ACTPingJournal::standardFile()
{
    return platform::foundation::Defaults::standard()->file().parent_path() / "marquee_ping_journal";
}

std::size_t ACTPingJournal::replay(const std::filesystem::path& file, Dictionary& entries)
{
    auto bytes = platform::foundation::Files::readBytes(file);
    // A missing or unreadable file applies nothing and leaves `entries` as it was.
    if (!bytes)
        return 0;
    std::size_t applied = 0;
    std::istringstream lines(std::string(bytes->begin(), bytes->end()));
    for (std::string line; std::getline(lines, line);) {
        // A line that is not valid UTF-8 or not a JSON object is skipped, and the lines after it
        // still apply.
        auto change = platform::foundation::isValidUtf8(line)
            ? platform::foundation::parseJson(line).value.dictionary()
            : nullptr;
        if (!change)
            continue;
        auto set = change->get(kSetKey);
        auto removed = change->get(kRemoveKey);
        // When a line has both keys, "set" wins; a line with neither changes nothing and is not
        // counted.
        if (set.string()) {
            entries.set(*set.string(), change->get(kParametersKey));
            ++applied;
        } else if (removed.string()) {
            entries.remove(*removed.string());
            ++applied;
        }
    }
    return applied;
}

ACTPingJournal::ACTPingJournal(std::filesystem::path file)
    : m_file(std::move(file))
{
    std::error_code error;
    auto size = std::filesystem::file_size(m_file, error);
    // Bytes already in the file count from the start, so offsets given to dropFirst() line up with
    // the file; a missing file reads as 0.
    m_size = error ? 0 : size;
}

ACTPingJournal::~ACTPingJournal()
{
    // The descriptor is -1 until the first append, and -1 again once dropFirst() has rewritten the
    // file.
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

void ACTPingJournal::recordSet(const std::string& requestString, const Value& parameters)
{
    append(platform::foundation::toJson(
        Value(Dictionary::make({ { kSetKey, requestString }, { kParametersKey, parameters } }))));
}

void ACTPingJournal::recordRemove(const std::string& requestString)
{
    append(platform::foundation::toJson(Value(Dictionary::make({ { kRemoveKey, requestString } }))));
}

void ACTPingJournal::dropFirst(std::uint64_t covered)
{
    if (covered == 0)
        return;
    // Covering every recorded byte empties the file in place. If the open or the truncate fails,
    // m_size stays as it was.
    if (covered >= m_size) {
        if (open() && ::ftruncate(m_descriptor, 0) == 0)
            m_size = 0;
        return;
    }
    // Changes made while the store was being written stay; the file is replaced whole by them.
    if (!open())
        return;
    std::string later(m_size - covered, '\0');
    auto read = ::pread(m_descriptor, later.data(), later.size(), static_cast<off_t>(covered));
    if (read != static_cast<ssize_t>(later.size()) || !platform::foundation::Files::writeText(m_file, later))
        return;
    ::close(m_descriptor);
    m_descriptor = -1;
    m_size = later.size();
}

void ACTPingJournal::append(const std::string& line)
{
    if (!open())
        return;
    // The newline ends each change on its own line, which is what replay()'s getline() splits on.
    std::string record = line + "\n";
    auto written = ::write(m_descriptor, record.data(), record.size());
    // A short write still adds the bytes it did write, so m_size follows the file; a write
    // returning -1 adds nothing.
    if (written > 0)
        m_size += static_cast<std::uint64_t>(written);
    if (written != static_cast<ssize_t>(record.size()) && !m_failureLogged) {
        m_failureLogged = true;
        ACTLog::logPublicMessage("could not record a change of the ping store in " + m_file.string() + ": "
            + std::strerror(errno) + ".");
    }
}

bool ACTPingJournal::open()
{
    if (m_descriptor >= 0)
        return true;
    std::error_code ignored;
    // Any error creating the directory is ignored here; the open() below reports the failure.
    std::filesystem::create_directories(m_file.parent_path(), ignored);
    // O_APPEND puts every write at the end of the file, 0600 limits a new file to its owner, and
    // O_CLOEXEC keeps the descriptor out of child processes.
    m_descriptor = ::open(m_file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (m_descriptor >= 0)
        return true;
    if (!m_failureLogged) {
        m_failureLogged = true;
        ACTLog::logPublicMessage(
            "could not open the ping store's journal " + m_file.string() + ": " + std::strerror(errno) + ".");
    }
    return false;
}

}
