#include "platform/foundation/StringComparison.h"

#include "platform/foundation/DeviceEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

using platform::foundation::localizedCaseInsensitiveCompare;
using platform::foundation::ScopedDeviceEnvironment;

namespace {

int sign(int order)
{
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

}

// Each row is compared under its locale, one after another on one thread and then each on a thread of its
// own: a comparison follows the locale of the moment, whatever the thread compared under before.
TEST(StringComparisonTest, ComparesIgnoringCaseInTheDevicesLocaleOfTheMoment)
{
    struct Case {
        const char* locale;
        const char* left;
        const char* right;
        int order;
    };
    const Case cases[] = {
        { "en_GB", "Value", "value", 0 },
        { "en_GB", "appversion", "Bundleid", -1 },
        { "en_US_POSIX", "RDID", "rdid", 0 },
        { "en_US_POSIX", "lat", "LABEL", 1 },
        { "de_DE", "\xC3\xA4pfel", "birne", -1 },
        { "sv_SE", "\xC3\xA4pple", "zebra", 1 },
        { "de_DE", "\xC3\x84pfel", "zebra", -1 },
        { "sv_SE", "\xC3\x84PPLE", "\xC3\xA4pple", 0 },
    };
    for (const auto& row : cases) {
        ScopedDeviceEnvironment environment(row.locale, "Europe/London");
        EXPECT_EQ(sign(localizedCaseInsensitiveCompare(row.left, row.right)), row.order)
            << row.locale << ": " << row.left << " / " << row.right;
        EXPECT_EQ(sign(localizedCaseInsensitiveCompare(row.right, row.left)), -row.order)
            << row.locale << ": " << row.right << " / " << row.left;
    }
    for (const auto& row : cases) {
        ScopedDeviceEnvironment environment(row.locale, "Europe/London");
        int order = 2;
        std::thread([&] { order = sign(localizedCaseInsensitiveCompare(row.left, row.right)); }).join();
        EXPECT_EQ(order, row.order) << row.locale << " on a thread of its own";
    }
}
