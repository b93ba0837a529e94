#include "kit/crash/EMBKitLog.h"

#include "kit/core/Cairn.h"

namespace kit {

const EMBKitLog& EMBKitLog::reports()
{
    static const EMBKitLog log("[Ember:Crash:Reports]");
    return log;
}

const EMBKitLog& EMBKitLog::symbolication()
{
    static const EMBKitLog log("[Ember:Crash:Symbolication]");
    return log;
}

void EMBKitLog::progress(std::string_view message) const
{
    if (Cairn::sharedSDK().debug())
        m_log.write(message);
}

}
