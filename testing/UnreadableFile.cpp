#include "testing/UnreadableFile.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

namespace testing {

std::vector<UnreadableFile::Kind> UnreadableFile::kinds()
{
    std::vector<Kind> kinds { { "socket", std::strerror(ENXIO) } };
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
    std::ofstream(m_path) << "{\"kept\": true}";
    std::error_code error;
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

}
