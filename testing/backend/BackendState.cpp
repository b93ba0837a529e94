/*
 * Implements BackendState's route logic over its in-memory maps. Each public entry point here
 * takes m_mutex, either directly or through withBusiness. Where a Path is given, it checks the
 * caller's token with checkAuthorization. It then changes the maps and calls the matching persist
 * overload before building the reply, which is a deep copy of the stored record. Freelancer,
 * business and child-record ids here all come from the one counter nextId, so these records never
 * share an id. m_random supplies the hex used for log-in tokens and generated photo keys.
 */
#include "testing/backend/BackendState.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"
#include "testing/backend/BackendStateFile.h"
#include "testing/backend/BackendStateInternal.h"
#include "testing/backend/CompanyRegister.h"
#include "testing/backend/Text.h"

#include <chrono>
#include <vector>

namespace testing {

using namespace routes;
using platform::foundation::Array;
using platform::foundation::ArrayRef;
using platform::foundation::Date;
using platform::foundation::Dictionary;
using platform::foundation::DictionaryRef;
using platform::foundation::Value;

namespace {

// 1209600 s = 14 × 86400 s, fourteen days. It is reported to the client as "ttl".
constexpr std::int64_t kTokenLifetimeSeconds { 1209600 };

Date systemNow()
{
    // The system clock's time since its epoch, as fractional seconds.
    auto since = std::chrono::system_clock::now().time_since_epoch();
    return Date { std::chrono::duration<double>(since).count() };
}

// Keys that name relations of a business, never stored as its own fields.
const std::vector<std::string_view> kBusinessRelations { "id", "invoices", "vat-registration",
    "bank-account" };

}

Value BackendState::defaultConfiguration()
{
    return Dictionary::make({ { "versions", Dictionary::make({ { "accepted", Array::make({ "1000" }) } }) },
        { "redirectUrl", "/upgrade" }, { "credentials", Dictionary::make() } });
}

// The random engine is seeded once from std::random_device, so tokens and photo keys differ
// between runs.
BackendState::BackendState()
    : m_clock(systemNow)
    , m_dateFormatter("yyyy-MM-dd'T'HH:mm:ss.SSSZ", "en_US_POSIX", "UTC")
    , m_random(std::random_device {}())
    , m_companies(CompanyRegister::fixture())
    , m_configuration(defaultConfiguration())
{
}

void BackendState::setClock(Clock clock)
{
    std::lock_guard lock(m_mutex);
    // A null clock puts the system clock back, so m_clock is always callable.
    m_clock = clock ? std::move(clock) : Clock(systemNow);
}

Date BackendState::now() const
{
    std::lock_guard lock(m_mutex);
    return m_clock();
}

std::string BackendState::nowText() const
{
    // Takes no lock of its own. logIn calls it while holding m_mutex, and now() would deadlock
    // there because std::mutex is not recursive.
    return dateText(m_clock());
}

std::string BackendState::dateText(Date date) const
{
    return m_dateFormatter.format(date);
}

// Each 64-bit draw yields up to 16 hex digits, lowest nibble first. For example, 64 digits take 4
// draws, and 24 digits take 2 draws with the last 8 nibbles unused. Callers hold m_mutex, which
// guards m_random.
std::string BackendState::randomHex(std::size_t length)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    while (text.size() < length) {
        auto bits = m_random();
        for (int i = 0; i < 16 && text.size() < length; ++i, bits >>= 4)
            text.push_back(kDigits[bits & 0xF]);
    }
    return text;
}

BackendReply BackendState::createFreelancer(const Value& body)
{
    auto record = body.dictionary();
    // Body and field checks happen before the lock is taken.
    if (!record)
        return notAnObject();
    auto email = nonEmptyString(*record, "email");
    auto password = nonEmptyString(*record, "password");
    if (!email || !password)
        return badRequest("An e-mail address and a password are required");
    std::lock_guard lock(m_mutex);
    auto wanted = lowercase(*email);
    for (const auto& [id, freelancer] : m_freelancers) {
        if (lowercase(freelancer.email) == wanted)
            return alreadyExists("Email already exists");
    }
    // businessId stays nullopt until createBusiness sets it.
    Freelancer freelancer { nextId(), *email, *password, std::nullopt };
    m_freelancers.emplace(freelancer.id, freelancer);
    persist(freelancer);
    return BackendReply::ok(Dictionary::make({ { "id", freelancer.id }, { "email", freelancer.email } }));
}

std::optional<std::int64_t> BackendState::addAccount(
    std::string_view email, std::string_view password, const Value& business)
{
    // Validated before locking; a body that is not an object yields nullopt with nothing stored.
    auto record = recordFrom(business, kBusinessRelations);
    if (email.empty() || password.empty() || !record)
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    auto wanted = lowercase(std::string(email));
    for (const auto& [id, freelancer] : m_freelancers) {
        if (lowercase(freelancer.email) == wanted)
            return std::nullopt;
    }
    Freelancer freelancer { nextId(), std::string(email), std::string(password), std::nullopt };
    // Ids are taken in a fixed order: freelancer, business, VAT registration, then bank account.
    // On a state whose counter is at 1, that gives ids 1, 2, 3 and 4.
    auto businessId = nextId();
    record->set("id", businessId);
    auto vatRegistration = Dictionary::make({ { "id", nextId() } });
    auto bankAccount = Dictionary::make({ { "id", nextId() } });
    m_businesses.emplace(businessId, Business { freelancer.id, record, vatRegistration, bankAccount });
    freelancer.businessId = businessId;
    m_freelancers.emplace(freelancer.id, freelancer);
    // The business is written before the freelancer that refers to it.
    persist(m_businesses.at(businessId));
    persist(freelancer);
    return freelancer.id;
}

BackendReply BackendState::logIn(const Value& body)
{
    auto record = body.dictionary();
    if (!record)
        return notAnObject();
    auto email = record->get("email");
    auto password = record->get("password");
    std::lock_guard lock(m_mutex);
    // A missing or non-string field gets the same 401 as a wrong password.
    if (email.string() && password.string()) {
        auto wanted = lowercase(*email.string());
        for (const auto& [id, freelancer] : m_freelancers) {
            // The e-mail matches without case, but the password must match exactly.
            if (lowercase(freelancer.email) != wanted || freelancer.password != *password.string())
                continue;
            // Every log-in adds a new token, and earlier tokens stay in m_tokens.
            auto token = randomHex(64);
            m_tokens.emplace(token, id);
            persistToken(token, id);
            return BackendReply::ok(Dictionary::make({ { "id", token }, { "ttl", kTokenLifetimeSeconds },
                { "created", nowText() }, { "userId", id } }));
        }
    }
    return BackendReply::error(401, "LoginFailed", "login failed");
}

std::optional<BackendReply> BackendState::checkAuthorization(const Path& path) const
{
    auto token = m_tokens.find(path.authorization);
    // The token must exist and belong to the freelancer in the URL. A token of freelancer 1 used
    // on /api/freelancers/5 answers 401. logIn issues tokens only for ids in m_freelancers, so the
    // at() calls after this check find the freelancer.
    if (path.authorization.empty() || token == m_tokens.end() || token->second != path.freelancerId)
        return unauthorized();
    return std::nullopt;
}

BackendReply BackendState::freelancer(const Path& path)
{
    std::lock_guard lock(m_mutex);
    if (auto refusal = checkAuthorization(path))
        return *refusal;
    const auto& freelancer = m_freelancers.at(path.freelancerId);
    return BackendReply::ok(Dictionary::make({ { "id", freelancer.id }, { "email", freelancer.email } }));
}

BackendReply BackendState::withBusiness(const Path& path, const std::function<BackendReply(Business&)>& route)
{
    std::lock_guard lock(m_mutex);
    if (auto refusal = checkAuthorization(path))
        return *refusal;
    const auto& freelancer = m_freelancers.at(path.freelancerId);
    // A business id in the path must be the freelancer's own. A freelancer whose business is 2
    // asking for /business/7 gets 404, as does one with no business.
    if (!freelancer.businessId || (path.businessId && *path.businessId != *freelancer.businessId))
        return notFound("business");
    return route(m_businesses.at(*freelancer.businessId));
}

BackendReply BackendState::createBusiness(const Path& path, const Value& body)
{
    std::lock_guard lock(m_mutex);
    if (auto refusal = checkAuthorization(path))
        return *refusal;
    // The body is checked only after authorization, so an unauthorized caller gets 401 even with a
    // bad body.
    auto record = recordFrom(body, kBusinessRelations);
    if (!record)
        return notAnObject();
    auto& freelancer = m_freelancers.at(path.freelancerId);
    if (freelancer.businessId)
        return alreadyExists("The freelancer already has a business");
    auto id = nextId();
    record->set("id", id);
    // The child records start null. createChild fills them, and until then child() answers 404.
    m_businesses.emplace(id, Business { freelancer.id, record, nullptr, nullptr });
    freelancer.businessId = id;
    persist(m_businesses.at(id));
    persist(freelancer);
    // The reply is a copy, so later changes to the stored record do not reach it.
    return BackendReply::ok(record->deepCopy());
}

BackendReply BackendState::business(const Path& path)
{
    return withBusiness(
        path, [](Business& business) { return BackendReply::ok(business.record->deepCopy()); });
}

BackendReply BackendState::updateBusiness(const Path& path, const Value& body)
{
    return withBusiness(path, [&](Business& business) {
        auto changes = body.dictionary();
        if (!changes)
            return notAnObject();
        merge(*business.record, *changes, kBusinessRelations);
        persist(business);
        return BackendReply::ok(business.record->deepCopy());
    });
}

DictionaryRef& BackendState::childRecord(Business& business, Child child)
{
    // Only two Child values exist, so every non-VAT value means the bank account.
    return child == Child::VATRegistration ? business.vatRegistration : business.bankAccount;
}

Dictionary* BackendState::existingChild(Business& business, Child child, const Path& path)
{
    auto& stored = childRecord(business, child);
    // Without an item id, any stored record matches. With one, it must equal the stored "id": a
    // VAT record with id 3 asked for as .../vat-registration/4 gives null, and the route answers
    // 404.
    if (!stored || (path.resourceId && stored->get("id").integer() != path.resourceId))
        return nullptr;
    return stored.get();
}

BackendReply BackendState::createChild(Child child, const Path& path, const Value& body)
{
    return withBusiness(path, [&](Business& business) {
        auto record = recordFrom(body, { "id" });
        if (!record)
            return notAnObject();
        auto& stored = childRecord(business, child);
        if (stored)
            return alreadyExists("The business already has this record");
        // The id from nextId replaces any "id" the body carries.
        record->set("id", nextId());
        // `stored` refers into the business, so this assignment fills the business's own field.
        stored = record;
        persist(business);
        return BackendReply::ok(record->deepCopy());
    });
}

BackendReply BackendState::child(Child child, const Path& path)
{
    return withBusiness(path, [&](Business& business) {
        auto stored = existingChild(business, child, path);
        return stored ? BackendReply::ok(stored->deepCopy()) : notFound("record");
    });
}

BackendReply BackendState::updateChild(Child child, const Path& path, const Value& body)
{
    return withBusiness(path, [&](Business& business) {
        auto changes = body.dictionary();
        if (!changes)
            return notAnObject();
        auto stored = existingChild(business, child, path);
        if (!stored)
            return notFound("record");
        // "id" is excluded from the merge, so the record keeps the id it was created with.
        merge(*stored, *changes, { "id" });
        persist(business);
        return BackendReply::ok(stored->deepCopy());
    });
}

BackendReply BackendState::searchCompanies(std::string_view term) const
{
    std::lock_guard lock(m_mutex);
    // Searched under the lock because setCompanies can replace m_companies concurrently.
    return BackendReply::ok(CompanyRegister::search(*m_companies, term));
}

void BackendState::setCompanies(const Value& companies)
{
    auto list = companies.array();
    std::lock_guard lock(m_mutex);
    // Anything that is not an array becomes an empty list, and every search then finds nothing.
    m_companies = list ? list->deepCopy() : Array::make();
}

BackendReply BackendState::storePhoto(
    std::optional<std::string> key, std::string bytes, std::string contentType)
{
    // Size checks run before the lock. The limit is inclusive: exactly 10485760 bytes is accepted.
    if (bytes.empty())
        return badRequest("The photo is empty");
    if (bytes.size() > kMaximumPhotoSize)
        return BackendReply::error(413, "PayloadTooLargeError", "The photo is too large");
    std::lock_guard lock(m_mutex);
    // A PUT to an existing key replaces that photo through operator[]. POST gets a fresh 24-digit
    // hex key.
    auto name = key ? *key : randomHex(24);
    m_photos[name]
        = Photo { std::move(bytes), contentType.empty() ? "application/octet-stream" : contentType };
    persistPhoto(name);
    return BackendReply::ok(Dictionary::make({ { "key", name } }));
}

BackendReply BackendState::photo(std::string_view key) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_photos.find(key);
    if (it == m_photos.end())
        return notFound("photo");
    return BackendReply::bytes(it->second.bytes, it->second.contentType);
}

BackendReply BackendState::configuration() const
{
    std::lock_guard lock(m_mutex);
    return BackendReply::ok(m_configuration.deepCopy());
}

void BackendState::setConfiguration(const Value& document)
{
    std::lock_guard lock(m_mutex);
    m_configuration = document.deepCopy();
}

ArrayRef BackendState::freelancers() const
{
    std::lock_guard lock(m_mutex);
    auto list = Array::make();
    for (const auto& [id, freelancer] : m_freelancers) {
        // Includes the password, unlike the freelancer route's reply.
        list->append(Dictionary::make(
            { { "id", id }, { "email", freelancer.email }, { "password", freelancer.password } }));
    }
    return list;
}

ArrayRef BackendState::businesses() const
{
    std::lock_guard lock(m_mutex);
    auto list = Array::make();
    for (const auto& [id, business] : m_businesses) {
        // Works on a deep copy, so adding "freelancerId" and the child records leaves the stored
        // record unchanged.
        auto record = business.record->deepCopy();
        record->set("freelancerId", business.freelancerId);
        if (business.vatRegistration)
            record->set("vat-registration", business.vatRegistration->deepCopy());
        if (business.bankAccount)
            record->set("bank-account", business.bankAccount->deepCopy());
        list->append(record);
    }
    return list;
}

}
