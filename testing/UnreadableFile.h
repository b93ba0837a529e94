#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testing {

/// Things standing at a path where a file is expected that the process cannot read, even as root, each with
/// the reason the system gives: a Unix socket (opening it fails with "No such device or address") and, for
/// a process without the power to ignore permissions, a file without read permission ("Permission denied").
/// Each is removed when the object goes away.
class UnreadableFile {
public:
    struct Kind {
        std::string name;
        /// The system's text for why it cannot be read.
        std::string reason;
    };

    /// The kinds this process can make.
    static std::vector<Kind> kinds();

    /// Makes the unreadable thing `kind` at `path` (whose folder exists); check made() after.
    UnreadableFile(const Kind& kind, std::filesystem::path path);
    ~UnreadableFile();
    UnreadableFile(const UnreadableFile&) = delete;
    UnreadableFile& operator=(const UnreadableFile&) = delete;

    bool made() const { return m_made; }

private:
    std::filesystem::path m_path;
    int m_socket { -1 };
    bool m_made { false };
};

}
