#pragma once

#include "testing/ChildProcess.h"

#include <chrono>
#include <filesystem>
#include <string>

namespace kit::test {

/// SHA-1 of `content` as sha1sum, the oracle, gives it: 40 lower-case hex digits.
inline std::string sha1sum(const std::string& content)
{
    ::testing::ChildProcess tool({ "/usr/bin/sha1sum" });
    tool.write(content);
    tool.closeInput();
    return tool.readAll(std::chrono::seconds(10)).substr(0, 40);
}

/// SHA-1 of the file at `path` as sha1sum gives it.
inline std::string sha1sumOfFile(const std::filesystem::path& path)
{
    return ::testing::ChildProcess::outputOf({ "/usr/bin/sha1sum", path.string() }, std::chrono::seconds(10))
        .substr(0, 40);
}

}
