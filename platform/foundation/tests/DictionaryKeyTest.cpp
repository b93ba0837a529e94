#include "platform/foundation/DictionaryKey.h"
#include "platform/foundation/Dictionary.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using platform::foundation::Dictionary;
using platform::foundation::DictionaryKey;

// Keys of every kind read as their text and compare by it, whether their text is shared or their own: a
// key too long to share, the empty key, and keys copied, moved and assigned over each other.
TEST(DictionaryKey, ReadsAndComparesAsItsTextWhereverTheTextLies)
{
    const std::string longText(200, 'k');
    struct Case {
        const char* name;
        std::string text;
    };
    const std::vector<Case> cases {
        { "short", "sent" },
        { "empty", "" },
        { "long", longText },
        { "with a zero byte", std::string("a\0b", 3) },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        DictionaryKey key(testCase.text);
        EXPECT_EQ(key.str(), testCase.text);
        EXPECT_EQ(key, testCase.text);
        EXPECT_EQ(key, DictionaryKey(testCase.text));
        EXPECT_NE(key, DictionaryKey(testCase.text + "x"));

        DictionaryKey copy = key;
        DictionaryKey moved = std::move(copy);
        EXPECT_EQ(moved, testCase.text);
        EXPECT_EQ(copy, "");
        copy = moved;
        EXPECT_EQ(copy, testCase.text);
        DictionaryKey other("other");
        other = std::move(moved);
        EXPECT_EQ(other, testCase.text);
        const DictionaryKey& same = other;
        other = same;
        EXPECT_EQ(other, testCase.text);
    }
    EXPECT_LT(DictionaryKey("a"), DictionaryKey("b"));
    EXPECT_LT(DictionaryKey("b"), DictionaryKey(longText));
}

// The records of a list share their keys' texts: one text per key, whichever record or thread made it.
TEST(DictionaryKey, RecordsMadeOnManyThreadsShareOneTextPerKey)
{
    std::vector<std::thread> threads;
    std::vector<const std::string*> texts(8);
    for (std::size_t index = 0; index < texts.size(); ++index)
        threads.emplace_back([&texts, index] {
            auto record = Dictionary::make({ { "reference_components", 1 } });
            texts[index] = &record->entries().front().first.str();
        });
    for (auto& thread : threads)
        thread.join();
    const std::string* shared = DictionaryKey::shared("reference_components");
    ASSERT_NE(shared, nullptr);
    for (const std::string* text : texts)
        EXPECT_EQ(text, shared);
    EXPECT_TRUE(DictionaryKey("reference_components").isShared(shared));
    EXPECT_EQ(DictionaryKey::shared("a key no record has had"), nullptr);
}

// Keys made up from data (an event's attributes, say) cannot grow the shared table without end: past its
// room, new keys hold their own text and still work as keys.
TEST(DictionaryKey, KeysPastTheTablesRoomHoldTheirOwnText)
{
    constexpr int kKeys { 10000 };
    Dictionary::Entries entries;
    for (int index = 0; index < kKeys; ++index)
        entries.emplace_back("attribute " + std::to_string(index), index);
    auto record = Dictionary::make(std::move(entries));
    EXPECT_EQ(DictionaryKey::shared("attribute " + std::to_string(kKeys - 1)), nullptr);
    ASSERT_EQ(record->size(), static_cast<std::size_t>(kKeys));
    for (int index = 0; index < kKeys; index += 997)
        EXPECT_EQ(record->get("attribute " + std::to_string(index)), index);
    auto copy = record->deepCopy();
    EXPECT_TRUE(copy->equals(*record));
}

}
