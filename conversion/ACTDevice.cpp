/*
 * Reads what the pings send about the device and the app. Each reading comes from the platform's
 * advertising-identifier manager or main bundle at the time of the call, except the kernel release
 * from uname(), which is read once and kept in a function-local static.
 */
#include "conversion/ACTDevice.h"

#include "conversion/ACTLog.h"

#include "platform/foundation/AdvertisingIdentifierManager.h"
#include "platform/foundation/Bundle.h"

#include <sys/utsname.h>

namespace conversion {

using platform::foundation::AdvertisingIdentifierManager;

ACTDevice& ACTDevice::currentDevice()
{
    // A function-local static is built once, on the first call, and C++ makes that first build
    // thread-safe; the private constructor leaves this the only instance.
    static ACTDevice device;
    return device;
}

bool ACTDevice::hasIDFA() const
{
    return AdvertisingIdentifierManager::sharedManager() != nullptr;
}

std::optional<std::string> ACTDevice::resettableDeviceID() const
{
    auto manager = AdvertisingIdentifierManager::sharedManager();
    if (!manager) {
        ACTLog::logPublicMessage("not sending ping. Unexpected error getting the advertisingIdentifier.");
        return std::nullopt;
    }
    return manager->advertisingIdentifier().string();
}

bool ACTDevice::limitsAdTracking() const
{
    auto manager = AdvertisingIdentifierManager::sharedManager();
    // No manager reads as tracking allowed, so a missing manager never reports a limit.
    return manager && !manager->isAdvertisingTrackingEnabled();
}

std::string ACTDevice::OSVersion() const
{
    static const std::string version = [] {
        utsname system {};
        // A failed uname() caches "" for the whole process; it is not read again.
        return ::uname(&system) == 0 ? std::string(system.release) : std::string();
    }();
    return version;
}

ACTDevice::AppBundle ACTDevice::appBundle() const
{
    auto bundle = platform::foundation::Bundle::main();
    auto version = bundle->objectForInfoDictionaryKey("CFBundleVersion");
    // A missing bundle identifier and a CFBundleVersion that is not a string both become "".
    return { bundle->bundleIdentifier().value_or(""), version.string() ? *version.string() : std::string() };
}

}
