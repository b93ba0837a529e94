#include "testing/UnreadableFile.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace testing {

std::vector<UnreadableFile::Kind> UnreadableFile::kinds()
{
    std::vector<Kind> kinds { { "socket", std::strerror(ENXIO) },
        { "link to itself", std::strerror(ELOOP) } };
    if (::geteuid() != 0)
        kinds.push_back({ "no read permission", std::strerror(EACCES) });
    return kinds;
}

UnreadableFile::UnreadableFile(const Kind& kind, std::filesystem::path path)
    : m_path(std::move(path))
{
    if (kind.name == "socket") {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        if (m_path.native().size() >= sizeof address.sun_path)
            return;
        std::strcpy(address.sun_path, m_path.c_str());
        m_socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        m_made
            = m_socket >= 0 && ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        return;
    }
    std::error_code error;
    if (kind.name == "link to itself") {
        std::filesystem::create_symlink(m_path.filename(), m_path, error);
        m_made = !error;
        return;
    }
    std::ofstream(m_path) << "{\"kept\": true}";
    std::filesystem::permissions(m_path, std::filesystem::perms::none, error);
    m_made = !error;
}

UnreadableFile::~UnreadableFile()
{
    if (m_socket >= 0)
        ::close(m_socket);
    std::error_code error;
    std::filesystem::remove(m_path, error);
}

std::vector<UnreadableFile::Kind> UnreachableFolder::kinds()
{
    std::vector<UnreadableFile::Kind> kinds { { "folder looping to itself", std::strerror(ELOOP) } };
    if (::geteuid() != 0)
        kinds.push_back({ "folder at mode 000", std::strerror(EACCES) });
    return kinds;
}

UnreachableFolder::UnreachableFolder(const UnreadableFile::Kind& kind, std::filesystem::path folder)
    : m_folder(std::move(folder).lexically_normal())
{
    if (m_folder.filename().empty())
        m_folder = m_folder.parent_path();
    std::error_code error;
    if (kind.name == "folder at mode 000") {
        auto permissions = std::filesystem::status(m_folder, error).permissions();
        if (error)
            return;
        std::filesystem::permissions(m_folder, std::filesystem::perms::none, error);
        m_made = !error;
        if (m_made)
            m_permissions = permissions;
        return;
    }
    std::filesystem::path aside
        = m_folder.parent_path() / ("." + m_folder.filename().string() + ".reachable");
    std::filesystem::rename(m_folder, aside, error);
    if (error)
        return;
    m_aside = aside;
    std::filesystem::create_symlink(m_folder.filename(), m_folder, error);
    m_made = !error;
}

UnreachableFolder::~UnreachableFolder()
{
    std::error_code error;
    if (m_permissions)
        std::filesystem::permissions(m_folder, *m_permissions, error);
    if (m_aside.empty())
        return;
    std::filesystem::remove(m_folder, error);
    std::filesystem::rename(m_aside, m_folder, error);
}

std::vector<FileOutOfReach::Kind> FileOutOfReach::kinds()
{
    std::vector<Kind> kinds;
    for (const auto& kind : UnreadableFile::kinds())
        kinds.push_back({ kind, false });
    for (const auto& kind : UnreachableFolder::kinds())
        kinds.push_back({ kind, true });
    return kinds;
}

FileOutOfReach::FileOutOfReach(const Kind& kind, std::filesystem::path file)
    : m_file(std::move(file))
{
    if (kind.folder) {
        m_unreachable = std::make_unique<UnreachableFolder>(kind, m_file.parent_path());
        m_made = m_unreachable->made();
        return;
    }
    std::filesystem::path aside = m_file.string() + ".out-of-reach";
    std::error_code error;
    std::filesystem::rename(m_file, aside, error);
    if (error)
        return;
    m_aside = aside;
    m_unreadable = std::make_unique<UnreadableFile>(kind, m_file);
    m_made = m_unreadable->made();
}

FileOutOfReach::~FileOutOfReach()
{
    m_unreachable.reset();
    m_unreadable.reset();
    if (m_aside.empty())
        return;
    std::error_code error;
    std::filesystem::rename(m_aside, m_file, error);
}

}
