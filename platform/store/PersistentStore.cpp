/*
 * Keeps managed objects in SQLite tables, one per entity, each with an autoincrementing identifier
 * column and one column per attribute. open and openInMemory wrap a connection and hand it to
 * prepare, which records the model. ready then checks the file's integrity and creates missing
 * tables or columns before the first select, count or begin, and forgets the model once that has
 * succeeded. A Locked failure in that step does not fail the open: the model stays recorded and
 * the next call to ready tries again. SQL is built from quoted identifiers and numbered
 * placeholders, and values are bound separately.
 */
#include "platform/store/PersistentStore.h"

#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObjectModel.h"
#include "platform/store/SQLiteStatement.h"

#include <sqlite3.h>

#include <algorithm>
#include <set>

namespace platform::store {

using foundation::Value;

namespace {

// How long an operation waits for another connection's lock before it fails.
constexpr int kBusyTimeoutMilliseconds = 250;

// Wraps a name in double quotes and doubles any quote inside, so a"b becomes "a""b" and the name
// cannot end the identifier early.
std::string sqlIdentifier(std::string_view identifier)
{
    std::string result = "\"";
    for (char c : identifier) {
        result += c;
        if (c == '"')
            result += '"';
    }
    return result + "\"";
}

// Maps attribute types to SQLite column types. Boolean shares INTEGER with Integer, and Date is
// stored as REAL.
const char* columnType(AttributeType type)
{
    switch (type) {
    case AttributeType::String:
        return "TEXT";
    case AttributeType::Boolean:
    case AttributeType::Integer:
        return "INTEGER";
    case AttributeType::Date:
        return "REAL";
    case AttributeType::Blob:
        return "BLOB";
    }
    // Reached only for a value outside the listed enumerators.
    return "BLOB";
}

// A null predicate value becomes IS NULL, because = NULL never matches in SQL; only the other case
// leaves a ?1 to bind.
std::string whereClause(const FetchRequest::Equals* predicate)
{
    if (!predicate)
        return {};
    return " WHERE " + sqlIdentifier(predicate->attribute)
        + (predicate->value.isNull() ? " IS NULL" : " = ?1");
}

// 0 means no limit, so no clause is added.
std::string limitClause(std::size_t limit)
{
    return limit ? " LIMIT " + std::to_string(limit) : std::string();
}

// Mirrors whereClause: binds ?1 only when that clause produced one.
void bindPredicate(SQLiteStatement& statement, const FetchRequest::Equals* predicate)
{
    if (predicate && !predicate->value.isNull())
        statement.bind(1, predicate->value);
}

}

PersistentStore::PersistentStore(sqlite3* database, std::filesystem::path path)
    : m_database(database)
    , m_path(std::move(path))
{
}

PersistentStore::~PersistentStore()
{
    // Also runs when opening failed, so the handle SQLite hands back even on most open errors is
    // released; sqlite3_close_v2 does nothing for a null handle.
    sqlite3_close_v2(m_database);
}

StoreResult<std::unique_ptr<PersistentStore>> PersistentStore::open(
    const std::filesystem::path& path, const ManagedObjectModel& model)
{
    sqlite3* database = nullptr;
    int result
        = sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Owning the handle before the result is checked lets the destructor close it on the failure
    // path too, after its error text has been read.
    std::unique_ptr<PersistentStore> store(new PersistentStore(database, path));
    if (result != SQLITE_OK)
        return { nullptr, sqliteErrorText(database) };
    return prepare(std::move(store), model);
}

StoreResult<std::unique_ptr<PersistentStore>> PersistentStore::openInMemory(const ManagedObjectModel& model)
{
    sqlite3* database = nullptr;
    int result = sqlite3_open_v2(":memory:", &database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // No file path is kept for the in-memory database.
    std::unique_ptr<PersistentStore> store(new PersistentStore(database, {}));
    if (result != SQLITE_OK)
        return { nullptr, sqliteErrorText(database) };
    return prepare(std::move(store), model);
}

StoreResult<std::unique_ptr<PersistentStore>> PersistentStore::prepare(
    std::unique_ptr<PersistentStore> store, const ManagedObjectModel& model)
{
    sqlite3_extended_result_codes(store->m_database, 1);
    sqlite3_busy_timeout(store->m_database, kBusyTimeoutMilliseconds);
    // Recorded, not applied: ready reads the model and clears it only after the tables match. The
    // model must therefore outlive the store while it is set.
    store->m_unpreparedModel = &model;
    auto status = store->ready();
    // A Locked store is still returned so the caller can go on; any other fault, Damaged among
    // them, fails the open.
    if (!status.ok() && status.fault != StoreFault::Locked)
        return { nullptr, status.error, status.fault };
    return { std::move(store), {} };
}

StoreStatus PersistentStore::ready()
{
    // Null once the schema is in place, so later calls return at once.
    if (!m_unpreparedModel)
        return {};
    if (auto status = checkIntegrity(); !status.ok())
        return status;
    if (auto status = createTables(*m_unpreparedModel); !status.ok())
        return status;
    // Cleared only after both steps pass, so a failure such as Locked is retried on the next call.
    m_unpreparedModel = nullptr;
    return {};
}

StoreStatus PersistentStore::checkIntegrity()
{
    // quick_check returns a single row reading ok when it finds nothing wrong; otherwise its first
    // row describes a problem and becomes the Damaged message.
    SQLiteStatement check(m_database, "PRAGMA quick_check");
    if (!check.error().empty())
        return check.status();
    if (!check.step())
        return check.error().empty() ? StoreStatus { "The store could not be checked" } : check.status();
    std::string verdict = check.text(0);
    if (verdict != "ok")
        return { "The store file is damaged: " + verdict, StoreFault::Damaged };
    return {};
}

StoreResult<std::vector<std::string>> PersistentStore::tableChanges(const ManagedObjectModel& model)
{
    std::vector<std::string> changes;
    for (const auto& entity : model.entities()) {
        std::string table = sqlIdentifier(entity.name());
        std::set<std::string> columns;
        // table_info yields one row per column, with the name in column 1, and no rows for a table
        // that does not exist.
        SQLiteStatement info(m_database, "PRAGMA table_info(" + table + ")");
        while (info.error().empty() && info.step())
            columns.insert(info.text(1));
        if (!info.error().empty())
            return { {}, info.error(), info.fault() };
        // No columns means no table, so the table is created with the identifier as INTEGER
        // PRIMARY KEY AUTOINCREMENT followed by every attribute.
        if (columns.empty()) {
            std::string create = "CREATE TABLE " + table + " ("
                + sqlIdentifier(EntityDescription::kIdentifierColumn) + " INTEGER PRIMARY KEY AUTOINCREMENT";
            for (const auto& attribute : entity.attributes())
                create += ", " + sqlIdentifier(attribute.name) + " " + columnType(attribute.type);
            changes.push_back(create + ")");
            continue;
        }
        // An existing table only gains the model's columns it lacks; columns the model no longer
        // has are left in place.
        for (const auto& attribute : entity.attributes()) {
            if (!columns.contains(attribute.name))
                changes.push_back("ALTER TABLE " + table + " ADD COLUMN " + sqlIdentifier(attribute.name)
                    + " " + columnType(attribute.type));
        }
    }
    return { std::move(changes), {} };
}

StoreStatus PersistentStore::createTables(const ManagedObjectModel& model)
{
    // A file that is up to the model needs no write lock, so another connection's pending write does not
    // keep it from being read.
    auto needed = tableChanges(model);
    // A failed read returns its error, and a schema that already matches returns with an empty
    // error and takes no lock.
    if (!needed.ok() || needed.value.empty())
        return { needed.error, needed.fault };
    if (auto status = execute("BEGIN IMMEDIATE"); !status.ok())
        return status;
    // Computed again under the write lock, because another connection may have changed the schema
    // since the first look.
    auto changes = tableChanges(model);
    if (!changes.ok()) {
        // rollback acts only if a transaction is open, so the file returns to its state before any
        // of the changes.
        rollback();
        return { changes.error, changes.fault };
    }
    for (const auto& change : changes.value) {
        if (auto status = execute(change); !status.ok()) {
            rollback();
            return status;
        }
    }
    return commit();
}

StoreStatus PersistentStore::execute(const std::string& sql)
{
    char* message = nullptr;
    int result = sqlite3_exec(m_database, sql.c_str(), nullptr, nullptr, &message);
    if (result == SQLITE_OK)
        return {};
    // sqlite3_exec allocates its message with SQLite's allocator, so it is released with
    // sqlite3_free. When there is no message, the connection's last error text is used.
    std::string error = message ? message : sqliteErrorText(m_database);
    sqlite3_free(message);
    return { error, sqliteFault(result) };
}

StoreResult<std::vector<PersistentStore::Row>> PersistentStore::select(
    const EntityDescription& entity, const FetchRequest::Equals* predicate, std::size_t limit)
{
    // Finishes any pending schema work first, so reads never hit a table that was not created.
    if (auto status = ready(); !status.ok())
        return { {}, status.error, status.fault };
    std::string sql = "SELECT " + sqlIdentifier(EntityDescription::kIdentifierColumn);
    for (const auto& attribute : entity.attributes())
        sql += ", " + sqlIdentifier(attribute.name);
    // Ordering by the autoincrementing identifier returns rows in insertion order, so a limit
    // keeps the earliest rows.
    sql += " FROM " + sqlIdentifier(entity.name()) + whereClause(predicate) + " ORDER BY "
        + sqlIdentifier(EntityDescription::kIdentifierColumn) + limitClause(limit);
    SQLiteStatement statement(m_database, sql);
    if (!statement.error().empty())
        return { {}, statement.error(), statement.fault() };
    bindPredicate(statement, predicate);
    std::vector<Row> rows;
    while (statement.step()) {
        Row row;
        row.identifier = statement.integer(0);
        for (std::size_t index = 0; index < entity.attributes().size(); ++index)
            row.values.push_back(statement.value(int(index) + 1, entity.attributes()[index].type));
        rows.push_back(std::move(row));
    }
    // step returning false ends the loop both after the last row and on an error, so the error is
    // checked afterwards.
    if (!statement.error().empty())
        return { {}, statement.error(), statement.fault() };
    return { std::move(rows), {} };
}

StoreResult<std::size_t> PersistentStore::count(
    const EntityDescription& entity, const FetchRequest::Equals* predicate, std::size_t limit)
{
    if (auto status = ready(); !status.ok())
        return { 0, status.error, status.fault };
    SQLiteStatement statement(
        m_database, "SELECT COUNT(*) FROM " + sqlIdentifier(entity.name()) + whereClause(predicate));
    if (!statement.error().empty())
        return { 0, statement.error(), statement.fault() };
    bindPredicate(statement, predicate);
    if (!statement.step())
        return { 0, statement.error().empty() ? "The store gave no count" : statement.error(),
            statement.fault() };
    auto found = std::size_t(statement.integer(0));
    // The limit caps the count instead of entering the SQL: 25 matching rows with a limit of 10
    // report 10, and a limit of 0 reports all 25.
    return { limit ? std::min(found, limit) : found, {} };
}

StoreStatus PersistentStore::begin()
{
    if (auto status = ready(); !status.ok())
        return status;
    // IMMEDIATE takes the write lock at once, so a conflict shows here, after the busy timeout,
    // rather than at the first write.
    return execute("BEGIN IMMEDIATE");
}

StoreStatus PersistentStore::commit()
{
    return execute("COMMIT");
}

void PersistentStore::rollback()
{
    // sqlite3_get_autocommit is nonzero when no transaction is open, so ROLLBACK is sent only
    // inside one, and its result is not used.
    if (!sqlite3_get_autocommit(m_database))
        execute("ROLLBACK");
}

StoreResult<std::int64_t> PersistentStore::insert(const EntityDescription& entity, const Values& values)
{
    std::string columns;
    std::string placeholders;
    for (std::size_t index = 0; index < entity.attributes().size(); ++index) {
        // Placeholders are numbered from 1 in attribute order, so two attributes a and b give (a,
        // b) VALUES (?1, ?2).
        columns += (index ? ", " : "") + sqlIdentifier(entity.attributes()[index].name);
        placeholders += (index ? ", ?" : "?") + std::to_string(index + 1);
    }
    std::string sql = "INSERT INTO " + sqlIdentifier(entity.name())
        + (columns.empty() ? " DEFAULT VALUES" : " (" + columns + ") VALUES (" + placeholders + ")");
    SQLiteStatement statement(m_database, sql);
    if (!statement.error().empty())
        return { 0, statement.error(), statement.fault() };
    for (std::size_t index = 0; index < values.size(); ++index)
        statement.bind(int(index) + 1, values[index]);
    statement.step();
    if (!statement.error().empty())
        return { 0, statement.error(), statement.fault() };
    // The new row's identifier is the rowid SQLite assigned on this connection.
    return { sqlite3_last_insert_rowid(m_database), {} };
}

StoreStatus PersistentStore::update(
    const EntityDescription& entity, std::int64_t identifier, const Values& values)
{
    // With no attributes there is nothing to set, so no statement runs.
    if (entity.attributes().empty())
        return {};
    std::string assignments;
    for (std::size_t index = 0; index < entity.attributes().size(); ++index)
        assignments += (index ? ", " : "") + sqlIdentifier(entity.attributes()[index].name) + " = ?"
            + std::to_string(index + 1);
    // Attributes take ?1 to ?n and the identifier takes the next number. Two attributes give SET a
    // = ?1, b = ?2, with the identifier column matched against ?3.
    SQLiteStatement statement(m_database,
        "UPDATE " + sqlIdentifier(entity.name()) + " SET " + assignments + " WHERE "
            + sqlIdentifier(EntityDescription::kIdentifierColumn) + " = ?"
            + std::to_string(values.size() + 1));
    if (!statement.error().empty())
        return statement.status();
    for (std::size_t index = 0; index < values.size(); ++index)
        statement.bind(int(index) + 1, values[index]);
    statement.bind(int(values.size()) + 1, Value(identifier));
    statement.step();
    // In SQLite, an identifier that matches no row changes nothing and the step still succeeds.
    return statement.status();
}

StoreStatus PersistentStore::remove(const EntityDescription& entity, std::int64_t identifier)
{
    SQLiteStatement statement(m_database,
        "DELETE FROM " + sqlIdentifier(entity.name()) + " WHERE "
            + sqlIdentifier(EntityDescription::kIdentifierColumn) + " = ?1");
    if (!statement.error().empty())
        return statement.status();
    // Removing an identifier that no longer exists deletes nothing, and SQLite does not treat that
    // as an error.
    statement.bind(1, Value(identifier));
    statement.step();
    return statement.status();
}

}
