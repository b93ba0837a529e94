#pragma once

#include <string>

namespace zorvik {

/// A name reserved for changes of the signed-in user. Nothing sets, posts or observes it: the user's
/// changes reach the screens through the records they observe.
struct UserEvents {
    static inline std::string UserUpdated;
};

}
