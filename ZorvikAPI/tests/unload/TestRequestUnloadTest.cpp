// The library's body setter lives as long as the library: loaded, it keeps every body set in the process;
// unloaded, bodies are set the plain way again rather than through code that is gone.

#include "platform/foundation/Value.h"
#include "platform/http/UrlRequest.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <string>

using platform::http::UrlRequest;

namespace {

std::string keptBody(const UrlRequest& request)
{
    platform::foundation::Value kept = request.property("__body__");
    auto bytes = kept.bytes();
    return bytes ? std::string(bytes->begin(), bytes->end()) : "(none)";
}

TEST(TestRequestUnloadTest, BodiesAreKeptOnlyWhileTheLibraryIsLoaded)
{
    UrlRequest beforeLoading;
    beforeLoading.setHTTPBody(R"({"name":"Ann"})");
    EXPECT_EQ(beforeLoading.body, R"({"name":"Ann"})");
    EXPECT_EQ(keptBody(beforeLoading), "(none)");

    // Loaded and unloaded twice: the second load puts the setter back in place.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        void* library = dlopen(ZORVIK_API_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        UrlRequest whileLoaded;
        whileLoaded.setHTTPBody(R"({"vatNumber":"GB123456789"})");
        EXPECT_EQ(whileLoaded.body, R"({"vatNumber":"GB123456789"})");
        EXPECT_EQ(keptBody(whileLoaded), R"({"vatNumber":"GB123456789"})");

        ASSERT_EQ(dlclose(library), 0) << dlerror();
        ASSERT_EQ(dlopen(ZORVIK_API_LIBRARY, RTLD_NOW | RTLD_NOLOAD), nullptr) << "the library stayed loaded";
        UrlRequest afterUnloading;
        afterUnloading.setHTTPBody(R"({"sortCode":"12-34-56"})");
        EXPECT_EQ(afterUnloading.body, R"({"sortCode":"12-34-56"})");
        EXPECT_EQ(keptBody(afterUnloading), "(none)");
    }
}

}
