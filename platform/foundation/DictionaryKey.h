#pragma once

#include <compare>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace platform::foundation {

/// The key of one dictionary entry, in eight bytes. The records of a list repeat a few dozen keys thousands
/// of times: a key's text lies once in a table the whole process shares, and every entry under that key
/// points at it, so a record takes a third less memory and its keys' texts stay in the cache. The table is
/// bounded: keys past its room, or too long to be worth sharing, are held by their entry alone. Either way a
/// key reads as the text it was made from.
class DictionaryKey {
public:
    /// The key `text`.
    DictionaryKey(std::string_view text);
    DictionaryKey(const std::string& text)
        : DictionaryKey(std::string_view(text))
    {
    }
    DictionaryKey(const char* text)
        : DictionaryKey(std::string_view(text))
    {
    }
    DictionaryKey(const DictionaryKey& other);
    DictionaryKey(DictionaryKey&& other) noexcept
        : m_bits(other.m_bits)
    {
        other.m_bits = emptyBits();
    }
    DictionaryKey& operator=(const DictionaryKey& other);
    DictionaryKey& operator=(DictionaryKey&& other) noexcept;
    ~DictionaryKey() { release(); }

    /// The key's text.
    const std::string& str() const { return *reinterpret_cast<const std::string*>(m_bits & ~kOwned); }
    operator const std::string&() const { return str(); }
    operator std::string_view() const { return str(); }

    /// The shared text of `text` when some key has put it in the table, else null: a reader that compares
    /// many keys with one text compares addresses first.
    static const std::string* shared(std::string_view text);
    /// Whether this key points at `text` in the shared table (then it equals it).
    bool isShared(const std::string* text) const
    {
        return text && m_bits == reinterpret_cast<std::uintptr_t>(text);
    }

    friend bool operator==(const DictionaryKey& left, const DictionaryKey& right)
    {
        return left.m_bits == right.m_bits || left.str() == right.str();
    }
    friend bool operator==(const DictionaryKey& left, std::string_view right) { return left.str() == right; }
    friend bool operator==(const DictionaryKey& left, const std::string& right)
    {
        return left.str() == right;
    }
    friend bool operator==(const DictionaryKey& left, const char* right) { return left.str() == right; }
    friend std::strong_ordering operator<=>(const DictionaryKey& left, const DictionaryKey& right)
    {
        return left.m_bits == right.m_bits ? std::strong_ordering::equal
                                           : std::string_view(left.str()) <=> std::string_view(right.str());
    }
    friend std::strong_ordering operator<=>(const DictionaryKey& left, std::string_view right)
    {
        return std::string_view(left.str()) <=> right;
    }

    /// Writes the key's text (for test failures and logs).
    friend std::ostream& operator<<(std::ostream& stream, const DictionaryKey& key);

private:
    // The low bit marks a text this key owns (std::string is aligned, so the bit is free).
    static constexpr std::uintptr_t kOwned { 1 };

    static std::uintptr_t emptyBits();
    static std::uintptr_t bitsFor(std::string_view text);
    void release() noexcept
    {
        if (m_bits & kOwned)
            delete reinterpret_cast<std::string*>(m_bits & ~kOwned);
    }

    std::uintptr_t m_bits;
};

}
