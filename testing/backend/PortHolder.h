#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testing {

/// A TCP socket on a port of 127.0.0.1 (or of every address, which takes 127.0.0.1's too), as the
/// kernel lists it under `proc`/net/tcp and tcp6.
struct PortSocket {
    /// The kernel's TCP states that tell who holds a port.
    enum State { TimeWait = 0x06, Listen = 0x0A };

    int state { 0 };
    unsigned long inode { 0 };
};

/// The sockets on `port` that keep a server from binding 127.0.0.1:`port`.
std::vector<PortSocket> socketsOnLoopbackPort(int port, const std::filesystem::path& proc = "/proc");

/// What holds `port` of 127.0.0.1, said for a person: the programs listening on it with their process ids
/// ("zorvik-backend (pid 4711) listens on it"), a listener whose program this user may not see, connections
/// still closing, or that it cannot be told.
std::string describePortHolder(int port, const std::filesystem::path& proc = "/proc");

}
