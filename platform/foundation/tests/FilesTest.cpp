/*
 * Tests the static Files helpers against real folders: the app's folders under a home folder,
 * making folders when a file stands in the way, moving damaged files aside, atomic text and byte
 * writes, clean-up of leftover temporary files, copying, and finding resources in a bundle folder.
 * The home and bundle folders are process-wide settings in Files, so the fixture points them at
 * two fresh temporary folders before each test and clears them after it. Folder getters such as
 * documentsDirectory make their folder when first asked and give no value when they cannot, and
 * many tests rely on that to set up Documents.
 */
#include "platform/foundation/Files.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Log.h"

#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

using platform::foundation::Bytes;
using platform::foundation::Files;

namespace fs = std::filesystem;

namespace {

// Points the app's home and resource folders at a fresh temporary folder.
class FilesTest : public ::testing::Test {
protected:
    // Runs before each test body, so every Files call in the test resolves against this test's own
    // empty folders.
    void SetUp() override
    {
        Files::setHomeDirectory(m_home.path());
        Files::setBundleDirectory(m_bundle.path());
    }

    void TearDown() override
    {
        // An empty path clears the setting; the defaults test shows that a cleared setting falls
        // back to the environment, so nothing later points at these folders once they are deleted.
        Files::setHomeDirectory({});
        Files::setBundleDirectory({});
    }

    // Built here rather than asked of Files, so tests can check that Files agrees and can look
    // before Files has made the folder.
    fs::path documents() const { return m_home.path() / "Documents"; }

    // Plants exact bytes without going through Files, which is how damaged or half-written files
    // are set up; binary mode keeps the bytes untranslated, and the stream is closed at the end of
    // the statement.
    static void writeRaw(const fs::path& path, const std::string& content)
    {
        std::ofstream(path, std::ios::binary) << content;
    }

    // Counts direct entries, hidden ones included, which is how the tests see that no temporary
    // file was left beside a target.
    static std::size_t entriesIn(const fs::path& folder)
    {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }

    testing::TemporaryDirectory m_home;
    testing::TemporaryDirectory m_bundle;
};

}

TEST_F(FilesTest, DocumentsLiveUnderTheHomeFolderAndAreCreatedOnDemand)
{
    // The folder must not exist yet, so the next call is what makes it.
    EXPECT_FALSE(fs::exists(documents()));
    EXPECT_EQ(Files::documentsDirectory(), documents());
    EXPECT_TRUE(fs::is_directory(documents()));
    // Only the paths of Preferences and Application Support are checked here; Caches is also
    // checked to have been made.
    EXPECT_EQ(Files::preferencesDirectory(), m_home.path() / "Library" / "Preferences");
    EXPECT_EQ(Files::applicationSupportDirectory(), m_home.path() / "Library" / "Application Support");
    EXPECT_EQ(Files::cachesDirectory(), m_home.path() / "Library" / "Caches");
    EXPECT_TRUE(fs::is_directory(m_home.path() / "Library" / "Caches"));

    // A home folder that cannot hold a Documents folder (it is a file) gives none.
    writeRaw(m_home.path() / "file", "x");
    // With a regular file as home, nothing can be made below it, so each getter gives nullopt
    // rather than a path that does not exist.
    Files::setHomeDirectory(m_home.path() / "file");
    EXPECT_EQ(Files::documentsDirectory(), std::nullopt);
    EXPECT_EQ(Files::cachesDirectory(), std::nullopt);
}

TEST_F(FilesTest, AFileWhereAFolderBelongsIsMovedAsideAndTheFolderMade)
{
    struct Case {
        const char* file;
        const char* folder;
    };
    // Each case plants a file at one path and then asks for a folder; in the first two the file
    // sits at the folder itself, in the last two at an ancestor of it, so moving aside applies to
    // any file on the way down.
    const Case cases[] {
        { "Documents", "Documents" },
        { "Library/Caches/com.ember.data/app/v3/active", "Library/Caches/com.ember.data/app/v3/active" },
        { "Library/Caches", "Library/Caches/WayfinderCache" },
        { "Library/Application Support/com.ember", "Library/Application Support/com.ember/settings" },
    };
    std::vector<std::string> log;
    platform::foundation::Log::setCapture([&log](const std::string& line) { log.push_back(line); });
    for (auto [file, folder] : cases) {
        SCOPED_TRACE(file);
        // Cleared at the start of each case so no case sees another's folders or moved copies.
        fs::remove_all(m_home.path() / "Documents");
        fs::remove_all(m_home.path() / "Library");
        // Makes only the parents, so the planted file stands exactly where a folder is wanted.
        fs::create_directories((m_home.path() / file).parent_path());
        writeRaw(m_home.path() / file, "what stood there");
        log.clear();
        ASSERT_TRUE(Files::createDirectories(m_home.path() / folder));
        EXPECT_TRUE(fs::is_directory(m_home.path() / folder));
        std::vector<fs::path> aside;
        // The moved copy is looked for beside where the file stood, named after it with
        // ".corrupt-" and a suffix; for the third case that is in Library, named after "Caches".
        for (const auto& entry : fs::directory_iterator((m_home.path() / file).parent_path())) {
            if (entry.path().filename().string().starts_with(
                    fs::path(file).filename().string() + ".corrupt-"))
                aside.push_back(entry.path());
        }
        ASSERT_EQ(aside.size(), 1u) << "kept for a look";
        EXPECT_EQ(Files::readText(aside[0]), "what stood there");
        // Exactly one log line per moved file, giving the full old path but only the new file
        // name.
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0],
            "[Files] " + (m_home.path() / file).string() + " is not a folder: moved it to "
                + aside[0].filename().string());
    }
    // The last case removed Documents, so this call has to make it again.
    EXPECT_EQ(Files::documentsDirectory(), documents()) << "the app's own folders are made the same way";

    // Nothing outside the home folder is moved: a home that is a file stays one.
    writeRaw(m_home.path() / "file", "x");
    Files::setHomeDirectory(m_home.path() / "file");
    // The home itself is never moved aside: creation below a file home fails and the file keeps
    // its content.
    EXPECT_FALSE(Files::createDirectories(m_home.path() / "file" / "Documents"));
    EXPECT_EQ(Files::readText(m_home.path() / "file"), "x");
    // The capture lambda holds a reference to the local log vector, so it is cleared before that
    // vector goes out of scope.
    platform::foundation::Log::setCapture({});
}

// A copy moved aside earlier stands at the name, though a look-up would not show it (a link to nothing): it
// is kept, and the file goes to the next name.
TEST_F(FilesTest, MovingAsideReplacesNothingAtTheName)
{
    Files::createDirectories(documents());
    fs::path file = documents() / "user";
    // Formats the current time the way a moved-aside name is stamped, UTC to the second, so the
    // planted link takes the first name moveAside tries.
    std::string stamp = platform::foundation::DateFormatter("yyyyMMdd'T'HHmmss'Z'", "en_US_POSIX", "UTC")
                            .format(platform::foundation::now());
    fs::path first = documents() / ("user.corrupt-" + stamp);
    // A link to a missing target: fs::exists follows links and reports false for it, so moveAside
    // has to see that the name is taken without relying on such a look-up.
    fs::create_symlink(documents() / "gone", first);
    writeRaw(file, "damaged");
    auto aside = Files::moveAside(file);
    ASSERT_TRUE(aside.has_value());
    // Where the first name is taken, the copy gets the same stamp with "-2" after it.
    EXPECT_EQ(aside->filename(), "user.corrupt-" + stamp + "-2");
    EXPECT_EQ(Files::readText(*aside), "damaged");
    EXPECT_TRUE(fs::is_symlink(first)) << "what stood at the name is kept";
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(FilesTest, TheNamesOfFilesMovedAsideAreKnownFromOthers)
{
    Files::createDirectories(documents());
    // Two moves in a row may share a stamp, so isAsideName must accept a name with or without the
    // numbered suffix.
    for (int copy = 0; copy < 2; ++copy) {
        writeRaw(documents() / "1.json", "damaged");
        auto aside = Files::moveAside(documents() / "1.json");
        ASSERT_TRUE(aside.has_value());
        EXPECT_TRUE(Files::isAsideName(aside->filename().string())) << *aside;
    }
    // Each rejected name breaks one rule: no stamp, a cut-short stamp, no trailing Z, a dash with
    // no number, a counter with a letter in it, anything after the stamp, or a letter among the
    // date digits.
    for (const char* name : { "1.json", "1.json.corrupt-", "1.json.corrupt-20150114T120000", "x.corrupt-2015",
             "1.json.corrupt-20150114T120000Z-", "1.json.corrupt-20150114T120000Z-2x",
             "1.json.corrupt-20150114T120000Z.json", "1.json.corrupt-2015011xT120000Z" })
        EXPECT_FALSE(Files::isAsideName(name)) << name;
}

TEST_F(FilesTest, WrittenFilesFollowTheUmask)
{
    Files::createDirectories(documents());
    // New files get mode 0666 less the umask: 077 gives 0600, 022 gives 0644 and 027 gives 0640.
    for (auto [mask, mode] : { std::pair { mode_t(077), fs::perms(0600) },
             std::pair { mode_t(022), fs::perms(0644) }, std::pair { mode_t(027), fs::perms(0640) } }) {
        // umask is process-wide, so it is set only around the one write and put back straight
        // after.
        mode_t previous = umask(mask);
        ASSERT_TRUE(Files::writeText(documents() / "user", "someone@example.com"));
        umask(previous);
        EXPECT_EQ(fs::status(documents() / "user").permissions(), mode) << std::oct << mask;
    }
}

TEST_F(FilesTest, TextRoundTripsAndAWriteReplacesTheWholeFile)
{
    fs::path user = *Files::documentsDirectory() / "user";
    EXPECT_EQ(Files::readText(user), std::nullopt);
    // The longer text is written first, so reading back exactly the shorter one shows the second
    // write replaced the file rather than writing over its start.
    ASSERT_TRUE(Files::writeText(user, "a-much-longer-address@example.com"));
    ASSERT_TRUE(Files::writeText(user, "jo@example.com \u00e9\U0001F600"));
    EXPECT_EQ(Files::readText(user), "jo@example.com \u00e9\U0001F600");
    // An empty write reads back as an empty string, which is not the nullopt a missing file gives.
    ASSERT_TRUE(Files::writeText(user, ""));
    EXPECT_EQ(Files::readText(user), "");
    // Nothing is left beside the file by the atomic writes.
    EXPECT_EQ(entriesIn(documents()), 1u);
}

TEST_F(FilesTest, TextThatIsNotUtf8ReadsAsNothingButItsBytesRemain)
{
    fs::path file = *Files::documentsDirectory() / "latin1";
    // A lone high byte with nothing after it is not valid UTF-8, so readText refuses the file
    // while readBytes still returns it untouched.
    writeRaw(file, "caf\xe9");
    EXPECT_EQ(Files::readText(file), std::nullopt);
    EXPECT_EQ(Files::readBytes(file), (Bytes { 'c', 'a', 'f', 0xe9 }));
}

TEST_F(FilesTest, BytesRoundTripIncludingZeros)
{
    fs::path logo = *Files::documentsDirectory() / "logo.png";
    // Holds a zero byte, a carriage return, a line feed and 0xff, so any text-mode or
    // NUL-terminated handling would change it.
    Bytes bytes { 0x89, 'P', 'N', 'G', 0x00, 0x0d, 0x0a, 0xff };
    ASSERT_TRUE(Files::writeBytes(logo, bytes));
    EXPECT_EQ(Files::readBytes(logo), bytes);
    ASSERT_TRUE(Files::writeBytes(logo, {}));
    EXPECT_EQ(Files::readBytes(logo), Bytes {});
    EXPECT_EQ(Files::readBytes(documents() / "missing"), std::nullopt);
}

// A file is read to its end, not to the size it told when opened: a kernel file tells none.
TEST_F(FilesTest, AFileThatTellsNoSizeIsReadWhole)
{
    // Files under /proc report a size of zero, so a read that stopped at the reported size would
    // return nothing.
    auto status = Files::readText("/proc/self/status");
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->starts_with("Name:")) << *status;
    EXPECT_NE(status->find("\nPid:"), std::string::npos);
}

TEST_F(FilesTest, FailedWritesReportFailureAndLeaveNothingBehind)
{
    // Three ways to fail: a missing parent folder, Documents itself as the target, and a folder
    // inside Documents as the target.
    EXPECT_FALSE(Files::writeText(m_home.path() / "no-such-folder" / "user", "x"));
    EXPECT_FALSE(Files::writeText(*Files::documentsDirectory(), "x"));
    fs::create_directories(documents() / "folder");
    EXPECT_FALSE(Files::writeText(documents() / "folder", "x"));
    EXPECT_TRUE(fs::is_directory(documents() / "folder"));
    // Only "folder" is left in Documents, so none of the failed writes left a temporary file
    // behind.
    EXPECT_EQ(entriesIn(documents()), 1u);
    EXPECT_EQ(Files::readText(documents() / "folder"), std::nullopt);
}

TEST_F(FilesTest, TemporaryFilesOfKilledWritersGoWhenTheFolderIsFirstOpened)
{
    // Left as a writer killed mid-write leaves them, before the app opens its folders.
    fs::path preferences = m_home.path() / "Library" / "Preferences";
    fs::create_directories(documents());
    fs::create_directories(preferences);
    // A leftover is a dot, the file's name, ".tmp-" and six letters or digits; the kept ones each
    // break that rule once (no dot, five characters, a suffix after) or, for the live one, are
    // locked.
    const std::vector<std::pair<fs::path, bool>> files {
        { documents() / ".user.tmp-aB3dE9", false },
        { documents() / ".user.data.tmp-000000", false },
        { preferences / ".defaults.json.tmp-Zz9Yy8", false },
        { documents() / ".live.tmp-LiVe01", true },
        { documents() / "user", true },
        { documents() / "notes.tmp-aB3dE9", true },
        { documents() / ".user.tmp-short", true },
        { documents() / ".user.tmp-aB3dE9.bak", true },
    };
    for (const auto& [path, kept] : files)
        writeRaw(path, "partly written");
    // A separate open file description, so its flock conflicts with any lock Files takes on the
    // same file even inside this process.
    int live = ::open((documents() / ".live.tmp-LiVe01").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(live, LOCK_EX), 0) << "a writer of another process still at work";

    // Asking for the folders is what clears them; both Documents and Preferences are cleaned on
    // first opening.
    EXPECT_EQ(Files::documentsDirectory(), documents());
    EXPECT_EQ(Files::preferencesDirectory(), preferences);

    for (const auto& [path, kept] : files)
        EXPECT_EQ(fs::exists(path), kept) << path;
    ::close(live);
    // With the lock gone, writing the same name still works.
    EXPECT_TRUE(Files::writeText(documents() / "user", "amy@example.com"));
    EXPECT_EQ(Files::readText(documents() / "user"), "amy@example.com");
}

TEST_F(FilesTest, CopyRemoveAndExists)
{
    fs::path from = *Files::documentsDirectory() / "a";
    fs::path to = documents() / "b";
    ASSERT_TRUE(Files::writeText(from, "first"));
    // The target starts longer than the source, so reading back "first" shows the copy replaced it
    // whole.
    ASSERT_TRUE(Files::writeText(to, "something longer that must go"));
    EXPECT_TRUE(Files::copy(from, to));
    EXPECT_EQ(Files::readText(to), "first");
    // A failed copy leaves the target as it was.
    EXPECT_FALSE(Files::copy(documents() / "missing", to));
    EXPECT_EQ(Files::readText(to), "first");

    EXPECT_TRUE(Files::exists(to));
    EXPECT_TRUE(Files::remove(to));
    EXPECT_FALSE(Files::exists(to));
    // Removing a file that is already gone reports false.
    EXPECT_FALSE(Files::remove(to));
    EXPECT_TRUE(Files::isDirectory(documents()));
    EXPECT_FALSE(Files::isDirectory(from));
}

TEST_F(FilesTest, ResourcesAreFoundInTheBundleAndItsSubfolders)
{
    fs::create_directories(m_bundle.path() / "ZorvikResources" / "fonts");
    writeRaw(m_bundle.path() / "ZorvikResources" / "template.html", "<html>");
    writeRaw(m_bundle.path() / "ZorvikResources" / "fonts" / "a.ttf", "font");
    writeRaw(m_bundle.path() / "Info.json", "{}");

    // A resource is found only directly in the bundle or in the named subfolder; there is no
    // search into deeper folders.
    EXPECT_EQ(Files::resourcePath("template.html", "ZorvikResources"),
        m_bundle.path() / "ZorvikResources" / "template.html");
    EXPECT_EQ(Files::resourcePath("a.ttf", "ZorvikResources/fonts"),
        m_bundle.path() / "ZorvikResources" / "fonts" / "a.ttf");
    EXPECT_EQ(Files::resourcePath("Info.json"), m_bundle.path() / "Info.json");
    EXPECT_EQ(Files::resourcePath("template.html"), std::nullopt);
    // A folder is not a resource, even at the right place.
    EXPECT_EQ(Files::resourcePath("fonts", "ZorvikResources"), std::nullopt);
    EXPECT_EQ(Files::resourcePath(""), std::nullopt);

    // The template files are copied from the bundle into Documents.
    auto source = Files::resourcePath("template.html", "ZorvikResources");
    ASSERT_TRUE(source.has_value());
    EXPECT_TRUE(Files::copy(*source, *Files::documentsDirectory() / "template.html"));
    EXPECT_EQ(Files::readText(documents() / "template.html"), "<html>");
}

// Not a fixture test, so it sets its own folders through environment variables and clears the
// settings so the getters fall back to them.
TEST(FilesDefaults, DefaultFoldersComeFromTheEnvironment)
{
    testing::TemporaryDirectory home;
    testing::TemporaryDirectory bundle;
    // The last argument 1 overwrites a value already set in the environment.
    setenv("ZORVIK_HOME", home.path().c_str(), 1);
    setenv("ZORVIK_BUNDLE_DIR", bundle.path().c_str(), 1);
    Files::setHomeDirectory({});
    Files::setBundleDirectory({});
    EXPECT_EQ(Files::homeDirectory(), home.path());
    EXPECT_EQ(Files::documentsDirectory(), home.path() / "Documents");
    EXPECT_EQ(Files::bundleDirectory(), bundle.path());

    unsetenv("ZORVIK_HOME");
    unsetenv("ZORVIK_BUNDLE_DIR");
    Files::setHomeDirectory({});
    Files::setBundleDirectory({});
    // With the variables gone, the home falls back to some other folder and the bundle to a folder
    // named "resources".
    EXPECT_NE(Files::homeDirectory(), home.path());
    EXPECT_EQ(Files::bundleDirectory().filename(), "resources");
}
