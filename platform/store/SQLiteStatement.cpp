/*
 * Wraps one SQLite prepared statement: the constructor prepares the SQL, bind fills parameters
 * from foundation values, step walks the result rows, and integer, text and value read columns of
 * the current row. A failure to prepare or to step is stored as one status, made of SQLite's
 * message and a fault class from the result code, which callers check after those calls. The
 * handle is finalised by the destructor.
 */
#include "platform/store/SQLiteStatement.h"

#include <sqlite3.h>

namespace platform::store {

using foundation::Value;

namespace {

StoreStatus failure(sqlite3* database, int code)
{
    return { sqliteErrorText(database), sqliteFault(code) };
}

}

std::string sqliteErrorText(sqlite3* database)
{
    return database ? sqlite3_errmsg(database) : "out of memory";
}

StoreFault sqliteFault(int code)
{
    // Masking with 0xFF keeps the primary result code, so an extended code lands in the same case
    // as its primary one.
    switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return StoreFault::Locked;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return StoreFault::Damaged;
    default:
        return StoreFault::None;
    }
}

SQLiteStatement::SQLiteStatement(sqlite3* database, const std::string& sql)
    : m_database(database)
{
    // If preparing fails, sqlite3_prepare_v2 leaves m_statement null and the failure is kept in
    // m_status.
    int result = sqlite3_prepare_v2(database, sql.c_str(), int(sql.size()), &m_statement, nullptr);
    if (result != SQLITE_OK)
        m_status = failure(database, result);
}

SQLiteStatement::~SQLiteStatement()
{
    // sqlite3_finalize treats a null handle as a no-op, so a statement that failed to prepare
    // needs no check here.
    sqlite3_finalize(m_statement);
}

void SQLiteStatement::bind(int position, const Value& value)
{
    switch (value.type()) {
    case Value::Type::Null:
        sqlite3_bind_null(m_statement, position);
        break;
    case Value::Type::Bool:
        // SQLite has no boolean type: true and false are stored as 1 and 0, and value() reads any
        // nonzero integer back as true.
        sqlite3_bind_int64(m_statement, position, *value.boolean() ? 1 : 0);
        break;
    case Value::Type::Integer:
        sqlite3_bind_int64(m_statement, position, *value.integer());
        break;
    case Value::Type::Date:
        sqlite3_bind_double(m_statement, position, value.date()->secondsSince1970);
        break;
    case Value::Type::String:
        // SQLITE_TRANSIENT makes SQLite copy the text at once, so the binding does not depend on
        // `value` staying alive.
        sqlite3_bind_text64(m_statement, position, value.string()->data(), value.string()->size(),
            SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    case Value::Type::Bytes:
        // An empty blob is bound as a zero-length blob, not as null.
        if (value.bytes()->empty())
            sqlite3_bind_zeroblob(m_statement, position, 0);
        else
            sqlite3_bind_blob64(
                m_statement, position, value.bytes()->data(), value.bytes()->size(), SQLITE_TRANSIENT);
        break;
    default:
        sqlite3_bind_null(m_statement, position);
        break;
    }
}

bool SQLiteStatement::step()
{
    // Only codes other than SQLITE_ROW and SQLITE_DONE count as failures, so a `while (step())`
    // loop ends both at the last row and on an error.
    int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW)
        return true;
    if (result != SQLITE_DONE)
        m_status = failure(m_database, result);
    return false;
}

std::int64_t SQLiteStatement::integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

std::string SQLiteStatement::text(int column) const
{
    // A NULL column gives a null pointer and so an empty string; the byte count keeps any embedded
    // nul characters.
    auto* characters = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    return characters ? std::string(characters, std::size_t(sqlite3_column_bytes(m_statement, column)))
                      : std::string();
}

Value SQLiteStatement::value(int column, AttributeType type) const
{
    // A NULL column yields an empty value whatever `type` asks for, so it is not mistaken for 0,
    // "" or an empty blob.
    if (sqlite3_column_type(m_statement, column) == SQLITE_NULL)
        return {};
    switch (type) {
    case AttributeType::String:
        return text(column);
    case AttributeType::Boolean:
        return integer(column) != 0;
    case AttributeType::Integer:
        return integer(column);
    case AttributeType::Date:
        return foundation::Date { sqlite3_column_double(m_statement, column) };
    case AttributeType::Blob: {
        auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(m_statement, column));
        auto size = std::size_t(sqlite3_column_bytes(m_statement, column));
        return bytes ? foundation::Bytes(bytes, bytes + size) : foundation::Bytes();
    }
    }
    return {};
}

}
