#pragma once

#include <string>

namespace kit {

/// The mark that a launch still running writes into a report folder: an advisory lock on the folder, held as
/// long as the object lives (the crash reporting controller keeps it for its launch, which is the process's
/// life) and let go by the system when the process ends, however it ends. Another launch on the same folders
/// (a second process on the same device home) leaves a marked folder alone and takes up only those of
/// launches that have ended.
class EMBLiveFolder {
public:
    /// Marks `path` as live; logs and marks nothing when it cannot be opened or locked.
    explicit EMBLiveFolder(const std::string& path);
    ~EMBLiveFolder();
    EMBLiveFolder(const EMBLiveFolder&) = delete;
    EMBLiveFolder& operator=(const EMBLiveFolder&) = delete;

    bool held() const { return m_descriptor >= 0; }

    /// Whether a launch (this process's too) holds the mark of the folder `path` now.
    static bool isLive(const std::string& path);

private:
    int m_descriptor { -1 };
};

}
