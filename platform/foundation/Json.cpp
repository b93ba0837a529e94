/*
 * Turns a Value tree into compact JSON text and wraps JsonReader for parsing. JsonWriter appends
 * to one caller-owned string, recursing through arrays and dictionaries, and copies each stretch
 * of a string that needs no escaping in a single append. parseJson rejects blank text itself, then
 * hands the text to a per-thread JsonReader, or to a fresh reader when that one is already
 * mid-read on the same thread. readJsonWith turns the reader's error into a JsonResult with a null
 * value.
 */
#include "platform/foundation/Json.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/JsonReader.h"
#include "platform/foundation/JsonUtf8.h"

#include <array>
#include <charconv>
#include <cmath>

namespace platform::foundation {

namespace {

class JsonWriter {
public:
    // The writer holds only a reference: `out` must outlive it, and each write appends to what is
    // already there without clearing it.
    explicit JsonWriter(std::string& out)
        : m_out(out)
    {
    }

    void write(const Value& value)
    {
        switch (value.type()) {
        case Value::Type::Null:
            m_out += "null";
            break;
        case Value::Type::Bool:
            m_out += *value.boolean() ? "true" : "false";
            break;
        case Value::Type::Integer:
            writeInteger(*value.integer());
            break;
        case Value::Type::Real:
            writeReal(*value.number());
            break;
        case Value::Type::String:
            writeString(*value.string());
            break;
        // Dates lose their type here: they come out as a plain real, so reading the text back
        // gives a Real, not a Date.
        case Value::Type::Date:
            writeReal(value.date()->secondsSince1970);
            break;
        // Bytes become a quoted base64 string, which reads back as a String.
        case Value::Type::Bytes:
            writeBase64(*value.bytes());
            break;
        case Value::Type::Array:
            writeArray(*value.array());
            break;
        case Value::Type::Dictionary:
            writeDictionary(*value.dictionary());
            break;
        }
    }

private:
    void writeArray(const Array& array)
    {
        m_out += '[';
        bool first = true;
        for (auto& element : array) {
            if (!first)
                m_out += ',';
            first = false;
            write(element);
        }
        m_out += ']';
    }

    void writeDictionary(const Dictionary& dictionary)
    {
        m_out += '{';
        bool first = true;
        // Keys come out in the order entries() gives them; nothing here sorts them.
        for (auto& [key, element] : dictionary.entries()) {
            if (!first)
                m_out += ',';
            first = false;
            writeString(key);
            m_out += ':';
            write(element);
        }
        m_out += '}';
    }

    void writeInteger(std::int64_t value)
    {
        // 24 bytes hold any int64: the longest, -9223372036854775808, is 20 characters, so
        // to_chars cannot run out of room.
        std::array<char, 24> buffer {};
        auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
        m_out.append(buffer.data(), result.ptr);
    }

    // Shortest text that reads back as the same real, always with a
    // fraction or exponent so that it reads back as a real. JSON has no
    // infinities or NaN: those are written as null.
    void writeReal(double value)
    {
        if (!std::isfinite(value)) {
            m_out += "null";
            return;
        }
        // to_chars with no format gives the shortest text that round-trips; 100.0 comes out as
        // "100" and gets ".0" added, while "0.5" or "1e+21" are kept as they are.
        std::array<char, 32> buffer {};
        auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
        std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
        m_out += text;
        if (text.find_first_of(".e") == std::string_view::npos)
            m_out += ".0";
    }

    void writeString(std::string_view text)
    {
        static constexpr char hex[] = "0123456789abcdef";
        m_out += '"';
        // `clean` is where the pending unescaped run starts; flush appends text[clean, position)
        // in one go before anything replaced or escaped is written.
        std::size_t clean = 0;
        std::size_t position = 0;
        auto flush = [&] { m_out.append(text.data() + clean, position - clean); };
        while (position < text.size()) {
            auto c = static_cast<unsigned char>(text[position]);
            if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
                ++position;
                continue;
            }
            if (c >= 0x80) {
                // A valid multi-byte sequence is kept as it is and skipped whole.
                std::size_t length
                    = jsonUtf8SequenceLength(text.data() + position, text.data() + text.size());
                if (length) {
                    position += length;
                    continue;
                }
                // Each byte that starts no valid sequence becomes its own U+FFFD, so two stray
                // bytes give two replacement characters.
                flush();
                m_out += "\xEF\xBF\xBD";
                clean = ++position;
                continue;
            }
            flush();
            switch (c) {
            case '"':
                m_out += "\\\"";
                break;
            case '\\':
                m_out += "\\\\";
                break;
            case '\b':
                m_out += "\\b";
                break;
            case '\f':
                m_out += "\\f";
                break;
            case '\n':
                m_out += "\\n";
                break;
            case '\r':
                m_out += "\\r";
                break;
            case '\t':
                m_out += "\\t";
                break;
            default:
                m_out += "\\u00";
                m_out += hex[c >> 4];
                m_out += hex[c & 0xF];
            }
            clean = ++position;
        }
        // Copies the run left after the last escape or replacement.
        flush();
        m_out += '"';
    }

    void writeBase64(const Bytes& bytes)
    {
        m_out += '"';
        m_out += Base64::encode(bytes);
        m_out += '"';
    }

    std::string& m_out;
};

// The reader reports failure only through error(); on failure the value it returned is dropped in
// favour of null.
JsonResult readJsonWith(JsonReader& reader, std::string_view text)
{
    Value value = reader.read(text);
    if (!reader.error().empty())
        return JsonResult { Value(), reader.error() };
    return JsonResult { std::move(value), {} };
}

}

JsonResult parseJson(std::string_view text)
{
    // A blank text is caught here with its own message, before any reader is used.
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos)
        return JsonResult { Value(), "malformed JSON: the text is empty" };
    // Each thread keeps a reader, so that a small text costs no growing of stacks or lookup of keys. A read
    // begun while that reader is under way on the thread (a handler run mid-read) takes a reader of its own,
    // as the kept one's stacks hold the outer read's containers.
    thread_local JsonReader keptReader;
    // Set while the kept reader is in use on this thread.
    thread_local bool keptReaderBusy = false;
    if (keptReaderBusy) {
        JsonReader own;
        return readJsonWith(own, text);
    }
    // The lease sets the busy flag for the read and clears it in its destructor, so an exception
    // thrown mid-read cannot leave the kept reader marked busy for good.
    struct Lease {
        Lease() { keptReaderBusy = true; }
        ~Lease() { keptReaderBusy = false; }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
    } lease;
    return readJsonWith(keptReader, text);
}

std::string toJson(const Value& value)
{
    std::string out;
    JsonWriter(out).write(value);
    return out;
}

}
