#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace testing {

/// The back-end's accounts, businesses, invoices, log-in tokens and photos in a SQLite file, so that a
/// back-end started again on the same file carries on where the last one stopped. Each save is committed
/// before it returns: what the back-end answered 2xx for outlives a kill of the process. Records travel as
/// JSON text. Not thread-safe: BackendState calls it under its own lock.
class BackendStateFile {
public:
    struct Freelancer {
        std::int64_t id { 0 };
        std::string email;
        std::string password;
        std::optional<std::int64_t> businessId;
    };
    struct Business {
        std::int64_t id { 0 };
        std::int64_t freelancerId { 0 };
        std::string record;
        /// The child records; "" where there is none.
        std::string vatRegistration;
        std::string bankAccount;
    };
    struct Invoice {
        std::int64_t id { 0 };
        std::int64_t businessId { 0 };
        std::string record;
    };
    struct Photo {
        std::string key;
        std::string bytes;
        std::string contentType;
    };
    struct Token {
        std::string token;
        std::int64_t freelancerId { 0 };
    };
    /// Everything the file holds.
    struct Contents {
        std::int64_t nextId { 1 };
        std::vector<Freelancer> freelancers;
        std::vector<Token> tokens;
        std::vector<Business> businesses;
        std::vector<Invoice> invoices;
        std::vector<Photo> photos;
    };

    /// Opens (or makes) the file. Throws std::runtime_error, naming the file, when it cannot.
    explicit BackendStateFile(const std::filesystem::path& path);
    ~BackendStateFile();
    BackendStateFile(const BackendStateFile&) = delete;
    BackendStateFile& operator=(const BackendStateFile&) = delete;

    /// What the file holds.
    Contents load();

    /// Each stores its record (replacing the one with the same identifier) together with the next free
    /// identifier. Throws std::runtime_error when the write fails.
    void save(const Freelancer& freelancer, std::int64_t nextId);
    void save(const Business& business, std::int64_t nextId);
    void save(const Invoice& invoice, std::int64_t nextId);
    void save(const Token& token);
    void save(const Photo& photo);

private:
    // Runs `sql` with `bind` filling its parameters, then the next identifier's update, as one transaction.
    template<typename Bind>
    void write(std::string_view sql, const Bind& bind, std::optional<std::int64_t> nextId);
    void execute(std::string_view sql);
    [[noreturn]] void fail(std::string_view what) const;

    std::filesystem::path m_path;
    sqlite3* m_database { nullptr };
};

}
