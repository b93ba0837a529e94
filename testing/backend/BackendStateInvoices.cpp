/*
 * Implements the invoice routes and test helpers of BackendState over the in-memory m_invoices
 * map. Route handlers reach an invoice through withBusiness, then withInvoice, which only exposes
 * invoices of the path's business that are not soft-deleted. storeInvoice is the single place that
 * fills defaults, assigns the identifier and persists a new invoice. Every change to an invoice
 * record is written through persist() right after it is made in memory.
 */
#include "testing/backend/BackendState.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"
#include "testing/backend/BackendStateInternal.h"

#include <algorithm>

// The invoice routes of the back-end state: creation with its reference check, the filtered list, reads,
// changes with their folders, deletion, and what tests set and read of the invoices.
namespace testing {

using namespace routes;
using platform::foundation::Array;
using platform::foundation::ArrayRef;
using platform::foundation::Date;
using platform::foundation::Dictionary;
using platform::foundation::DictionaryRef;
using platform::foundation::Value;

namespace {

// Query parameter names of the form filter[where][key] select invoices whose field key matches the
// parameter's value.
constexpr std::string_view kWherePrefix { "filter[where][" };

// Does a stored value match a query value? Booleans match 1/0 and true/false.
bool matches(const Value& stored, std::string_view wanted)
{
    if (auto flag = stored.boolean())
        return *flag ? (wanted == "1" || wanted == "true") : (wanted == "0" || wanted == "false");
    if (stored.isNull())
        return wanted == "null";
    // Strings and numbers are compared by their stringValue() text. Dictionaries and arrays never
    // match.
    if (stored.string() || stored.integer() || stored.number())
        return stored.stringValue() == wanted;
    return false;
}

// True only for an array whose every entry is an object with a string "name". An empty array
// passes.
bool validFolders(const Value& folders)
{
    auto entries = folders.array();
    if (!entries)
        return false;
    return std::all_of(entries->begin(), entries->end(), [](const Value& entry) {
        auto record = entry.dictionary();
        return record && record->get("name").string();
    });
}

}

// The same 404 answer covers an unknown id, an invoice of another business and a deleted invoice.
// Because of this, *path.resourceId is always present inside `route`.
BackendReply BackendState::withInvoice(const Path& path, const std::function<BackendReply(Invoice&)>& route)
{
    return withBusiness(path, [&](Business& business) {
        auto it = path.resourceId ? m_invoices.find(*path.resourceId) : m_invoices.end();
        if (it == m_invoices.end() || it->second.businessId != business.record->get("id").integerValue()
            || it->second.record->get("is_deleted").boolValue())
            return notFound("invoice");
        return route(it->second);
    });
}

BackendReply BackendState::createInvoice(const Path& path, const Value& body)
{
    return withBusiness(path, [&](Business& business) {
        // Server-owned fields are stripped from the body, so storeInvoice always sets id and
        // is_deleted itself and supplies defaults for sent and folders.
        auto record = recordFrom(body, { "id", "sent", "folders", "is_deleted" });
        if (!record)
            return notAnObject();
        auto businessId = business.record->get("id").integerValue();
        // A reference must be unique among the business's invoices that are not deleted, so a
        // deleted invoice's reference can be reused. An absent or empty reference skips the check.
        if (auto reference = nonEmptyString(*record, "reference")) {
            for (const auto& [id, invoice] : m_invoices) {
                if (invoice.businessId == businessId && !invoice.record->get("is_deleted").boolValue()
                    && invoice.record->get("reference") == Value(*reference))
                    return alreadyExists("An invoice with this reference already exists");
            }
        }
        storeInvoice(businessId, record);
        return BackendReply::ok(record->deepCopy());
    });
}

std::int64_t BackendState::storeInvoice(std::int64_t businessId, DictionaryRef record)
{
    if (!record->contains("sent"))
        record->set("sent", nowText());
    if (!record->contains("folders"))
        record->set("folders",
            Array::make({ Dictionary::make({ { "name", "todo" }, { "date", record->get("sent") } }) }));
    // The identifier comes from the state's shared counter. persist() then saves m_nextId
    // alongside the row.
    auto id = nextId();
    record->set("id", id);
    record->set("is_deleted", false);
    auto stored = m_invoices.emplace(id, Invoice { businessId, std::move(record) });
    persist(id, stored.first->second);
    return id;
}

BackendReply BackendState::invoices(const Path& path, const Query& query)
{
    return withBusiness(path, [&](Business& business) {
        auto businessId = business.record->get("id").integerValue();
        auto list = Array::make();
        // Walks the map backwards. Deleted invoices are listed too unless a filter on is_deleted
        // excludes them.
        for (auto it = m_invoices.rbegin(); it != m_invoices.rend(); ++it) {
            if (it->second.businessId != businessId)
                continue;
            const auto& record = *it->second.record;
            bool wanted = std::all_of(query.begin(), query.end(), [&](const auto& parameter) {
                const auto& [name, value] = parameter;
                // Parameters of any other shape do not restrict the list.
                if (!name.starts_with(kWherePrefix) || !name.ends_with("]"))
                    return true;
                // For "filter[where][paid]", the 14-character prefix is dropped, leaving "paid]",
                // and then the closing bracket is removed, leaving "paid".
                auto key = std::string_view(name).substr(kWherePrefix.size());
                key.remove_suffix(1);
                return matches(record.get(key), value);
            });
            if (wanted)
                list->append(record.deepCopy());
        }
        return BackendReply::ok(list);
    });
}

BackendReply BackendState::invoice(const Path& path)
{
    return withInvoice(path, [](Invoice& invoice) { return BackendReply::ok(invoice.record->deepCopy()); });
}

BackendReply BackendState::updateInvoice(const Path& path, const Value& body)
{
    return withInvoice(path, [&](Invoice& invoice) {
        // The body may change sent and folders but never id or is_deleted.
        auto changes = recordFrom(body, { "id", "is_deleted" });
        if (!changes)
            return notAnObject();
        if (changes->contains("folders") && !validFolders(changes->get("folders")))
            return badRequest("folders must be a list of entries with a name");
        // Folder entries that lack a date all receive the same current time. The entries belong to
        // the deep copy, so merge() stores the dated versions.
        if (auto folders = changes->get("folders").array()) {
            auto date = nowText();
            for (const auto& entry : *folders) {
                if (auto folder = entry.dictionary(); !folder->contains("date"))
                    folder->set("date", date);
            }
        }
        merge(*invoice.record, *changes, {});
        persist(*path.resourceId, invoice);
        return BackendReply::ok(invoice.record->deepCopy());
    });
}

BackendReply BackendState::deleteInvoice(const Path& path)
{
    return withInvoice(path, [&](Invoice& invoice) {
        // A soft delete: the record stays in memory and in the file, only hidden from withInvoice
        // and from reference checks.
        invoice.record->set("is_deleted", true);
        persist(*path.resourceId, invoice);
        return BackendReply::ok(Dictionary::make({ { "count", 1 } }));
    });
}

std::optional<std::vector<std::int64_t>> BackendState::addInvoices(
    std::int64_t freelancerId, const Array& invoices)
{
    std::vector<DictionaryRef> records;
    records.reserve(invoices.size());
    // All entries are checked before the lock is taken. A single non-object entry stores nothing.
    for (const auto& invoice : invoices) {
        auto record = recordFrom(invoice, { "id", "is_deleted" });
        if (!record)
            return std::nullopt;
        records.push_back(std::move(record));
    }
    std::lock_guard lock(m_mutex);
    auto owner = m_freelancers.find(freelancerId);
    // The invoices go to the freelancer's business, so a freelancer without one is refused.
    if (owner == m_freelancers.end() || !owner->second.businessId)
        return std::nullopt;
    std::vector<std::int64_t> ids;
    ids.reserve(records.size());
    for (auto& record : records)
        ids.push_back(storeInvoice(*owner->second.businessId, std::move(record)));
    return ids;
}

// Does not check is_deleted, so a deleted invoice can also have its sent date set.
bool BackendState::setInvoiceSent(std::int64_t invoiceId, Date date)
{
    std::lock_guard lock(m_mutex);
    auto it = m_invoices.find(invoiceId);
    if (it == m_invoices.end())
        return false;
    it->second.record->set("sent", dateText(date));
    persist(invoiceId, it->second);
    return true;
}

ArrayRef BackendState::invoices() const
{
    std::lock_guard lock(m_mutex);
    auto list = Array::make();
    // Includes deleted invoices and adds businessId to each copy, since stored records carry no
    // owner.
    for (auto it = m_invoices.rbegin(); it != m_invoices.rend(); ++it) {
        auto record = it->second.record->deepCopy();
        record->set("businessId", it->second.businessId);
        list->append(record);
    }
    return list;
}

}
