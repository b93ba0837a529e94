/*
 * Keeps the one store of device users, opened lazily on first use, and looks users up by username
 * or by the active flag. Every lookup goes through usersWhere, an equality fetch limited to one
 * record.
 */
#include "Zorvik/DeviceStorage/UserStore.h"

#include "platform/foundation/Exception.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectContext.h"

#include <memory>

namespace zorvik {

using platform::store::FetchRequest;

namespace {

std::unique_ptr<UserStore>& sharedUserStore()
{
    static std::unique_ptr<UserStore> instance;
    return instance;
}

std::string refuseNewUserStore()
{
    // Thrown while the base-class argument is built, so direct construction never reaches
    // DeviceRecordStore.
    throw platform::foundation::NamedException("Singleton", "Use +[UserStore sharedStore]");
}

FetchRequest usersWhere(std::string attribute, platform::foundation::Value value)
{
    return FetchRequest { DeviceUser::kEntityName,
        FetchRequest::Equals { std::move(attribute), std::move(value) }, 1 };
}

}

UserStore& UserStore::sharedStore()
{
    auto& instance = sharedUserStore();
    if (!instance)
        instance.reset(new UserStore(Opening {}));
    return *instance;
}

void UserStore::resetSharedStore()
{
    sharedUserStore().reset();
}

UserStore::UserStore()
    : DeviceRecordStore(refuseNewUserStore())
{
}

UserStore::UserStore(Opening)
    : DeviceRecordStore(kFileName)
{
}

std::optional<std::filesystem::path> UserStore::itemArchivePath()
{
    return archivePath(kFileName);
}

bool UserStore::containsUserWithUsername(std::string_view username)
{
    // Counts rather than fetches, so no user object is built.
    return count(usersWhere("username", username)).value > 0;
}

std::optional<DeviceUser> UserStore::fetchUserWithUsername(std::string_view username)
{
    auto found = fetchFirst(usersWhere("username", username)).value;
    return found ? std::optional<DeviceUser>(DeviceUser(found)) : std::nullopt;
}

std::optional<DeviceUser> UserStore::fetchActiveUser()
{
    // The active user is the first record whose isActiveUser equals 1.
    auto found = fetchFirst(usersWhere("isActiveUser", 1)).value;
    return found ? std::optional<DeviceUser>(DeviceUser(found)) : std::nullopt;
}

DeviceUser UserStore::createUserWithUsername(std::string_view username)
{
    // Only the username is set on the new record.
    DeviceUser user(context()->insertNewObject(DeviceUser::kEntityName));
    user.setUsername(username);
    return user;
}

}
