#include "testing/backend/PortHolder.h"

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace testing {

namespace {

namespace fs = std::filesystem;

// Whether a local address as /proc/net lists it (hexadecimal, 32-bit words in the machine's order) takes
// 127.0.0.1: the address itself or every address, as IPv4 or as IPv4 mapped into IPv6.
bool takesLoopback(const std::string& address)
{
    static const std::vector<std::string> addresses { "0100007F", "00000000",
        "00000000000000000000000000000000", "0000000000000000FFFF00000100007F",
        "0000000000000000FFFF000000000000" };
    return std::find(addresses.begin(), addresses.end(), address) != addresses.end();
}

// The name a process was started by (its program's file name), else the kernel's short name for it.
std::string programName(const fs::path& process)
{
    // The cmdline file holds NUL-separated arguments, so the first getline yields the program
    // path; when it is empty, the shorter comm name is used.
    std::ifstream commandLine(process / "cmdline", std::ios::binary);
    std::string first;
    std::getline(commandLine, first, '\0');
    if (!first.empty())
        return fs::path(first).filename().string();
    std::ifstream shortName(process / "comm");
    std::string name;
    std::getline(shortName, name);
    return name;
}

// "name (pid N)" for each process that holds the socket `inode` open, as far as this user may look.
std::vector<std::string> holdersOf(unsigned long inode, const fs::path& proc)
{
    const std::string link = "socket:[" + std::to_string(inode) + "]";
    std::vector<std::string> holders;
    std::error_code error;
    // The error_code overloads make an unreadable proc end the scan quietly instead of throwing.
    for (fs::directory_iterator process(proc, error), end; !error && process != end;
         process.increment(error)) {
        auto pid = process->path().filename().string();
        if (pid.empty() || !std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        std::error_code unreadable;
        // Another user's fd folder is usually unreadable; the process is then skipped, and its
        // socket ends up with no holder.
        for (fs::directory_iterator descriptor(process->path() / "fd", unreadable), last;
             !unreadable && descriptor != last; descriptor.increment(unreadable)) {
            std::error_code gone;
            // A descriptor closed meanwhile gives an empty path through `gone`, which never
            // matches.
            if (fs::read_symlink(descriptor->path(), gone).string() == link) {
                holders.push_back(programName(process->path()) + " (pid " + pid + ")");
                // One entry per process, however many of its descriptors point at the socket.
                break;
            }
        }
    }
    std::sort(holders.begin(), holders.end());
    return holders;
}

std::string listedWithAnd(const std::vector<std::string>& parts)
{
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return text;
}

}

std::vector<PortSocket> socketsOnLoopbackPort(int port, const fs::path& proc)
{
    std::vector<PortSocket> sockets;
    for (const char* table : { "net/tcp", "net/tcp6" }) {
        std::ifstream input(proc / table);
        std::string line;
        // The first line is the table's column header.
        std::getline(input, line);
        while (std::getline(input, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
            unsigned long inode = 0;
            // The inode is the tenth column; a row that does not read as ten fields is skipped.
            if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid
                    >> timeout >> inode))
                continue;
            auto colon = local.rfind(':');
            if (colon == std::string::npos || !takesLoopback(local.substr(0, colon)))
                continue;
            try {
                // The port and state are hexadecimal: a local "…:1F90" is port 8080, and state
                // "0A" is 10, Listen. A malformed field throws invalid_argument or out_of_range,
                // both logic_errors, and drops the row.
                if (std::stoi(local.substr(colon + 1), nullptr, 16) == port)
                    sockets.push_back({ std::stoi(state, nullptr, 16), inode });
            } catch (const std::logic_error&) {
                continue;
            }
        }
    }
    return sockets;
}

std::string describePortHolder(int port, const fs::path& proc)
{
    auto sockets = socketsOnLoopbackPort(port, proc);
    std::set<std::string> listeners;
    bool unseenListener = false;
    std::size_t closing = 0;
    for (const auto& socket : sockets) {
        // Every non-listening row counts as a connection still closing, whatever its state.
        if (socket.state != PortSocket::Listen) {
            ++closing;
            continue;
        }
        auto holders = holdersOf(socket.inode, proc);
        unseenListener = unseenListener || holders.empty();
        // The set merges a process listening on both tcp and tcp6 into one name.
        listeners.insert(holders.begin(), holders.end());
    }
    if (!listeners.empty()) {
        std::vector<std::string> names(listeners.begin(), listeners.end());
        return listedWithAnd(names) + (names.size() == 1 ? " listens" : " listen") + " on it";
    }
    // The precedence runs named listeners, then a listener with no visible owner, then closing
    // connections, then the unknown case.
    if (unseenListener)
        return "a program listens on it, but which one cannot be told (not one of this user's)";
    if (closing > 0)
        return "no program listens on it, but " + std::to_string(closing) + " connection"
            + (closing == 1 ? " on it has" : "s on it have")
            + " not finished closing (a closed one holds it up to a minute)";
    return "no program listens on it; what holds it cannot be told";
}

}
