/*
 * Marks a report folder as in use by holding an exclusive, non-blocking flock on a descriptor of
 * the directory for the object's lifetime. isLive probes another folder by opening a fresh
 * descriptor and asking for a shared lock. Refusal with EWOULDBLOCK means some other descriptor
 * holds the mark.
 */
#include "kit/crash/EMBLiveFolder.h"

#include "platform/foundation/Log.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kit {
namespace {

int openFolder(const std::string& path)
{
    return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}

EMBLiveFolder::EMBLiveFolder(const std::string& path)
    : m_descriptor(openFolder(path))
{
    // LOCK_NB makes construction fail at once, rather than wait, when another launch already holds
    // the folder.
    if (m_descriptor >= 0 && flock(m_descriptor, LOCK_EX | LOCK_NB) == 0)
        return;
    platform::foundation::Log("[Ember:Crash]")
        .write("Unable to mark the report folder " + path + " as live: " + std::strerror(errno));
    if (m_descriptor >= 0)
        close(m_descriptor);
    // Resetting to -1 makes held() false and keeps the destructor from closing again.
    m_descriptor = -1;
}

EMBLiveFolder::~EMBLiveFolder()
{
    if (m_descriptor >= 0)
        close(m_descriptor);
}

bool EMBLiveFolder::isLive(const std::string& path)
{
    int descriptor = openFolder(path);
    if (descriptor < 0)
        return false;
    // Each open of the folder is a lock of its own, also within one process: a held mark refuses this one.
    bool live = flock(descriptor, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(descriptor);
    return live;
}

}
