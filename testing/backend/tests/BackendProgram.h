#pragma once

#include "testing/ChildProcess.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace testing {

/// The zorvik-backend program run with `arguments`.
inline ChildProcess startBackend(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), ZORVIK_BACKEND_PROGRAM);
    return ChildProcess(std::move(arguments));
}

/// The zorvik-backend program run with `arguments`, its standard error going where its output goes.
inline ChildProcess startBackendWithErrors(const std::vector<std::string>& arguments)
{
    std::vector<std::string> shell { "/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", ZORVIK_BACKEND_PROGRAM };
    shell.insert(shell.end(), arguments.begin(), arguments.end());
    return ChildProcess(std::move(shell));
}

/// The first line the program writes, waiting up to five seconds ("" when none came).
inline std::string firstLine(ChildProcess& program)
{
    return program.readLine(std::chrono::seconds(5)).value_or("");
}

/// The port in "listening on 127.0.0.1:PORT", or 0.
inline int portOf(const std::string& line)
{
    const std::string prefix = "listening on 127.0.0.1:";
    return line.rfind(prefix, 0) == 0 ? std::atoi(line.c_str() + prefix.size()) : 0;
}

}
