/*
 * Runs one script line at a time. run() parses the line, echoes it when asked, and turns any
 * std::exception into a counted failure plus an error line naming the source and line number.
 * execute() handles wait, help, kit, crash and throw itself and passes every other command to the
 * screen driver. The driver's expect limit is set once, at construction.
 */
#include "Zorvik/Program/CommandSession.h"

#include "Zorvik/Program/KitStatus.h"

#include "kit/crash/Ember.h"

#include <ostream>

namespace zorvik {

using platform::ui::ScreenDriver;

namespace {

// The exception must end the program as an uncaught one does, whatever handlers lie above the command.
[[noreturn]] void throwTestException() noexcept
{
    // The enclosing function is noexcept, so an exception thrown here goes to std::terminate and
    // never reaches run()'s catch.
    kit::Ember::sharedInstance()->throwException();
}

}

CommandSession::CommandSession(std::ostream& output, bool echo, RealTimeWait realTimeWait, std::string source)
    : m_output(output)
    , m_echo(echo)
    , m_realTimeWait(std::move(realTimeWait))
    , m_source(std::move(source))
{
    m_driver.setExpectLimit(kExpectLimit);
}

std::string CommandSession::commandsHelp()
{
    // A temporary driver supplies its own help text, and the program's commands are appended after
    // it.
    return platform::ui::ScreenDriver().execute("help")
        + "  kit                         the kit platform's state: its kits, installation and launch, "
          "settings\n"
          "  crash                       the crash kit's test crash: the program dies by SIGILL\n"
          "  throw                       the crash kit's test exception: uncaught, the program aborts\n";
}

bool CommandSession::run(const std::string& line, std::size_t number)
{
    // Only the parsed command text is echoed and executed; an empty one is not echoed but still
    // goes to execute().
    auto command = ScreenDriver::parseCommand(line).text;
    if (m_echo && !command.empty())
        m_output << "> " << command << "\n";
    bool ran = true;
    try {
        m_output << execute(command);
    } catch (const std::exception& error) {
        // A failure is counted and reported but not rethrown; the caller decides from the false
        // result whether to go on.
        ++m_failures;
        ran = false;
        m_output << "error: " << m_source << ":" << number << ": " << command << ": " << error.what() << "\n";
    }
    // Flushed after every line so the output is out before the next line is awaited or the program
    // ends.
    m_output.flush();
    return ran;
}

std::string CommandSession::execute(const std::string& command)
{
    auto [commandLine, verb, argument] = ScreenDriver::parseCommand(command);
    if (verb == "wait") {
        if (argument.empty())
            throw platform::ui::ScreenDriverError("wait needs a number of seconds");
        double seconds = ScreenDriver::parseNumber(argument, "wait");
        // Zero passes and simply returns at once; only negative values fail.
        if (seconds < 0)
            throw platform::ui::ScreenDriverError("cannot wait a negative time");
        m_realTimeWait(seconds);
        return "";
    }
    if (verb == "help")
        return commandsHelp();
    if (verb == "kit")
        return kitStatus();
    if (verb == "crash")
        kit::Ember::sharedInstance()->crash();
    if (verb == "throw")
        throwTestException();
    return m_driver.execute(command);
}

}
