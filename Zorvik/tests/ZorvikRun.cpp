/*
 * Starts the zorvik program as a child process, writes a fixed script to its standard input and
 * collects what it prints, how it ended and how long it took. linesAfter then picks the tagged
 * lines out of that output.
 */
#include "Zorvik/tests/ZorvikRun.h"

#include "testing/ChildProcess.h"

#include <gtest/gtest.h>

#include <sstream>

namespace zorvik::test {

using namespace std::chrono_literals;

ProgramRun runZorvik(std::vector<std::string> arguments, const std::string& commands, WithErrors errors)
{
    arguments.insert(arguments.begin(), ZORVIK_PROGRAM);
    // With errors wanted, a shell runs the program through exec with standard error joined to
    // standard output, so both streams arrive as one text. The program path inserted just before
    // becomes $0 and the arguments become "$@".
    if (errors == WithErrors::Yes)
        arguments.insert(arguments.begin(), { "/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1" });
    auto began = std::chrono::steady_clock::now();
    ::testing::ChildProcess zorvik(arguments);
    EXPECT_TRUE(zorvik.started());
    zorvik.write(commands);
    // Closing standard input gives the program end of file once it has read the commands.
    zorvik.closeInput();
    ProgramRun run;
    run.output = zorvik.readAll(120s);
    run.signal = zorvik.deathSignal(10s);
    // The exit status is waited for only when no death signal was seen, so a killed run leaves
    // status empty.
    if (!run.signal)
        run.status = zorvik.wait(10s);
    run.took = std::chrono::steady_clock::now() - began;
    return run;
}

std::vector<std::string> linesAfter(const std::string& output, const std::string& prefix)
{
    std::vector<std::string> found;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(prefix))
            found.push_back(line.substr(prefix.size()));
    }
    return found;
}

}
