/*
 * Keeps the back-end state in one SQLite file: the constructor narrows the file's permissions,
 * opens it, turns on write-ahead logging, creates any missing tables and seeds the one-row
 * identifier counter. load() reads every table into a Contents. Each save() overload upserts one
 * row through write(), which wraps that row and the optional counter update in a single immediate
 * transaction. Any failure becomes a std::runtime_error that names the file.
 */
#include "testing/backend/BackendStateFile.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace testing {

namespace {

// IF NOT EXISTS lets an existing file be reopened with its data intact. The counter's primary key
// with CHECK (one = 1) allows only one row, and business_id is nullable for freelancers without a
// business.
constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS counter (one INTEGER PRIMARY KEY CHECK (one = 1), next_id INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS freelancers (id INTEGER PRIMARY KEY, email TEXT NOT NULL, password TEXT NOT NULL,
    business_id INTEGER);
CREATE TABLE IF NOT EXISTS tokens (token TEXT PRIMARY KEY, freelancer_id INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS businesses (id INTEGER PRIMARY KEY, freelancer_id INTEGER NOT NULL,
    record TEXT NOT NULL, vat_registration TEXT NOT NULL, bank_account TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS invoices (id INTEGER PRIMARY KEY, business_id INTEGER NOT NULL,
    record TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS photos (key TEXT PRIMARY KEY, bytes BLOB NOT NULL, content_type TEXT NOT NULL);
)";

using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

// The explicit length means the text needs no terminating NUL and keeps any embedded NULs.
// SQLITE_TRANSIENT makes SQLite take its own copy, so the viewed string need not outlive the
// statement.
void bindText(sqlite3_stmt* statement, int index, std::string_view text)
{
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// Reading the column as a blob keeps arbitrary bytes, which photos need. A NULL or zero-length
// value gives a null pointer and so "".
std::string column(sqlite3_stmt* statement, int index)
{
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, index));
    return bytes ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement, index))) : "";
}

// The file holds PINs, log-in tokens and bank details: only its owner may read or write it, however it was
// left. SQLite makes its write-ahead log and shared-memory files with the file's own permissions; ones an
// earlier back-end left behind are narrowed too.
void keepStateFileToItsOwner(const std::filesystem::path& path)
{
    // Creating the file here with mode 0600 means SQLite never creates it with a default mode. If
    // the open fails, the step is skipped and sqlite3_open_v2 below reports the problem.
    int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (descriptor < 0)
        return;
    ::fchmod(descriptor, S_IRUSR | S_IWUSR);
    ::close(descriptor);
    // Companions that do not exist make chmod fail, which is ignored.
    for (const char* suffix : { "-wal", "-shm" }) {
        auto companion = path.string() + suffix;
        ::chmod(companion.c_str(), S_IRUSR | S_IWUSR);
    }
}

}

BackendStateFile::BackendStateFile(const std::filesystem::path& path)
    : m_path(path)
{
    // Must run before sqlite3_open_v2 so the file already exists with owner-only permissions.
    keepStateFileToItsOwner(path);
    if (sqlite3_open_v2(path.c_str(), &m_database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        // A failed sqlite3_open_v2 can still return a handle that carries the error and must be
        // closed. A null handle means SQLite could not allocate one.
        std::string why = m_database ? sqlite3_errmsg(m_database) : "out of memory";
        sqlite3_close(m_database);
        m_database = nullptr;
        throw std::runtime_error("cannot open the state file " + path.string() + ": " + why);
    }
    // Waits up to 5000 ms for a lock held by another connection before a statement fails as busy.
    sqlite3_busy_timeout(m_database, 5000);
    try {
        // A write-ahead log with a commit that reaches the file before each answer goes out: a killed
        // process loses nothing committed (the system keeps what was written).
        execute("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;");
        execute(kSchema);
        // Only the first open inserts the row with next_id 1. Later opens ignore the conflict and
        // keep the stored value.
        execute("INSERT OR IGNORE INTO counter (one, next_id) VALUES (1, 1);");
    } catch (...) {
        sqlite3_close(m_database);
        throw;
    }
}

// sqlite3_close accepts a null handle, so a partly built object is harmless here.
BackendStateFile::~BackendStateFile()
{
    sqlite3_close(m_database);
}

// Appends the message of the most recent failing SQLite call on this connection.
void BackendStateFile::fail(std::string_view what) const
{
    throw std::runtime_error(
        "the state file " + m_path.string() + ": " + std::string(what) + ": " + sqlite3_errmsg(m_database));
}

// sqlite3_exec runs several semicolon-separated statements in turn, and the copy into std::string
// provides its NUL terminator. The error text is allocated by SQLite and released with
// sqlite3_free.
void BackendStateFile::execute(std::string_view sql)
{
    char* error = nullptr;
    if (sqlite3_exec(m_database, std::string(sql).c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string why = error ? error : "failed";
        sqlite3_free(error);
        throw std::runtime_error("the state file " + m_path.string() + ": " + why);
    }
}

BackendStateFile::Contents BackendStateFile::load()
{
    Contents contents;
    // Prepares sql, passes each row to `row` and throws on any outcome other than SQLITE_DONE.
    // Statement finalizes the statement even when `row` or fail() throws.
    auto each = [this](const char* sql, const std::function<void(sqlite3_stmt*)>& row) {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(m_database, sql, -1, &raw, nullptr) != SQLITE_OK)
            fail("cannot read it");
        Statement statement(raw, sqlite3_finalize);
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(raw)) == SQLITE_ROW)
            row(raw);
        if (step != SQLITE_DONE)
            fail("cannot read it");
    };
    // With no counter row, nextId keeps its default of 1.
    each("SELECT next_id FROM counter",
        [&](sqlite3_stmt* s) { contents.nextId = sqlite3_column_int64(s, 0); });
    each("SELECT id, email, password, business_id FROM freelancers ORDER BY id", [&](sqlite3_stmt* s) {
        std::optional<std::int64_t> business;
        // A NULL business_id becomes an empty optional.
        if (sqlite3_column_type(s, 3) != SQLITE_NULL)
            business = sqlite3_column_int64(s, 3);
        contents.freelancers.push_back({ sqlite3_column_int64(s, 0), column(s, 1), column(s, 2), business });
    });
    each("SELECT token, freelancer_id FROM tokens", [&](sqlite3_stmt* s) {
        contents.tokens.push_back({ column(s, 0), sqlite3_column_int64(s, 1) });
    });
    each("SELECT id, freelancer_id, record, vat_registration, bank_account FROM businesses ORDER BY id",
        [&](sqlite3_stmt* s) {
            contents.businesses.push_back({ sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1),
                column(s, 2), column(s, 3), column(s, 4) });
        });
    each("SELECT id, business_id, record FROM invoices ORDER BY id", [&](sqlite3_stmt* s) {
        contents.invoices.push_back({ sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1), column(s, 2) });
    });
    // Tokens and photos come back in no particular order; the other tables are ordered by id.
    each("SELECT key, bytes, content_type FROM photos", [&](sqlite3_stmt* s) {
        contents.photos.push_back({ column(s, 0), column(s, 1), column(s, 2) });
    });
    return contents;
}

// The statement is prepared and bound before BEGIN, so a bad statement throws without opening a
// transaction. BEGIN IMMEDIATE takes the write lock at once. For example, saving freelancer 7 with
// nextId 8 upserts the row and sets next_id to 8 in one commit, or rolls both back.
template<typename Bind>
void BackendStateFile::write(std::string_view sql, const Bind& bind, std::optional<std::int64_t> nextId)
{
    sqlite3_stmt* raw = nullptr;
    // Passing the size means sql need not be NUL-terminated.
    if (sqlite3_prepare_v2(m_database, sql.data(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK)
        fail("cannot write it");
    Statement statement(raw, sqlite3_finalize);
    bind(raw);
    execute("BEGIN IMMEDIATE");
    bool written = sqlite3_step(raw) == SQLITE_DONE;
    if (written && nextId) {
        auto counter = "UPDATE counter SET next_id = " + std::to_string(*nextId);
        written = sqlite3_exec(m_database, counter.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    if (!written) {
        // Read before ROLLBACK, which would replace the message.
        std::string why = sqlite3_errmsg(m_database);
        execute("ROLLBACK");
        throw std::runtime_error("the state file " + m_path.string() + ": cannot write it: " + why);
    }
    execute("COMMIT");
}

void BackendStateFile::save(const Freelancer& freelancer, std::int64_t nextId)
{
    write(
        "INSERT OR REPLACE INTO freelancers (id, email, password, business_id) VALUES (?, ?, ?, ?)",
        [&](sqlite3_stmt* s) {
            sqlite3_bind_int64(s, 1, freelancer.id);
            bindText(s, 2, freelancer.email);
            bindText(s, 3, freelancer.password);
            // A parameter left unbound stays NULL, which stores a NULL business_id.
            if (freelancer.businessId)
                sqlite3_bind_int64(s, 4, *freelancer.businessId);
        },
        nextId);
}

void BackendStateFile::save(const Business& business, std::int64_t nextId)
{
    write(
        "INSERT OR REPLACE INTO businesses (id, freelancer_id, record, vat_registration, bank_account) "
        "VALUES (?, ?, ?, ?, ?)",
        [&](sqlite3_stmt* s) {
            sqlite3_bind_int64(s, 1, business.id);
            sqlite3_bind_int64(s, 2, business.freelancerId);
            bindText(s, 3, business.record);
            bindText(s, 4, business.vatRegistration);
            bindText(s, 5, business.bankAccount);
        },
        nextId);
}

void BackendStateFile::save(const Invoice& invoice, std::int64_t nextId)
{
    write(
        "INSERT OR REPLACE INTO invoices (id, business_id, record) VALUES (?, ?, ?)",
        [&](sqlite3_stmt* s) {
            sqlite3_bind_int64(s, 1, invoice.id);
            sqlite3_bind_int64(s, 2, invoice.businessId);
            bindText(s, 3, invoice.record);
        },
        nextId);
}

// Tokens and photos have no numeric identifier, so the counter is left untouched.
void BackendStateFile::save(const Token& token)
{
    write(
        "INSERT OR REPLACE INTO tokens (token, freelancer_id) VALUES (?, ?)",
        [&](sqlite3_stmt* s) {
            bindText(s, 1, token.token);
            sqlite3_bind_int64(s, 2, token.freelancerId);
        },
        std::nullopt);
}

void BackendStateFile::save(const Photo& photo)
{
    write(
        "INSERT OR REPLACE INTO photos (key, bytes, content_type) VALUES (?, ?, ?)",
        [&](sqlite3_stmt* s) {
            bindText(s, 1, photo.key);
            sqlite3_bind_blob(
                s, 2, photo.bytes.data(), static_cast<int>(photo.bytes.size()), SQLITE_TRANSIENT);
            bindText(s, 3, photo.contentType);
        },
        std::nullopt);
}

}
