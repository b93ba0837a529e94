#include "kit/crash/EMBKitLog.h"

#include "kit/core/Cairn.h"

namespace kit {

// Both never destroyed: the work queue's operations and an upload's completion may still log through them
// while the process exits.
const EMBKitLog& EMBKitLog::reports()
{
    static const auto* log = new EMBKitLog("[Ember:Crash:Reports]");
    return *log;
}

const EMBKitLog& EMBKitLog::symbolication()
{
    static const auto* log = new EMBKitLog("[Ember:Crash:Symbolication]");
    return *log;
}

void EMBKitLog::progress(std::string_view message) const
{
    if (Cairn::sharedSDK().debug())
        m_log.write(message);
}

}
