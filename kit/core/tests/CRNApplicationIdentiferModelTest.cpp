/*
 * Checks CRNApplicationIdentiferModel's executable identity against outside tools: readelf's build
 * ID for the running test program, and llvm-otool's UUIDs for Mach-O fixtures. The fixture writes
 * an Info.plist into a temporary folder and makes it Files' bundle directory, so the bundle
 * identifier and icon come from known data. TearDown clears the setting so no later test reads the
 * deleted folder.
 */
#include "kit/core/CRNApplicationIdentiferModel.h"

#include "kit/core/EMBMachO.h"

#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/PropertyList.h"

#include "kit/core/tests/Sha1Sum.h"
#include "kit/core/tests/WordAfter.h"
#include "testing/ChildProcess.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace kit {
namespace {

namespace fs = std::filesystem;
using platform::foundation::Dictionary;
using platform::foundation::ExecutableImage;
using platform::foundation::Files;
using platform::foundation::Value;

using kit::test::sha1sum;

// The UUID llvm-otool, the oracle, reads in a thin Mach-O file, as 32 lower-case hex digits.
std::string otoolUUID(const fs::path& path)
{
    testing::ChildProcess tool({ ZORVIK_LLVM_OTOOL, "-l", path.string() });
    auto uuid = test::wordAfter(tool.readAll(std::chrono::seconds(10)), " uuid ");
    // Hyphens are dropped and letters lowered to give the 32-digit form the model reports.
    std::erase(uuid, '-');
    std::transform(uuid.begin(), uuid.end(), uuid.begin(), ::tolower);
    return uuid;
}

fs::path fixture(const std::string& name)
{
    return fs::path(ZORVIK_MACHO_FIXTURES) / name;
}

// The identity reads the app's bundle: a bundle of the test's own, without icons.
class CRNApplicationIdentiferModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // bundleIdentifier returns the slash in this identifier as an underscore, as the first
        // test expects.
        auto info = Dictionary::make({ { "CFBundleIdentifier", "com.zorvik/Zorvik" } });
        ASSERT_TRUE(Files::writeText(
            m_bundle.path() / "Info.plist", *platform::foundation::PropertyList::xml(Value(info))));
        Files::setBundleDirectory(m_bundle.path());
    }
    void TearDown() override { Files::setBundleDirectory({}); }

    testing::TemporaryDirectory m_bundle;
};

TEST_F(CRNApplicationIdentiferModelTest, TheRunningProgramIsKnownByItsBuildId)
{
    auto model = CRNApplicationIdentiferModel::initWithInstallID("INSTALL-1");
    ASSERT_TRUE(model);

    // /proc/self/exe is this test program, an ELF file, so its identity comes from the build-ID
    // note.
    testing::ChildProcess readelf({ "/usr/bin/readelf", "-n", fs::read_symlink("/proc/self/exe").string() });
    auto notes = readelf.readAll(std::chrono::seconds(10));
    // Only the first 32 hex digits of the build ID are expected in the map, and instanceIdentifier
    // is the SHA-1 of that text. Without an ABI note, the minimum SDK is "0.0.0".
    auto uuid = test::wordAfter(notes, "Build ID: ").substr(0, 32);
    ASSERT_EQ(uuid.size(), 32u);
    EXPECT_EQ(model->architectureUUIDMap(),
        (CRNApplicationIdentiferModel::ArchitectureUUIDMap { { "x86_64", uuid } }));
    EXPECT_EQ(model->instanceIdentifier(), sha1sum(uuid));
    auto abi = test::wordAfter(notes, "OS: Linux, ABI: ");
    EXPECT_EQ(model->minimumSDKString(), abi.empty() ? "0.0.0" : abi);
    EXPECT_EQ(model->installID(), "INSTALL-1");
    EXPECT_EQ(model->bundleIdentifier(), "com.zorvik_Zorvik");
    EXPECT_FALSE(model->icon());
}

// Slices are listed in architecture order, arm64 before x86_64. The instance identifier hashes
// their UUIDs concatenated in that order. The ASSERT_NE makes sure a swapped order would show.
TEST_F(CRNApplicationIdentiferModelTest, AFatFileIsKnownByItsSlicesInArchitectureOrder)
{
    auto file = EMBMachOFile::initWithPath(fixture("tiny-fat"));
    ASSERT_TRUE(file);
    auto model = CRNApplicationIdentiferModel::initWithInstallID("INSTALL-2", *file);
    ASSERT_TRUE(model);
    auto arm64 = otoolUUID(fixture("tiny-arm64"));
    auto x86 = otoolUUID(fixture("tiny-x86_64"));
    ASSERT_NE(arm64, x86);
    EXPECT_EQ(model->architectureUUIDMap(),
        (CRNApplicationIdentiferModel::ArchitectureUUIDMap { { "arm64", arm64 }, { "x86_64", x86 } }));
    EXPECT_EQ(model->instanceIdentifier(), sha1sum(arm64 + x86));
    EXPECT_EQ(model->minimumSDKString(), "8.4.0");
    EXPECT_EQ(model->builtSDKString(), "9.0.0");

    auto thin = EMBMachOFile::initWithPath(fixture("tiny-x86_64"));
    ASSERT_TRUE(thin);
    EXPECT_EQ(CRNApplicationIdentiferModel::initWithInstallID("INSTALL-2", *thin)->instanceIdentifier(),
        sha1sum(x86));
}

// Both inputs open but yield no model: a copy of this program with its build-ID section removed,
// and a text file that EMBMachOFile accepts as a path.
TEST_F(CRNApplicationIdentiferModelTest, NoIdentifierNoModel)
{
    testing::TemporaryDirectory folder;
    auto stripped = folder.path() / "stripped";
    testing::ChildProcess objcopy({ "/usr/bin/objcopy", "--remove-section=.note.gnu.build-id",
        fs::read_symlink("/proc/self/exe").string(), stripped.string() });
    ASSERT_EQ(objcopy.wait(std::chrono::seconds(30)), 0);
    auto image = ExecutableImage::open(stripped);
    ASSERT_TRUE(image);
    EXPECT_FALSE(CRNApplicationIdentiferModel::initWithInstallID("I", *image));

    ASSERT_TRUE(Files::writeText(folder.path() / "text", "no executable, only some text"));
    auto text = EMBMachOFile::initWithPath(folder.path() / "text");
    ASSERT_TRUE(text);
    EXPECT_FALSE(CRNApplicationIdentiferModel::initWithInstallID("I", *text));
}

// With the app's real resources as the bundle, the icon is the 152-pixel one and the identifier
// keeps its dots.
TEST_F(CRNApplicationIdentiferModelTest, TheIconIsTheBundles)
{
    Files::setBundleDirectory(ZORVIK_APP_RESOURCES);
    auto model = CRNApplicationIdentiferModel::initWithInstallID("I");
    ASSERT_TRUE(model);
    ASSERT_TRUE(model->icon());
    EXPECT_EQ(model->icon()->size().width, 152);
    EXPECT_EQ(model->bundleIdentifier(), "com.zorvik.Zorvik");
}

}
}
