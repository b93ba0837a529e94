/*
 * Parses JSON without recursion, using explicit stacks held in the reader. m_open has one entry
 * per open container, recording where its items begin in m_entries (objects) or m_values (arrays);
 * both stacks are shared by every open container, so a container's items are the tail from its
 * start. read() drives readNext with an Expect state (value, key or separator); each finished
 * value goes through place() to the root, the latest key's entry or the array tail, and
 * closeContainer gathers a tail into a new Array or Dictionary. Escaped strings are built in
 * m_decoded, keys go through a small cache kept across reads, and every failure returns false
 * after fail() records the message.
 */
#include "platform/foundation/JsonReader.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/AsciiDigit.h"
#include "platform/foundation/JsonNumber.h"
#include "platform/foundation/JsonUtf8.h"

#include <cstdint>
#include <iterator>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace platform::foundation {

namespace {

// Bytes a string can copy as they are: printable ASCII other than the quote and the backslash,
// with DEL counting as plain.
bool isPlain(char c)
{
    auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x80 && c != '"' && c != '\\';
}

// The first byte from `position` on that a string cannot simply copy: its closing quote, a backslash, a
// control character or the start of a multi-byte character. Names and dates are long runs of plain ASCII,
// looked at sixteen bytes at a time.
const char* plainRunEnd(const char* position, const char* end)
{
#ifdef __SSE2__
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    // Compared as signed bytes, control characters and the bytes of multi-byte characters are all below it.
    const __m128i space = _mm_set1_epi8(0x20);
    while (end - position >= 16) {
        __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(position));
        // One set bit per byte that is a quote, a backslash or below 0x20 as signed; the lowest
        // set bit of the mask is the first such byte.
        __m128i special
            = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, quote), _mm_cmpeq_epi8(chunk, backslash)),
                _mm_cmplt_epi8(chunk, space));
        if (int mask = _mm_movemask_epi8(special))
            return position + __builtin_ctz(static_cast<unsigned>(mask));
        position += 16;
    }
#endif
    // Handles the tail shorter than sixteen bytes, or the whole run without SSE2.
    while (position < end && isPlain(*position))
        ++position;
    return position;
}

void appendUtf8(std::string& text, char32_t code)
{
    auto byte = [](char32_t bits) { return static_cast<char>(bits); };
    if (code < 0x80) {
        text += byte(code);
    } else if (code < 0x800) {
        text += byte(0xC0 | code >> 6);
        text += byte(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += byte(0xE0 | code >> 12);
        text += byte(0x80 | (code >> 6 & 0x3F));
        text += byte(0x80 | (code & 0x3F));
    } else {
        text += byte(0xF0 | code >> 18);
        text += byte(0x80 | (code >> 12 & 0x3F));
        text += byte(0x80 | (code >> 6 & 0x3F));
        text += byte(0x80 | (code & 0x3F));
    }
}

}

// Each call starts from empty stacks and a cleared error; the key cache in m_keys is not cleared,
// so keys seen in earlier reads need not be built again.
Value JsonReader::read(std::string_view text)
{
    // Empty unless the last read was cut short by an exception.
    m_open.clear();
    m_entries.clear();
    m_values.clear();
    m_begin = text.data();
    m_position = m_begin;
    m_end = m_begin + text.size();
    m_error.clear();
    // The byte order mark is skipped but still counted in error positions, which are measured from
    // m_begin.
    if (text.starts_with("\xEF\xBB\xBF"))
        m_position += 3;
    Expect expect = Expect::Value;
    bool read = true;
    // A top-level scalar ends the loop after one step; an opened container keeps it going until
    // its matching close empties m_open.
    do
        read = readNext(expect);
    while (read && !m_open.empty());
    // Anything but whitespace after the value is an error.
    if (read && skipSpace() >= 0)
        read = unexpected(m_position, "the end of the text");
    // Emptied on failure too, so a failed read leaves no partial containers behind.
    m_open.clear();
    m_entries.clear();
    m_values.clear();
    // The room a long list needed is not kept for the small texts that mostly follow it.
    constexpr std::size_t kRoomKept { 4096 };
    if (m_entries.capacity() > kRoomKept)
        Dictionary::Entries().swap(m_entries);
    if (m_values.capacity() > kRoomKept)
        std::vector<Value>().swap(m_values);
    if (m_decoded.capacity() > kRoomKept)
        std::string().swap(m_decoded);
    // On failure the root is dropped; m_root is then reset so the reader holds nothing of this
    // read afterwards.
    Value root = read ? std::move(m_root) : Value();
    m_root = Value();
    return root;
}

bool JsonReader::readNext(Expect& expect)
{
    switch (expect) {
    case Expect::Value: {
        int next = skipSpace();
        if (next == '{' || next == '[')
            return openContainer(next == '{', expect);
        // Set before the scalar is read, since after it a ',' or a close is due; when the scalar
        // is the whole text, read() stops before the Separator step, which needs an open
        // container.
        expect = Expect::Separator;
        return readScalar();
    }
    case Expect::Key:
        expect = Expect::Value;
        return readKey();
    case Expect::Separator:
        break;
    }
    bool object = m_open.back().object;
    int next = skipSpace();
    if (next == ',') {
        ++m_position;
        expect = object ? Expect::Key : Expect::Value;
        return true;
    }
    if (next == (object ? '}' : ']')) {
        ++m_position;
        // The closed container's value goes to its parent, and expect stays Separator for the
        // parent's next ',' or close.
        return closeContainer();
    }
    return unexpected(m_position, object ? "',' or '}'" : "',' or ']'");
}

bool JsonReader::openContainer(bool object, Expect& expect)
{
    // Checked before pushing, so at most kMaximumDepth containers are open; this message carries
    // no byte position.
    if (m_open.size() == kMaximumDepth) {
        m_error = "malformed JSON: nested deeper than " + std::to_string(kMaximumDepth) + " levels";
        return false;
    }
    ++m_position;
    // The start index records where this container's items will begin in the shared stack.
    m_open.push_back({ object, object ? m_entries.size() : m_values.size() });
    // An empty container closes at once, so "{}" never asks for a key.
    if (skipSpace() == (object ? '}' : ']')) {
        ++m_position;
        expect = Expect::Separator;
        return closeContainer();
    }
    expect = object ? Expect::Key : Expect::Value;
    return true;
}

bool JsonReader::closeContainer()
{
    // Popped before place(), so the new container goes to its parent, or to the root when it was
    // outermost.
    Open closed = m_open.back();
    m_open.pop_back();
    if (closed.object) {
        auto first = m_entries.begin() + static_cast<std::ptrdiff_t>(closed.start);
        // Moves the tail out and erases it; the outer containers' items, below start, stay in
        // place.
        Dictionary::Entries entries(std::make_move_iterator(first), std::make_move_iterator(m_entries.end()));
        m_entries.erase(first, m_entries.end());
        place(Value(Dictionary::make(std::move(entries))));
    } else {
        auto first = m_values.begin() + static_cast<std::ptrdiff_t>(closed.start);
        std::vector<Value> values(std::make_move_iterator(first), std::make_move_iterator(m_values.end()));
        m_values.erase(first, m_values.end());
        place(Value(Array::make(std::move(values))));
    }
    return true;
}

bool JsonReader::readKey()
{
    if (skipSpace() != '"')
        return unexpected(m_position, "a key in double quotes");
    // The view may point into m_decoded, which the next string overwrites, so it is turned into a
    // key before anything else is read.
    std::string_view key;
    if (!readString(key))
        return false;
    if (skipSpace() != ':')
        return unexpected(m_position, "':'");
    ++m_position;
    // The entry waits with a null value until place() fills in the member's value.
    m_entries.emplace_back(this->key(key), Value());
    return true;
}

DictionaryKey JsonReader::key(std::string_view text)
{
    // The hash uses only the length and the first, middle and last bytes, so distinct keys can
    // collide; the lookup below compares the full text.
    std::uint64_t hash = text.size();
    if (!text.empty()) {
        auto byte = [&](std::size_t index) { return static_cast<unsigned char>(text[index]); };
        hash = ((hash * 31 + byte(0)) * 31 + byte(text.size() / 2)) * 31 + byte(text.size() - 1);
    }
    // The top bits of the mixed hash pick a pair of slots; a key is looked for in both, and a new one takes
    // the first free slot of its pair, or the first when both are taken.
    static_assert(std::tuple_size_v<decltype(m_keys)> == 256);
    // Multiplying by the 64-bit golden-ratio constant spreads those bits; >> 56 keeps the top 8,
    // and clearing the low bit gives an even slot from 0 to 254, the first of its pair.
    std::size_t pair = ((hash * 0x9E3779B97F4A7C15) >> 56) & ~std::size_t { 1 };
    auto matches
        = [&](const std::optional<DictionaryKey>& slot) { return slot && std::string_view(*slot) == text; };
    if (matches(m_keys[pair]))
        return *m_keys[pair];
    if (matches(m_keys[pair + 1]))
        return *m_keys[pair + 1];
    // When both slots are taken the first is overwritten, so a collision only means that key is
    // built again the next time it is read.
    auto& slot = m_keys[pair] && !m_keys[pair + 1] ? m_keys[pair + 1] : m_keys[pair];
    return slot.emplace(text);
}

bool JsonReader::readScalar()
{
    if (m_position == m_end)
        return unexpected(m_position, "a value");
    switch (*m_position) {
    case '"': {
        std::string_view text;
        if (!readString(text))
            return false;
        // Copied, since the view points into the input or into m_decoded.
        place(Value(std::string(text)));
        return true;
    }
    case 't':
        return readLiteral("true", Value(true));
    case 'f':
        return readLiteral("false", Value(false));
    case 'n':
        return readLiteral("null", Value());
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
        return readNumber();
    default:
        return unexpected(m_position, "a value");
    }
}

bool JsonReader::readString(std::string_view& text)
{
    // Skips the opening quote; start marks the first byte not yet copied into m_decoded.
    const char* start = ++m_position;
    const char* position = start;
    bool escaped = false;
    for (;;) {
        position = plainRunEnd(position, m_end);
        if (position == m_end)
            return fail(position, "the string is not closed");
        auto byte = static_cast<unsigned char>(*position);
        if (byte == '"') {
            // An escaped string ends by appending its last segment to m_decoded; one without
            // escapes is a view into the input, with no copy.
            if (escaped) {
                m_decoded.append(start, position);
                text = m_decoded;
            } else {
                text = std::string_view(start, static_cast<std::size_t>(position - start));
            }
            m_position = position + 1;
            return true;
        }
        if (byte == '\\') {
            // m_decoded is cleared at the string's first escape only: it may still hold the
            // previous string, and later escapes append to it.
            if (!escaped)
                m_decoded.clear();
            escaped = true;
            m_decoded.append(start, position);
            if (!readEscape(position))
                return false;
            // readEscape moved position past the escape, where the next segment to copy begins.
            start = position;
        } else if (byte >= 0x80) {
            // A valid multi-byte character is stepped over whole and copied later with its run.
            std::size_t length = jsonUtf8SequenceLength(position, m_end);
            if (!length)
                return fail(position, "ill-formed UTF-8 in a string");
            position += length;
        } else {
            return fail(position,
                byte == 0 ? "NUL character in a string"
                          : "control character in a string (it must be escaped)");
        }
    }
}

bool JsonReader::readEscape(const char*& position)
{
    // The backslash is the last byte, so nothing follows it.
    if (m_end - position < 2)
        return fail(m_end, "the string is not closed");
    char kind = position[1];
    // Pairs of the letter after the backslash and the byte it stands for, covering the quote,
    // backslash, slash, b, f, n, r and t; the loop ends at the terminating NUL.
    const char* simple = "\"\"\\\\//b\bf\fn\nr\rt\t";
    for (const char* pair = simple; *pair; pair += 2) {
        if (kind == pair[0]) {
            m_decoded += pair[1];
            position += 2;
            return true;
        }
    }
    if (kind != 'u')
        return fail(position + 1, "invalid escape in a string");
    unsigned unit = 0;
    if (!readHexQuad(position + 2, unit))
        return false;
    // Kept so that a lone low surrogate's error points at its backslash.
    const char* escape = position;
    position += 6;
    char32_t code = unit;
    if (unit >= 0xDC00 && unit <= 0xDFFF)
        return fail(escape, "a low surrogate without a high one before it");
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        unsigned low = 0;
        // This failure points at the byte right after the high surrogate's escape.
        if (m_end - position < 2 || position[0] != '\\' || position[1] != 'u')
            return fail(position, "a high surrogate without a low one after it");
        if (!readHexQuad(position + 2, low))
            return false;
        if (low < 0xDC00 || low > 0xDFFF)
            return fail(position, "a high surrogate without a low one after it");
        code = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        position += 6;
    }
    appendUtf8(m_decoded, code);
    return true;
}

bool JsonReader::readHexQuad(const char* position, unsigned& unit)
{
    unit = 0;
    for (int digit = 0; digit < 4; ++digit, ++position) {
        if (position == m_end)
            return fail(position, "the string is not closed");
        int value = asciiHexValue(*position);
        if (value < 0)
            return fail(position, "\\u must be followed by four hexadecimal digits");
        unit = unit << 4 | static_cast<unsigned>(value);
    }
    return true;
}

bool JsonReader::readNumber()
{
    JsonNumber number = readJsonNumber(m_position, m_end);
    // number.end is where the number goes wrong, or its start when it is too large for a real.
    if (!number.error.empty())
        return fail(number.end, number.error);
    m_position = number.end;
    place(std::move(number.value));
    return true;
}

bool JsonReader::readLiteral(std::string_view literal, Value value)
{
    // Only a prefix is matched: for "truex" true is read and the next step fails on the 'x'.
    if (std::string_view(m_position, static_cast<std::size_t>(m_end - m_position)).starts_with(literal)) {
        m_position += literal.size();
        place(std::move(value));
        return true;
    }
    return unexpected(m_position, "a value");
}

void JsonReader::place(Value value)
{
    // A value read with no container open is the whole text's value.
    if (m_open.empty())
        m_root = std::move(value);
    else if (m_open.back().object)
        m_entries.back().second = std::move(value);
    else
        m_values.push_back(std::move(value));
}

// Returns the next non-space byte as 0 to 255 without consuming it, or -1 at the end; only JSON's
// four whitespace bytes are skipped.
int JsonReader::skipSpace()
{
    for (; m_position < m_end; ++m_position) {
        char c = *m_position;
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t')
            return static_cast<unsigned char>(c);
    }
    return -1;
}

bool JsonReader::fail(const char* position, std::string_view what)
{
    // Positions count from 1 at the start of the text, byte order mark included, and the message
    // replaces any earlier one.
    m_error = "malformed JSON at byte " + std::to_string(position - m_begin + 1) + ": ";
    m_error += what;
    // Returns false so that callers can return fail(...) directly.
    return false;
}

bool JsonReader::unexpected(const char* position, std::string_view expected)
{
    std::string found;
    // Names what was found: printable ASCII in quotes, otherwise the end, a NUL or a hex byte, so
    // a space shows as byte 0x20.
    if (position == m_end) {
        found = "the end of the text";
    } else if (*position == '\0') {
        found = "a NUL character";
    } else if (static_cast<unsigned char>(*position) > 0x20 && static_cast<unsigned char>(*position) < 0x7F) {
        found = std::string("'") + *position + "'";
    } else {
        static constexpr char hex[] = "0123456789ABCDEF";
        auto byte = static_cast<unsigned char>(*position);
        found = std::string("byte 0x") + hex[byte >> 4] + hex[byte & 0xF];
    }
    return fail(position, "unexpected " + found + "; expected " + std::string(expected));
}

}
