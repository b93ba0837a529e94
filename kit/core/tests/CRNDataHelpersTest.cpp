/*
 * Checks the hashing, hex and UUID helpers. Hashes are compared with the sha1sum helper and a
 * fixed digest, hex output is checked byte by byte in buffers pre-filled with 'x', and generated
 * UUIDs are matched against the version-4 text form.
 */
#include "kit/core/CRNDataHelpers.h"

#include "kit/core/tests/Sha1Sum.h"
#include "platform/foundation/Regex.h"

#include "testing/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

using namespace kit;

namespace {

using kit::test::sha1sum;

}

TEST(CRNDataHelpersTest, HashesAgreeWithSha1sum)
{
    // Bytes follow index × 31 mod 251, so the input spans many SHA-1 blocks and is not uniform.
    std::string mebibyte(1 << 20, '\0');
    for (std::size_t index = 0; index < mebibyte.size(); ++index)
        mebibyte[index] = static_cast<char>(index * 31 % 251);
    for (const std::string& content : { std::string(), std::string("abc"), mebibyte }) {
        std::string expected = sha1sum(content);
        ASSERT_EQ(expected.size(), 40u);
        EXPECT_EQ(CRNHashBytes(content.data(), content.size()), expected);
        EXPECT_EQ(CRNHashNSData(platform::foundation::Bytes(content.begin(), content.end())), expected);
    }
    EXPECT_EQ(CRNHashBytes("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // A null pointer hashes as empty input, whatever length is given.
    EXPECT_EQ(CRNHashBytes(nullptr, 5), CRNHashBytes(""));
}

TEST(CRNDataHelpersTest, SafeHexWritesLowerCaseDigitsAndATerminator)
{
    const std::uint8_t bytes[] = { 0x00, 0xAB };
    // Two bytes need 2 × 2 + 1 = 5 characters: four digits and the terminator.
    char out[5];
    std::memset(out, 'x', sizeof out);
    CRNSafeHexToString(bytes, 2, out);
    EXPECT_STREQ(out, "00ab");

    std::memset(out, 'x', sizeof out);
    CRNSafeHexToString(bytes, 0, out);
    EXPECT_EQ(out[0], '\0');
    EXPECT_EQ(out[1], 'x') << "only 2 × 0 + 1 bytes may be written";

    std::memset(out, 'x', sizeof out);
    // With null input, all five characters come back as zero.
    CRNSafeHexToString(nullptr, 2, out);
    EXPECT_EQ(std::string(out, 5), std::string(5, '\0'));

    // A null output buffer must be tolerated; these two calls only have to return.
    CRNSafeHexToString(bytes, 2, nullptr);
    CRNHexFromByte(0xF0, nullptr);
    char pair[3] = {};
    CRNHexFromByte(0xF0, pair);
    EXPECT_STREQ(pair, "f0");
}

TEST(CRNDataHelpersTest, DataAndUuidsAsText)
{
    EXPECT_EQ(CRNNSDataPrettyDescription({ 0xDE, 0xAD, 0x01 }), "dead01");
    EXPECT_EQ(CRNNSDataPrettyDescription({}), "");
    const std::uint8_t uuid[16] = { 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0, 1, 2, 3, 4, 5, 6, 7 };
    EXPECT_EQ(CRNUUIDToNSString(uuid), "123456789abcdef00001020304050607");

    // Upper-case hex, 4 as the version digit and 8, 9, A or B as the variant digit; the 100 draws
    // must also all differ.
    platform::foundation::Regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::set<std::string> seen;
    for (int index = 0; index < 100; ++index) {
        std::string text = CRNGenerateUUID();
        EXPECT_TRUE(form.matchesEntirely(text)) << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 100u);
}
