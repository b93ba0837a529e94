/*
 * Reads lines on a thread of its own and runs each one as a task on the main queue. It then blocks
 * on a promise until that line's runner answers, so lines never overlap.
 */
#include "Zorvik/Program/CommandReader.h"

#include "platform/foundation/MainQueue.h"

#include <future>
#include <istream>

namespace zorvik {

CommandReader::CommandReader(std::istream& input, LineRunner runLine, std::function<void()> finished)
    : m_input(input)
    , m_runLine(std::move(runLine))
    , m_finished(std::move(finished))
{
}

CommandReader::~CommandReader()
{
    if (m_thread.joinable())
        m_thread.join();
}

void CommandReader::start()
{
    if (!m_thread.joinable())
        m_thread = std::thread([this] { read(); });
}

void CommandReader::read()
{
    auto& queue = platform::foundation::mainQueue();
    std::string line;
    for (std::size_t number = 1; std::getline(m_input, line); ++number) {
        std::promise<bool> done;
        auto goOn = done.get_future();
        // `line` and `done` are captured by reference; waiting on goOn below keeps both alive and
        // unchanged until the task has run.
        queue.async([this, &line, number, &done] { done.set_value(m_runLine(line, number)); });
        if (!goOn.get())
            break;
    }
    // Posted alike at end of input, on a read failure, or after a runner answered false.
    queue.async(m_finished);
}

}
