#pragma once

#include "platform/foundation/Value.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/StoreResult.h"

#include <cstdint>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace platform::store {

/// SQLite's description of the latest failure on `database`, or "out of memory" when there is no database.
std::string sqliteErrorText(sqlite3* database);
/// What an SQLite result code (extended or not) says about the file: Locked for a lock another connection
/// holds, Damaged for a damaged file or one that is no database, else None.
StoreFault sqliteFault(int code);

/// One prepared statement of PersistentStore, finalised when it goes away. A failure to prepare or to step
/// is kept in status(); binding and reading never fail.
class SQLiteStatement {
public:
    /// Prepares `sql` on `database`.
    SQLiteStatement(sqlite3* database, const std::string& sql);
    ~SQLiteStatement();
    SQLiteStatement(const SQLiteStatement&) = delete;
    SQLiteStatement& operator=(const SQLiteStatement&) = delete;

    const std::string& error() const { return m_status.error; }
    const StoreStatus& status() const { return m_status; }
    StoreFault fault() const { return m_status.fault; }

    /// Binds `value` to parameter `position` (from 1): booleans as 1/0, dates as seconds since 1970, an
    /// empty blob as a zero-length blob (not null), anything else that is no column value as null.
    void bind(int position, const foundation::Value& value);
    /// Steps once: true while there is a row; on failure sets error().
    bool step();

    std::int64_t integer(int column) const;
    /// The text of `column`; "" for null.
    std::string text(int column) const;
    /// The value of `column` as an attribute of `type` stores it; null for a null column.
    foundation::Value value(int column, AttributeType type) const;

private:
    sqlite3* m_database { nullptr };
    sqlite3_stmt* m_statement { nullptr };
    StoreStatus m_status;
};

}
