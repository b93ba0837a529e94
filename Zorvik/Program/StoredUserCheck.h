#pragma once

#include <optional>
#include <string>

namespace zorvik {

/// The line the `zorvik` program prints at launch when the device has a signed-in user (the "user" file in
/// Documents) that the back-end at `apiBaseUrl` does not know, so that a PIN log-in can only fail; nullopt
/// when nobody is signed in, the back-end knows the user, or it cannot tell (it is not the local back-end,
/// or does not answer within a few seconds).
std::optional<std::string> unknownStoredUser(const std::string& apiBaseUrl);

}
