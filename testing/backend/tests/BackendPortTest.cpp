/*
 * Tests how the back-end program takes its TCP port on 127.0.0.1. A restart reuses the port its
 * first run got, even while a closed connection waits out TIME_WAIT. A port that is really taken
 * is refused with a line naming what holds it. Listener and askAndLetTheServerClose build those
 * situations with raw sockets, while the BackendProgram helpers start the program and read its
 * first line. describePortHolder, which writes that naming, is also tested directly against
 * FakeProc, a temporary directory laid out like /proc with its own socket tables and processes.
 */
#include "testing/TemporaryDirectory.h"
#include "testing/backend/PortHolder.h"
#include "testing/backend/tests/BackendProgram.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A listening socket on 127.0.0.1 (a port the system picks), closed with the object. Not passed on to the
// programs the test starts.
class Listener {
public:
    // SOCK_CLOEXEC keeps the socket out of child programs. Binding port 0 lets the system pick
    // one, which getsockname reads back. m_port stays 0 if any step fails, and callers check for
    // that with ASSERT_NE.
    explicit Listener(bool reuseAddress)
        : m_socket(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        int yes = 1;
        // SO_REUSEADDR is set only when asked, so a case can make a listener without it.
        if (reuseAddress)
            setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // A backlog of 4 is ample, since at most one connection is made to it.
        if (bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) == 0 && listen(m_socket, 4) == 0
            && getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~Listener() { close(m_socket); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    int port() const { return m_port; }

    // Takes a connection made to it and closes it first, so that the server's side waits out TIME_WAIT.
    bool serveOneAndCloseFirst()
    {
        int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(m_port));
        bool connected = connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        // The server's end is closed right after accept, before the client's end, so it is the
        // server side that enters TIME_WAIT.
        int served = connected ? accept(m_socket, nullptr, nullptr) : -1;
        if (served >= 0)
            close(served);
        char byte;
        // read returning 0 means the client saw the server's close, and only then is the result
        // true.
        bool ended = served >= 0 && read(client, &byte, 1) == 0;
        close(client);
        return ended;
    }

private:
    int m_socket;
    int m_port { 0 };
};

// Asks the server on `port` for "/" over a connection of its own, with "Connection: close", and reads the
// answer to its end: the server closes first, so its side of the connection waits out TIME_WAIT on the
// port once this side closes too.
bool askAndLetTheServerClose(int port)
{
    int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(client);
        return false;
    }
    const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    bool sent = write(client, request.data(), request.size()) == static_cast<ssize_t>(request.size());
    std::string answer;
    char buffer[4096];
    // Reads until the server closes the connection (0) or an error occurs, so the server's close
    // comes before this side's.
    for (ssize_t count; sent && (count = read(client, buffer, sizeof buffer)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(count));
    close(client);
    // Only a 200 status line counts as success.
    return answer.starts_with("HTTP/1.1 200");
}

bool waitsOutTimeWait(int port)
{
    // True when any socket that socketsOnLoopbackPort reports for the port is in TIME_WAIT.
    auto sockets = socketsOnLoopbackPort(port);
    return std::any_of(sockets.begin(), sockets.end(),
        [](const PortSocket& socket) { return socket.state == PortSocket::TimeWait; });
}

TEST(BackendPortTest, BackToBackStartsKeepThePortTheFirstWasGiven)
{
    // The first start has no port of its own yet: the system picks one, as for a device's first run.
    auto first = startBackend({ "--port", "0", "--watch-stdin" });
    // The first line the program prints carries the port the system chose.
    int port = portOf(firstLine(first));
    ASSERT_NE(port, 0);
    ASSERT_TRUE(askAndLetTheServerClose(port));
    // Closing the program's input ends a --watch-stdin run, and a clean exit is 0 within 30
    // seconds.
    first.closeInput();
    ASSERT_EQ(first.wait(30s), 0);

    for (int start = 2; start <= 5; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        // Each start first confirms that the previous server left a TIME_WAIT connection on the
        // port, so the next bind happens while that connection lingers.
        ASSERT_TRUE(waitsOutTimeWait(port))
            << "the last server's side of its connection still holds the port";

        auto next = startBackendWithErrors({ "--port", std::to_string(port), "--watch-stdin" });
        // The program must bind the very same port despite that connection.
        ASSERT_EQ(firstLine(next), "listening on 127.0.0.1:" + std::to_string(port));
        EXPECT_TRUE(askAndLetTheServerClose(port));
        next.closeInput();
        ASSERT_EQ(next.wait(30s), 0);
    }
}

TEST(BackendPortTest, APortTakenIsRefusedSayingByWhat)
{
    // The test's own program name and pid, which the refusal must name for a listener held by this
    // process.
    const std::string ownName = fs::read_symlink("/proc/self/exe").filename().string();
    const std::string ownPid = std::to_string(getpid());
    struct Case {
        const char* name;
        // Takes a port and answers it, with whatever must live while the port is taken.
        std::function<std::pair<int, std::shared_ptr<void>>()> take;
        // What the refusal says holds the port (a regular expression).
        std::string holder;
        bool stillServes;
    };
    // There are three holders: another instance of the program, which keeps serving; a listener in
    // this process; and a lone TIME_WAIT connection left after its listener was closed.
    const Case cases[] {
        { "another back-end",
            [] {
                auto program = std::make_shared<ChildProcess>(
                    std::vector<std::string> { ZORVIK_BACKEND_PROGRAM, "--port", "0", "--watch-stdin" });
                // Returning the program as shared_ptr<void> keeps it running until the case ends.
                return std::make_pair(portOf(firstLine(*program)), std::shared_ptr<void>(program));
            },
            "zorvik-backend \\(pid [0-9]+\\) listens on it", true },
        { "a program's own listener",
            [] {
                auto listener = std::make_shared<Listener>(true);
                return std::make_pair(listener->port(), std::shared_ptr<void>(listener));
            },
            ownName + " \\(pid " + ownPid + "\\) listens on it", false },
        { "connections a server without SO_REUSEADDR closed",
            [] {
                // No SO_REUSEADDR here. The listener closes when the lambda returns, so only the
                // server-side connection in TIME_WAIT still holds the port, and nothing needs
                // keeping.
                Listener listener(false);
                EXPECT_TRUE(listener.serveOneAndCloseFirst());
                return std::make_pair(listener.port(), std::shared_ptr<void>());
            },
            "no program listens on it, but 1 connection on it has not finished closing \\(a closed one holds "
            "it up to a minute\\)",
            false },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // taker lives until the end of the iteration, holding the port during the second start.
        auto [port, taker] = test.take();
        ASSERT_NE(port, 0);

        auto second = startBackendWithErrors({ "--port", std::to_string(port), "--watch-stdin" });

        EXPECT_THAT(firstLine(second),
            ::testing::MatchesRegex("zorvik-backend: cannot listen on 127\\.0\\.0\\.1:" + std::to_string(port)
                + ": " + test.holder));
        // The refused program exits with 1.
        EXPECT_EQ(second.wait(10s), 1) << "the second program does not share the port";
        if (test.stillServes) {
            httplib::Client http("127.0.0.1", port);
            auto answer = http.Get("/");
            EXPECT_TRUE(answer && answer->status == 200) << "the first program still serves";
        }
    }
}

// A /proc of its own: the sockets tables and the processes holding them.
class FakeProc {
public:
    // Adds a line for a socket on 127.0.0.1 (or `address`, hexadecimal as the kernel writes it) to
    // net/`table`.
    void socket(const char* table, const std::string& address, int port, int state, unsigned long inode)
    {
        // The port and state are printed in hexadecimal and the inode in decimal near the end, as
        // in the kernel's tables.
        char line[256];
        std::snprintf(line, sizeof line,
            "   0: %s:%04X 00000000:0000 %02X 00000000:00000000 00:00000000 00000000  1000        0 %lu 1 "
            "0000000000000000 100 0 0 10 0\n",
            address.c_str(), port, state, inode);
        m_tables[table] += line;
    }

    // Makes process `pid`, started as `program`, hold the socket `inode` open.
    void holder(int pid, const std::string& program, unsigned long inode)
    {
        auto process = m_root.path() / std::to_string(pid);
        fs::create_directories(process / "fd");
        // cmdline holds NUL-separated arguments. The first is the program path, whose last
        // component appears in the expected descriptions.
        std::ofstream(process / "cmdline", std::ios::binary) << program << '\0' << "--option" << '\0';
        // An fd link named socket:[inode] is what ties a process to a socket.
        fs::create_symlink("socket:[" + std::to_string(inode) + "]", process / "fd" / "7");
    }

    fs::path path()
    {
        // Both tables are written on every call, each with its header line first. operator[] gives
        // an empty table when no socket was added to one.
        fs::create_directories(m_root.path() / "net");
        for (const char* table : { "tcp", "tcp6" }) {
            std::ofstream(m_root.path() / "net" / table) << "  sl  local_address rem_address   st tx_queue "
                                                            "rx_queue tr tm->when retrnsmt   uid  timeout "
                                                            "inode\n"
                                                         << m_tables[table];
        }
        return m_root.path();
    }

private:
    TemporaryDirectory m_root;
    std::map<std::string, std::string> m_tables;
};

TEST(PortHolderTest, NamesWhatHoldsAPortAsFarAsItCanTell)
{
    const std::string loopback = "0100007F";
    // everyV6 is the IPv6 any-address as the table writes it. With no holder for its inode, the
    // expected description says a program listens but cannot be named.
    const std::string everyV6 = "00000000000000000000000000000000";
    struct Case {
        const char* name;
        std::function<void(FakeProc&)> setUp;
        std::string said;
    };
    const Case cases[] {
        { "a listener and its program",
            [&](FakeProc& proc) {
                // Process 4711 holds the listening socket's inode, while 12 holds another inode
                // and is left out.
                proc.socket("tcp", loopback, 8080, PortSocket::Listen, 555);
                proc.holder(4711, "/usr/bin/printer-daemon", 555);
                proc.holder(12, "/usr/bin/other", 556);
            },
            "printer-daemon (pid 4711) listens on it" },
        { "a listener two processes share, on every address",
            [&](FakeProc& proc) {
                // An all-zero IPv4 address listens on every address and so counts for 127.0.0.1.
                // Both holders are named, joined by and, with the plural verb.
                proc.socket("tcp", "00000000", 8080, PortSocket::Listen, 555);
                proc.holder(30, "/opt/a/worker", 555);
                proc.holder(31, "/opt/a/worker", 555);
            },
            "worker (pid 30) and worker (pid 31) listen on it" },
        { "an IPv6 listener on every address, of a program this user cannot see",
            [&](FakeProc& proc) { proc.socket("tcp6", everyV6, 8080, PortSocket::Listen, 555); },
            "a program listens on it, but which one cannot be told (not one of this user's)" },
        { "connections waiting out their time",
            [&](FakeProc& proc) {
                // Two TIME_WAIT connections are counted and described in the plural.
                proc.socket("tcp", loopback, 8080, PortSocket::TimeWait, 0);
                proc.socket("tcp", loopback, 8080, PortSocket::TimeWait, 0);
            },
            "no program listens on it, but 2 connections on it have not finished closing (a closed one holds "
            "it up to a minute)" },
        { "listeners on another port and on another address",
            [&](FakeProc& proc) {
                proc.socket("tcp", loopback, 8081, PortSocket::Listen, 555);
                proc.socket("tcp", "0201A8C0", 8080, PortSocket::Listen, 556);
                proc.holder(4711, "/usr/bin/printer-daemon", 555);
                proc.holder(4712, "/usr/bin/printer-daemon", 556);
            },
            "no program listens on it; what holds it cannot be told" },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        FakeProc proc;
        test.setUp(proc);
        // The description is built from the fake root instead of /proc.
        EXPECT_EQ(describePortHolder(8080, proc.path()), test.said);
    }
}

}
}
