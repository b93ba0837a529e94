/*
 * Reads the signed-in user's e-mail from the "user" file in Documents and asks the back-end's
 * "/local/accounts" route whether it knows that address, through a session manager the check owns.
 * `warn` runs only when the answer is a dictionary whose "known" field is false; its line names
 * the back-end, the address and the device's home folder.
 */
#include "Zorvik/Program/StoredUserCheck.h"

#include "Zorvik/DeviceStorage/SignedInUser.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Files.h"
#include "platform/http/SessionManager.h"

namespace zorvik {

namespace {

using platform::foundation::Files;

/// Long enough for a busy local back-end; the launch never waits for it.
constexpr double kStoredUserCheckTimeout = 30;

}

StoredUserCheck::StoredUserCheck()
    : m_manager(std::make_shared<platform::http::SessionManager>())
{
    m_manager->setTimeout(kStoredUserCheckTimeout);
}

StoredUserCheck::~StoredUserCheck() = default;

void StoredUserCheck::start(const std::string& backendRoot, Warning warn)
{
    auto documents = Files::documentsDirectory();
    // No Documents folder, no file, or an empty file means there is no signed-in user, so nothing
    // is asked.
    auto email = documents ? Files::readText(*documents / SignedInUser::kUserFileName) : std::nullopt;
    if (!email || email->empty())
        return;
    std::string root = backendRoot;
    // Every trailing slash goes, so a root ending in "//" still joins "/local/accounts" with one
    // slash.
    while (root.ends_with("/"))
        root.pop_back();
    auto query = platform::foundation::Dictionary::make({ { "email", *email } });
    m_manager->get(
        root + "/local/accounts", query,
        [root, email = *email, warn = std::move(warn)](
            const platform::http::Task&, const platform::foundation::Value& answer) {
            auto fields = answer.dictionary();
            auto known = fields ? fields->get("known").boolean() : std::nullopt;
            // A missing "known" field, a true one or an empty `warn` all end here silently.
            if (!known || *known || !warn)
                return;
            warn("zorvik: the back-end at " + root + " does not know " + email
                + ", signed in on the device in " + Files::homeDirectory().string()
                + ", so its PIN log-in will fail (use a fresh --home, or keep the back-end's accounts with "
                  "zorvik-backend --state FILE)");
        },
        nullptr);
}

}
