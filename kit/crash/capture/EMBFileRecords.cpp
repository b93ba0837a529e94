/*
 * Writes JSON records, one per line, through EMBFileWriteBytes. A section opens with "{" and its
 * name as a key and ends with "}" and a newline; hashes, arrays, keys and entries go in between.
 * Three fields of the EMBFile carry state from call to call: needComma says a sibling was written
 * and the next one needs a separator, collectionDepth counts open collections, and lineBroken, set
 * after a failed write, makes the next section start on a new line. Callers must pair each start
 * with its end.
 */
#include "kit/crash/capture/EMBFile.h"

#include "kit/crash/capture/EMBFileInternal.h"

// The JSON side of the record writer: records, collections and their entries, each value assembled in a
// small stack buffer and handed to EMBFileWriteBytes. Nothing here allocates but EMBFileHexEncodeString.
namespace kit {
namespace {

// Indexed by a 4-bit value to give its lowercase hex digit.
constexpr char kHexDigits[] { "0123456789abcdef" };

// Assembles a piece of output in a small stack buffer and hands it on in chunks.
class Piece {
public:
    explicit Piece(EMBFile* file)
        : m_file(file)
    {
    }

    void put(char c)
    {
        // Sends the full 64 bytes on before taking the next one, so a value of any length passes
        // through this fixed buffer.
        if (m_length == sizeof m_bytes)
            flush();
        m_bytes[m_length++] = c;
    }
    void put(const char* text)
    {
        while (*text != '\0')
            put(*text++);
    }
    bool finish()
    {
        flush();
        return m_ok;
    }

private:
    void flush()
    {
        // After one failed write m_ok stays false and later chunks are dropped unwritten, so
        // finish() reports the failure once.
        if (m_length > 0 && m_ok)
            m_ok = EMBFileWriteBytes(m_file, m_bytes, m_length);
        m_length = 0;
    }

    EMBFile* m_file;
    char m_bytes[64];
    std::size_t m_length { 0 };
    bool m_ok { true };
};

// Length of the well-formed UTF-8 sequence at `at` (1 to 4), or 0 when it is not one.
std::size_t utf8SequenceLength(const unsigned char* at)
{
    // A continuation byte has the bit pattern 10xxxxxx.
    auto continuation = [](unsigned char c) { return (c & 0xc0) == 0x80; };
    unsigned char lead = at[0];
    // Lead bytes 0xc0 and 0xc1 would only start overlong encodings, so the two-byte range starts
    // at 0xc2.
    if (lead >= 0xc2 && lead <= 0xdf)
        return continuation(at[1]) ? 2 : 0;
    if (lead >= 0xe0 && lead <= 0xef) {
        // After 0xe0 the second byte must be at least 0xa0 to reject overlong forms; after 0xed it
        // must be at most 0x9f to reject surrogates.
        unsigned char low = lead == 0xe0 ? 0xa0 : 0x80;
        unsigned char high = lead == 0xed ? 0x9f : 0xbf;
        // A terminating NUL fails the range and continuation checks, and && stops before reading
        // past it.
        return at[1] >= low && at[1] <= high && continuation(at[2]) ? 3 : 0;
    }
    if (lead >= 0xf0 && lead <= 0xf4) {
        // After 0xf0 the second byte must be at least 0x90 to reject overlong forms; after 0xf4 at
        // most 0x8f, which keeps code points at or below U+10FFFF.
        unsigned char low = lead == 0xf0 ? 0x90 : 0x80;
        unsigned char high = lead == 0xf4 ? 0x8f : 0xbf;
        return at[1] >= low && at[1] <= high && continuation(at[2]) && continuation(at[3]) ? 4 : 0;
    }
    return 0;
}

// A JSON string: quote, backslash and control characters escaped, bytes that are not UTF-8 as U+FFFD.
void putQuoted(Piece& piece, const char* text)
{
    piece.put('"');
    for (auto* at = reinterpret_cast<const unsigned char*>(text); *at != '\0';) {
        unsigned char c = *at;
        if (c == '"' || c == '\\') {
            piece.put('\\');
            piece.put(char(c));
        } else if (c == '\n') {
            piece.put("\\n");
        } else if (c == '\r') {
            piece.put("\\r");
        } else if (c == '\t') {
            piece.put("\\t");
        } else if (c < 0x20) {
            piece.put("\\u00");
            piece.put(kHexDigits[c >> 4]);
            piece.put(kHexDigits[c & 0xf]);
        } else if (c < 0x80) {
            piece.put(char(c));
        } else if (std::size_t length = utf8SequenceLength(at); length > 0) {
            for (std::size_t i = 0; i < length; ++i)
                piece.put(char(at[i]));
            at += length;
            continue;
        } else {
            // One replacement for each byte that does not start a valid sequence; the loop then
            // moves on by a single byte.
            piece.put("\\ufffd");
        }
        ++at;
    }
    piece.put('"');
}

// Writes each byte as two lowercase hex digits inside quotes: "A" becomes "41".
void putHex(Piece& piece, const char* text)
{
    piece.put('"');
    for (auto* at = reinterpret_cast<const unsigned char*>(text); *at != '\0'; ++at) {
        piece.put(kHexDigits[*at >> 4]);
        piece.put(kHexDigits[*at & 0xf]);
    }
    piece.put('"');
}

void putUnsigned(Piece& piece, std::uint64_t value)
{
    // UINT64_MAX has 20 decimal digits, so 21 places are enough.
    char digits[21];
    std::size_t count = 0;
    // do-while, so that 0 still writes "0". Digits come out least significant first and are
    // written back in reverse: 305 is stored as 5,0,3.
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0)
        piece.put(digits[--count]);
}

void putSigned(Piece& piece, std::int64_t value)
{
    if (value < 0)
        piece.put('-');
    // Negating in unsigned arithmetic also handles INT64_MIN: 0 - 2^63 mod 2^64 is 2^63, written
    // as -9223372036854775808.
    putUnsigned(piece, value < 0 ? 0 - static_cast<std::uint64_t>(value) : std::uint64_t(value));
}

bool openCollection(EMBFile* file, char opener)
{
    Piece piece(file);
    if (file->needComma)
        piece.put(',');
    piece.put(opener);
    ++file->collectionDepth;
    // Cleared so that the first entry inside the new collection has no comma.
    file->needComma = 0;
    return piece.finish();
}

bool closeCollection(EMBFile* file, char closer)
{
    Piece piece(file);
    piece.put(closer);
    if (file->collectionDepth > 0) {
        // Needs a comma afterwards only when closing leaves it inside an outer collection: closing
        // at depth 2 sets needComma to 1, and closing at depth 1 sets it to 0.
        file->needComma = file->collectionDepth > 1;
        --file->collectionDepth;
    }
    return piece.finish();
}

// The key is copied verbatim, unlike string values, which go through putQuoted; needComma is
// cleared so the value follows the colon directly.
void putKey(EMBFile* file, Piece& piece, const char* key)
{
    if (file->needComma)
        piece.put(',');
    piece.put('"');
    piece.put(key);
    piece.put("\":");
    file->needComma = 0;
}

// Writes one entry (after its key, when it has one) with `putValue`, then asks for a separator.
template<class PutValue> bool writeEntry(EMBFile* file, const char* key, PutValue putValue)
{
    if (file == nullptr || file->fd < 0)
        return false;
    Piece piece(file);
    if (key != nullptr)
        putKey(file, piece, key);
    else if (file->needComma)
        piece.put(',');
    putValue(piece);
    // Set after every value so that the next sibling, keyed or not, is preceded by a comma.
    file->needComma = 1;
    return piece.finish();
}

}

bool EMBFileWriteSectionStart(EMBFile* file, const char* name)
{
    if (file == nullptr || file->fd < 0)
        return false;
    // After a failed write or a section left open, a newline separates the damaged line and the
    // nesting state is reset; the newline's own result is ignored.
    if (file->lineBroken || file->collectionDepth != 0) {
        file->lineBroken = 0;
        EMBFileWriteBytes(file, "\n", 1);
        file->collectionDepth = 0;
        file->needComma = 0;
    }
    bool opened = openCollection(file, '{');
    Piece piece(file);
    putKey(file, piece, name);
    // Both pieces are written even if the first fails, and success needs both.
    return piece.finish() && opened;
}

bool EMBFileWriteSectionEnd(EMBFile* file)
{
    if (file == nullptr || file->fd < 0)
        return false;
    bool closed = closeCollection(file, '}');
    // The newline ends the record's line and is written even when the close failed.
    return EMBFileWriteBytes(file, "\n", 1) && closed;
}

bool EMBFileWriteHashStart(EMBFile* file)
{
    return file != nullptr && file->fd >= 0 && openCollection(file, '{');
}

bool EMBFileWriteHashEnd(EMBFile* file)
{
    return file != nullptr && file->fd >= 0 && closeCollection(file, '}');
}

bool EMBFileWriteArrayStart(EMBFile* file)
{
    return file != nullptr && file->fd >= 0 && openCollection(file, '[');
}

bool EMBFileWriteArrayEnd(EMBFile* file)
{
    return file != nullptr && file->fd >= 0 && closeCollection(file, ']');
}

// Writes only the key and colon; the next call (a hash or array start, or an entry) supplies the
// value.
bool EMBFileWriteHashKey(EMBFile* file, const char* key)
{
    if (file == nullptr || file->fd < 0)
        return false;
    Piece piece(file);
    putKey(file, piece, key);
    return piece.finish();
}

bool EMBFileWriteHashEntryUint64(EMBFile* file, const char* key, std::uint64_t value)
{
    return writeEntry(file, key, [&](Piece& piece) { putUnsigned(piece, value); });
}

bool EMBFileWriteHashEntryInt64(EMBFile* file, const char* key, std::int64_t value)
{
    return writeEntry(file, key, [&](Piece& piece) { putSigned(piece, value); });
}

bool EMBFileWriteHashEntryString(EMBFile* file, const char* key, const char* value)
{
    return writeEntry(file, key, [&](Piece& piece) { value ? putQuoted(piece, value) : piece.put("null"); });
}

bool EMBFileWriteHashEntryNSString(EMBFile* file, const char* key, const std::optional<std::string>& value)
{
    // An absent optional is written as null.
    return EMBFileWriteHashEntryString(file, key, value ? value->c_str() : nullptr);
}

bool EMBFileWriteHashEntryNSStringUnlessNilOrEmpty(
    EMBFile* file, const char* key, const std::optional<std::string>& value)
{
    // An absent or empty value writes nothing and still counts as success.
    if (!value || value->empty())
        return true;
    return EMBFileWriteHashEntryString(file, key, value->c_str());
}

bool EMBFileWriteHashEntryHexEncodedString(EMBFile* file, const char* key, const char* value)
{
    return writeEntry(file, key, [&](Piece& piece) { value ? putHex(piece, value) : piece.put("null"); });
}

bool EMBFileWriteHashEntryBoolean(EMBFile* file, const char* key, bool value)
{
    return writeEntry(file, key, [&](Piece& piece) { piece.put(value ? "true" : "false"); });
}

bool EMBFileWriteArrayEntryUint64(EMBFile* file, std::uint64_t value)
{
    return writeEntry(file, nullptr, [&](Piece& piece) { putUnsigned(piece, value); });
}

bool EMBFileWriteArrayEntryString(EMBFile* file, const char* value)
{
    return writeEntry(
        file, nullptr, [&](Piece& piece) { value ? putQuoted(piece, value) : piece.put("null"); });
}

bool EMBFileWriteArrayEntryHexEncodedString(EMBFile* file, const char* value)
{
    return writeEntry(file, nullptr, [&](Piece& piece) { value ? putHex(piece, value) : piece.put("null"); });
}

// The allocating counterpart of putHex, with no quotes: "Hi" becomes "4869".
std::string EMBFileHexEncodeString(const std::string& text)
{
    std::string hex;
    hex.reserve(text.size() * 2);
    for (unsigned char c : text) {
        hex += kHexDigits[c >> 4];
        hex += kHexDigits[c & 0xf];
    }
    return hex;
}

}
