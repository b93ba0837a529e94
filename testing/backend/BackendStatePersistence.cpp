/*
 * Loads the back-end state from its SQLite file once, then writes each change back. keepIn() opens
 * the file and takes in its contents. The persist functions translate in-memory records into
 * BackendStateFile rows, storing dictionaries as JSON text. Every persist function does nothing
 * while no file is set, so the state stays in memory only.
 */
#include "testing/backend/BackendState.h"

#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Json.h"
#include "testing/backend/BackendStateFile.h"
#include "testing/backend/Text.h"

#include <stdexcept>

// The back-end state in its SQLite file (BackendStateFile): taken in once, then written through change by
// change.
namespace testing {

using platform::foundation::DictionaryRef;

namespace {

// A null record is stored as "", which record() reads back as null.
std::string text(const DictionaryRef& record)
{
    return record ? platform::foundation::toJson(record) : "";
}

// The record of a JSON text that text() wrote: null for "".
DictionaryRef record(const std::string& json, const std::string& what)
{
    if (json.empty())
        return nullptr;
    // Text that is not a JSON object throws instead of loading a partial state.
    auto parsed = platform::foundation::parseJson(json).value.dictionary();
    if (!parsed)
        throw std::runtime_error("the state file holds a damaged " + what);
    return parsed;
}

}

BackendState::~BackendState() = default;

void BackendState::keepIn(const std::filesystem::path& path)
{
    // Opened before the lock, so a failing open throws without touching m_file.
    auto file = std::make_unique<BackendStateFile>(path);
    std::lock_guard lock(m_mutex);
    // Set before load(), which reads through m_file.
    m_file = std::move(file);
    load();
}

void BackendState::load()
{
    auto contents = m_file->load();
    m_nextId = contents.nextId;
    // Entries are assigned by key without clearing the maps, so in-memory entries whose keys are
    // not in the file remain.
    for (auto& freelancer : contents.freelancers) {
        m_freelancers[freelancer.id] = Freelancer { freelancer.id, std::move(freelancer.email),
            std::move(freelancer.password), freelancer.businessId };
    }
    for (auto& token : contents.tokens)
        m_tokens[std::move(token.token)] = token.freelancerId;
    for (const auto& business : contents.businesses) {
        m_businesses[business.id] = Business { business.freelancerId, record(business.record, "business"),
            record(business.vatRegistration, "VAT registration"),
            record(business.bankAccount, "bank account") };
        // VAT registration and bank account may be empty, but a business needs its record.
        if (!m_businesses[business.id].record)
            throw std::runtime_error("the state file holds a business without its record");
    }
    for (const auto& invoice : contents.invoices) {
        auto stored = record(invoice.record, "invoice");
        if (!stored)
            throw std::runtime_error("the state file holds an invoice without its record");
        m_invoices[invoice.id] = Invoice { invoice.businessId, stored };
    }
    for (auto& photo : contents.photos)
        m_photos[std::move(photo.key)] = Photo { std::move(photo.bytes), std::move(photo.contentType) };
}

bool BackendState::knowsEmail(std::string_view email) const
{
    std::lock_guard lock(m_mutex);
    // Case-insensitive: both sides are lowercased before comparing, scanning every freelancer.
    auto wanted = lowercase(std::string(email));
    for (const auto& [id, freelancer] : m_freelancers) {
        if (lowercase(freelancer.email) == wanted)
            return true;
    }
    return false;
}

void BackendState::persist(const Freelancer& freelancer)
{
    if (m_file)
        m_file->save(BackendStateFile::Freelancer { freelancer.id, freelancer.email, freelancer.password,
                         freelancer.businessId },
            m_nextId);
}

void BackendState::persist(const Business& business)
{
    if (m_file)
        m_file->save(
            BackendStateFile::Business { business.record->get("id").integerValue(), business.freelancerId,
                text(business.record), text(business.vatRegistration), text(business.bankAccount) },
            m_nextId);
}

void BackendState::persist(std::int64_t invoiceId, const Invoice& invoice)
{
    if (m_file)
        m_file->save(
            BackendStateFile::Invoice { invoiceId, invoice.businessId, text(invoice.record) }, m_nextId);
}

void BackendState::persistToken(const std::string& token, std::int64_t freelancerId)
{
    if (m_file)
        m_file->save(BackendStateFile::Token { token, freelancerId });
}

void BackendState::persistPhoto(const std::string& key)
{
    if (m_file) {
        // The photo must already be in m_photos, or at() throws.
        const auto& photo = m_photos.at(key);
        m_file->save(BackendStateFile::Photo { key, photo.bytes, photo.contentType });
    }
}

}
