#pragma once

#include <functional>
#include <memory>
#include <string>

namespace platform::http {
class SessionManager;
}

namespace zorvik {

/// Tells the `zorvik` program's user when the device has a signed-in user (the "user" file in Documents)
/// that the local back-end does not know, so that a PIN log-in can only fail. It asks the back-end's
/// "/local/accounts" route, which only the local back-end serves, so the program asks only when given
/// `--backend`. The question never holds up the launch: its answer comes on the main queue while the app
/// runs, and a back-end that does not answer in time, or whose answer cannot be read, says nothing.
class StoredUserCheck {
public:
    /// Receives the line to print.
    using Warning = std::function<void(const std::string& line)>;

    StoredUserCheck();
    /// Drops a question still under way.
    ~StoredUserCheck();
    StoredUserCheck(const StoredUserCheck&) = delete;
    StoredUserCheck& operator=(const StoredUserCheck&) = delete;

    /// Asks the local back-end at `backendRoot` about the signed-in user, if any; `warn` runs on the main
    /// queue when the back-end answers that it does not know them. Call on the main thread.
    void start(const std::string& backendRoot, Warning warn);

private:
    std::shared_ptr<platform::http::SessionManager> m_manager;
};

}
