#pragma once

#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Value.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::foundation {

/// Reads one JSON text (RFC 8259, strictly; a UTF-8 byte order mark before it is skipped) straight into
/// Values, without an intermediate tree. The members of the containers still open wait on two stacks, and a
/// container is made when it closes, with exactly the room it needs, so that a record's header and its
/// entries are allocated side by side. Nesting is followed on those stacks, never on the call stack.
///
/// Integers that fit int64 stay integers; other numbers, and integers beyond int64, become the nearest real.
/// A number too large for a real is an error, one too small reads as zero.
///
/// A reader may read one text after another: its stacks keep some room, and its table the keys met.
class JsonReader {
public:
    /// The deepest nesting read.
    static constexpr std::size_t kMaximumDepth { 512 };

    /// The value of `text`; null with error() set when the text is not one JSON value.
    Value read(std::string_view text);
    /// What was wrong with the text last read ("malformed JSON at byte …"), else empty.
    const std::string& error() const { return m_error; }

private:
    // What the reader expects next.
    enum class Expect { Value, Key, Separator };
    // One open container: whether it is an object, and where its members start on their stack.
    struct Open {
        bool object;
        std::size_t start;
    };

    bool readNext(Expect& expect);
    bool openContainer(bool object, Expect& expect);
    bool closeContainer();
    bool readKey();
    DictionaryKey key(std::string_view text);
    bool readScalar();
    bool readString(std::string_view& text);
    bool readEscape(const char*& position);
    bool readHexQuad(const char* position, unsigned& unit);
    bool readNumber();
    bool readLiteral(std::string_view literal, Value value);
    void place(Value value);

    int skipSpace();
    bool fail(const char* position, std::string_view what);
    bool unexpected(const char* position, std::string_view expected);

    const char* m_begin { nullptr };
    const char* m_position { nullptr };
    const char* m_end { nullptr };
    Value m_root;
    std::vector<Open> m_open;
    Dictionary::Entries m_entries;
    std::vector<Value> m_values;
    // The keys met last, by a hash of their text: the records of a list repeat a few dozen keys, and this
    // finds their shared texts without hashing them whole.
    std::array<std::optional<DictionaryKey>, 256> m_keys;
    // The text of a string read with escapes, decoded.
    std::string m_decoded;
    std::string m_error;
};

}
