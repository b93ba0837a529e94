#include "platform/foundation/DictionaryKey.h"

#include <array>
#include <functional>
#include <mutex>
#include <ostream>
#include <unordered_set>

namespace platform::foundation {

namespace {

// The table holds at most this many keys of at most this length: enough for every key the app's records,
// settings and events use, while keys made up from data (an event's attributes, say) cannot grow it without
// end.
constexpr std::size_t kTableRoom { 8192 };
constexpr std::size_t kLongestShared { 64 };

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view> {}(text); }
};

// The shared texts. Never destroyed, as keys may be read while the process exits; a text once in the table
// stays there, at the same address.
class KeyTable {
public:
    static KeyTable& shared()
    {
        static auto* table = new KeyTable;
        return *table;
    }

    /// The shared text of `text`, added when there is room; null when there is none.
    const std::string* intern(std::string_view text)
    {
        std::lock_guard lock(m_mutex);
        if (auto it = m_texts.find(text); it != m_texts.end())
            return &*it;
        if (m_texts.size() >= kTableRoom)
            return nullptr;
        return &*m_texts.emplace(text).first;
    }

    /// The shared text of `text` if some key has added it, else null.
    const std::string* find(std::string_view text)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_texts.find(text);
        return it == m_texts.end() ? nullptr : &*it;
    }

private:
    std::mutex m_mutex;
    std::unordered_set<std::string, TextHash, std::equal_to<>> m_texts;
};

// Each thread remembers the shared texts it met last, so that reading an answer's thousands of keys seldom
// takes the table's lock. A slot is a hint only: its text is compared before it is used.
class RecentKeys {
public:
    const std::string* intern(std::string_view text)
    {
        const std::string*& slot = m_slots[TextHash {}(text) % m_slots.size()];
        if (slot && *slot == text)
            return slot;
        const std::string* shared = KeyTable::shared().intern(text);
        if (shared)
            slot = shared;
        return shared;
    }

private:
    std::array<const std::string*, 256> m_slots {};
};

thread_local RecentKeys t_recentKeys;

}

const std::string* DictionaryKey::shared(std::string_view text)
{
    return KeyTable::shared().find(text);
}

std::uintptr_t DictionaryKey::emptyBits()
{
    // Apart from the table, so that it is shared even when the table is full.
    static const auto* empty = new std::string;
    return reinterpret_cast<std::uintptr_t>(empty);
}

std::uintptr_t DictionaryKey::bitsFor(std::string_view text)
{
    const std::string* shared = text.size() <= kLongestShared ? t_recentKeys.intern(text) : nullptr;
    if (shared)
        return reinterpret_cast<std::uintptr_t>(shared);
    return reinterpret_cast<std::uintptr_t>(new std::string(text)) | kOwned;
}

DictionaryKey::DictionaryKey(std::string_view text)
    : m_bits(bitsFor(text))
{
}

DictionaryKey::DictionaryKey(const DictionaryKey& other)
    : m_bits(other.m_bits & kOwned ? bitsFor(other.str()) : other.m_bits)
{
}

DictionaryKey& DictionaryKey::operator=(const DictionaryKey& other)
{
    if (this != &other) {
        std::uintptr_t bits = other.m_bits & kOwned ? bitsFor(other.str()) : other.m_bits;
        release();
        m_bits = bits;
    }
    return *this;
}

DictionaryKey& DictionaryKey::operator=(DictionaryKey&& other) noexcept
{
    if (this != &other) {
        release();
        m_bits = other.m_bits;
        other.m_bits = emptyBits();
    }
    return *this;
}

std::ostream& operator<<(std::ostream& stream, const DictionaryKey& key)
{
    return stream << key.str();
}

}
