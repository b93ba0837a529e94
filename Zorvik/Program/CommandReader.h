#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <thread>

namespace zorvik {

/// Feeds command lines to the main queue from a thread of its own, so that the app keeps running (timers,
/// the back-end's answers) while the next line is awaited: each line runs as a task on the main queue, and
/// the next is posted only when it has finished, with its line number (from 1). At the end of the input, or
/// after a line whose runner says not to go on, `finished` runs on the main queue.
class CommandReader {
public:
    /// Runs one line, given with its number in the input (the first is 1); returns whether to go on.
    using LineRunner = std::function<bool(const std::string& line, std::size_t number)>;

    /// A reader of `input` that hands each line to `runLine`; it starts reading at start().
    CommandReader(std::istream& input, LineRunner runLine, std::function<void()> finished);
    /// Waits for the reading thread, which ends once `finished` has been posted.
    ~CommandReader();
    CommandReader(const CommandReader&) = delete;
    CommandReader& operator=(const CommandReader&) = delete;

    /// Starts reading; later calls do nothing.
    void start();

private:
    void read();

    std::istream& m_input;
    LineRunner m_runLine;
    std::function<void()> m_finished;
    std::thread m_thread;
};

}
