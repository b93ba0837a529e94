#pragma once

#include "platform/ui/ScreenDriver.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>

namespace zorvik {

/// Runs the `zorvik` program's commands: the screen driver's (platform/ui/DRIVER.md) and the program's own:
///
///   wait <seconds>    lets the time pass in real time (see `realTimeWait`), so that the back-end's answers
///                     arrive meanwhile
///   expect <text>     the driver's, waiting up to kExpectLimit for the text to show while the app runs
///   kit               the kit platform's state (see kitStatus())
///   crash             the crash kit's test crash (the program dies by SIGILL)
///   throw             the crash kit's test exception, uncaught (the program aborts)
///   help              the driver's list of commands with the program's own
///
/// Each command's output goes to the output stream; a failed command prints one line that points at it,
/// "error: <source>:<line>: <command>: <why>", echoed or not. Main thread only.
class CommandSession {
public:
    /// How long `expect` waits for its text: the back-end's answers come when they come, on a slow network
    /// or a busy machine later than a script's author saw.
    static constexpr std::chrono::seconds kExpectLimit { 20 };

    /// Lets `seconds` pass in real time on the main queue.
    using RealTimeWait = std::function<void(double seconds)>;

    /// A session running the lines of `source` (the script's name, or "stdin"), printing to `output`, which
    /// with `echo` prints each command after "> " first, and waits with `realTimeWait`.
    CommandSession(std::ostream& output, bool echo, RealTimeWait realTimeWait, std::string source);

    /// Runs one command line, line `number` of the source; false when it failed.
    bool run(const std::string& line, std::size_t number);
    /// How many commands failed so far.
    std::size_t failures() const { return m_failures; }

    /// The list of commands the help command prints.
    static std::string commandsHelp();

private:
    std::string execute(const std::string& line);

    std::ostream& m_output;
    bool m_echo { false };
    RealTimeWait m_realTimeWait;
    std::string m_source;
    platform::ui::ScreenDriver m_driver;
    std::size_t m_failures { 0 };
};

}
