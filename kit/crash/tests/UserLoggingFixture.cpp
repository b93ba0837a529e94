/*
 * Sets up user logging in a temporary directory for tests, either in the fixture or in a child
 * copy of this test program. The parent hands the directory to the child through an environment
 * variable, which startChildLogging reads back. storedKeys rebuilds the key-value store by
 * replaying a compacted file and then an incremental one, line by line.
 */
#include "kit/crash/tests/UserLoggingFixture.h"

#include "kit/crash/EMBLoggingQueue.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Json.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace kit::testing {

namespace {

constexpr const char* kDirectoryVariable { "EMB_LOGGING_DIRECTORY" };

}

void UserLoggingFixture::start(const EMBUserLoggingLimits& limits)
{
    EMBUserLoggingSetUpStorages(&m_storages, &m_state, m_directory.path().string(), limits);
    EMBUserLoggingInit(&m_storages, &m_state);
}

void UserLoggingFixture::drain()
{
    EMBUserLoggingQueue()->waitUntilIdle();
}

std::unique_ptr<::testing::ChildProcess> startLoggingChild(
    const std::string& test, const std::filesystem::path& directory, std::vector<std::string> environment)
{
    char self[PATH_MAX] {};
    // The program runs itself as the child, so when its own path cannot be read there is nothing
    // to start and the caller gets null.
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        return nullptr;
    std::vector<std::string> arguments { "/usr/bin/env",
        std::string(kDirectoryVariable) + "=" + directory.string(), "ASAN_OPTIONS=detect_leaks=0" };
    // Added entries go after the fixed ones but before the program path, because env treats the
    // first word without "=" as the command to run.
    arguments.insert(arguments.end(), environment.begin(), environment.end());
    arguments.insert(arguments.end(), { self, "--gtest_also_run_disabled_tests", "--gtest_filter=" + test });
    return std::make_unique<::testing::ChildProcess>(arguments);
}

void startChildLogging(
    EMBUserLoggingStorages& storages, EMBUserLoggingWritableState& state, const EMBUserLoggingLimits& limits)
{
    const char* directory = std::getenv(kDirectoryVariable);
    // On a missing variable, ASSERT_NE returns from this function, so logging is left unset in the
    // child.
    ASSERT_NE(directory, nullptr);
    EMBUserLoggingSetUpStorages(&storages, &state, directory, limits);
    EMBUserLoggingInit(&storages, &state);
}

std::string hexDecode(const std::string& hex)
{
    std::string out;
    // Reads two digits at a time and drops an odd last digit: "4a6" gives the single byte 0x4a.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::vector<std::string> fileLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::map<std::string, std::string> storedKeys(const std::string& compacted, const std::string& incremental)
{
    std::map<std::string, std::string> keys;
    // The incremental file is read after the compacted one, so its lines win: a key set to "31" in
    // the compacted file and given a non-string value in the incremental one ends up removed.
    for (const auto& file : { compacted, incremental }) {
        for (const auto& line : fileLines(file)) {
            auto parsed = platform::foundation::parseJson(line);
            auto record = parsed.value.dictionary();
            // Lines that do not parse, or that are not objects, are skipped rather than failing
            // the read.
            if (!parsed.ok() || !record)
                continue;
            auto kv = record->get("kv").dictionary();
            auto key = hexDecode(*kv->get("key").string());
            auto value = kv->get("value");
            if (value.string())
                keys[key] = hexDecode(*value.string());
            else
                keys.erase(key);
        }
    }
    return keys;
}

}
