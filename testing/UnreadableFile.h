#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testing {

/// Things standing at a path where a file is expected that the process cannot read, even as root, each with
/// the reason the system gives: a Unix socket (opening it fails with "No such device or address"), a link to
/// itself, whose lookup fails ("Too many levels of symbolic links") and, for a process without the power to
/// ignore permissions, a file without read permission ("Permission denied"). Each is removed when the object
/// goes away.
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

/// A folder whose files cannot be looked up while the object lives, though what it holds stays whole, with
/// the reason the system gives: for any process, a folder whose path loops (it is moved aside and a link to
/// itself takes its place: "Too many levels of symbolic links") and, for a process without the power to
/// ignore permissions, a folder at mode 000 ("Permission denied"). The folder is as it was
/// when the object goes away.
class UnreachableFolder {
public:
    /// The kinds this process can make.
    static std::vector<UnreadableFile::Kind> kinds();

    /// Makes the existing folder `folder` unreachable as `kind`; check made() after.
    UnreachableFolder(const UnreadableFile::Kind& kind, std::filesystem::path folder);
    ~UnreachableFolder();
    UnreachableFolder(const UnreachableFolder&) = delete;
    UnreachableFolder& operator=(const UnreachableFolder&) = delete;

    bool made() const { return m_made; }

private:
    std::filesystem::path m_folder;
    // Where the folder waits while a looping link stands in its place.
    std::filesystem::path m_aside;
    // The folder's own permissions, while it has none.
    std::optional<std::filesystem::perms> m_permissions;
    bool m_made { false };
};

/// A file that is there, kept whole, but out of the process's reach while the object lives: something the
/// process cannot read stands in its place (an UnreadableFile kind; the file waits beside it), or its folder
/// cannot be searched (an UnreachableFolder kind). The file is back as it was when the object goes away.
class FileOutOfReach {
public:
    struct Kind : UnreadableFile::Kind {
        /// Whether the file's folder is made unreachable, rather than the file replaced.
        bool folder { false };
    };

    /// The kinds this process can make.
    static std::vector<Kind> kinds();

    /// Puts the existing file `file` out of reach as `kind`; check made() after.
    FileOutOfReach(const Kind& kind, std::filesystem::path file);
    ~FileOutOfReach();
    FileOutOfReach(const FileOutOfReach&) = delete;
    FileOutOfReach& operator=(const FileOutOfReach&) = delete;

    bool made() const { return m_made; }

private:
    std::filesystem::path m_file;
    // Where the file waits while something unreadable stands in its place.
    std::filesystem::path m_aside;
    std::unique_ptr<UnreadableFile> m_unreadable;
    std::unique_ptr<UnreachableFolder> m_unreachable;
    bool m_made { false };
};

}
