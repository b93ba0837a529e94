/*
 * Keeps the one device settings store, opened lazily on the first sharedStore() call, and fetches
 * or creates its settings record. The public default constructor always throws, so the shared
 * instance is the only way in.
 */
#include "Zorvik/DeviceStorage/DeviceSettingsStore.h"

#include "platform/foundation/Exception.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectContext.h"

#include <memory>

namespace zorvik {

namespace {

std::unique_ptr<DeviceSettingsStore>& sharedSettingsStore()
{
    // Held in a unique_ptr so that resetSharedStore() can drop it and the next sharedStore() opens
    // a fresh one.
    static std::unique_ptr<DeviceSettingsStore> instance;
    return instance;
}

std::string refuseNewSettingsStore()
{
    // Runs while the base-class argument is built, so the constructor throws before
    // DeviceRecordStore is made.
    throw platform::foundation::NamedException("Singleton", "Use +[DeviceSettingsStore sharedStore]");
}

}

DeviceSettingsStore& DeviceSettingsStore::sharedStore()
{
    auto& instance = sharedSettingsStore();
    if (!instance)
        instance.reset(new DeviceSettingsStore(Opening {}));
    return *instance;
}

void DeviceSettingsStore::resetSharedStore()
{
    sharedSettingsStore().reset();
}

DeviceSettingsStore::DeviceSettingsStore()
    : DeviceRecordStore(refuseNewSettingsStore())
{
}

DeviceSettingsStore::DeviceSettingsStore(Opening)
    : DeviceRecordStore(kFileName)
{
}

std::optional<std::filesystem::path> DeviceSettingsStore::itemArchivePath()
{
    return archivePath(kFileName);
}

platform::store::StoreResult<std::optional<DeviceSettings>> DeviceSettingsStore::fetchDeviceSettings()
{
    // Limit 1 with no condition: the first settings record found, if any.
    auto found = fetchFirst(platform::store::FetchRequest { DeviceSettings::kEntityName, std::nullopt, 1 });
    if (!found.ok())
        return { std::nullopt, found.error, found.fault };
    return { found.value ? std::optional<DeviceSettings>(DeviceSettings(found.value)) : std::nullopt, {} };
}

DeviceSettings DeviceSettingsStore::createDeviceSettings()
{
    DeviceSettings settings(context()->insertNewObject(DeviceSettings::kEntityName));
    settings.setHasShownAPNSDialog(false);
    return settings;
}

}
