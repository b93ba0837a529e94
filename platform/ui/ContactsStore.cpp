/*
 * Models the device's contacts database and its permission prompt in one process-wide
 * ContactsDevice guarded by a mutex. requestAccess() asks the modelled user only while the status
 * is NotDetermined, storing the answer chosen by setUserAnswer() and counting the question, then
 * reports on the global dispatch queue. contacts() hands out the stored list only when the status
 * is Authorized. The setters, questionCount(), loadDeviceContacts() and resetDevice() let callers
 * stage that state and inspect it.
 */
#include "platform/ui/ContactsStore.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"

#include <mutex>

namespace platform::ui {

namespace {

struct ContactsDevice {
    std::mutex mutex;
    ContactsAuthorizationStatus status { ContactsAuthorizationStatus::NotDetermined };
    bool userGrants { true };
    std::size_t questions { 0 };
    std::vector<Contact> contacts;
};

ContactsDevice& device()
{
    // A function-local static, created on first use; every function here reads and writes this one
    // instance.
    static ContactsDevice shared;
    return shared;
}

// Answers an empty string for a null value, the string for a string value, and nullopt for any
// other type, which makes loadDeviceContacts() reject the file.
std::optional<std::string> text(const foundation::DictionaryRef& record, const char* key)
{
    auto value = record->get(key);
    if (value.isNull())
        return std::string();
    if (auto string = value.string())
        return *string;
    return std::nullopt;
}

}

ContactsAuthorizationStatus ContactsStore::authorizationStatus()
{
    auto& shared = device();
    std::lock_guard lock(shared.mutex);
    return shared.status;
}

void ContactsStore::requestAccess(AccessCompletion completion) const
{
    // The completion runs on a global-queue thread, not on the caller's.
    foundation::DispatchQueue::global().async([completion = std::move(completion)] {
        auto& shared = device();
        ContactsAuthorizationStatus status;
        {
            std::lock_guard lock(shared.mutex);
            // Only an undecided status asks; later requests reuse the stored answer and leave the
            // question count unchanged.
            if (shared.status == ContactsAuthorizationStatus::NotDetermined) {
                ++shared.questions;
                shared.status = shared.userGrants ? ContactsAuthorizationStatus::Authorized
                                                  : ContactsAuthorizationStatus::Denied;
            }
            status = shared.status;
        }
        // The status is recorded even when no completion was given.
        if (!completion)
            return;
        switch (status) {
        case ContactsAuthorizationStatus::Authorized:
            completion(true, std::nullopt);
            break;
        case ContactsAuthorizationStatus::Restricted:
            completion(false, std::string("Access to contacts is restricted on this device."));
            break;
        case ContactsAuthorizationStatus::Denied:
        case ContactsAuthorizationStatus::NotDetermined:
            completion(false, std::string("Access to contacts was denied."));
            break;
        }
    });
}

std::optional<std::vector<Contact>> ContactsStore::contacts() const
{
    auto& shared = device();
    std::lock_guard lock(shared.mutex);
    if (shared.status != ContactsAuthorizationStatus::Authorized)
        return std::nullopt;
    // Copies the list while the lock is held.
    return shared.contacts;
}

void ContactsStore::setAuthorizationStatus(ContactsAuthorizationStatus status)
{
    auto& shared = device();
    std::lock_guard lock(shared.mutex);
    shared.status = status;
}

void ContactsStore::setUserAnswer(bool grants)
{
    auto& shared = device();
    std::lock_guard lock(shared.mutex);
    shared.userGrants = grants;
}

std::size_t ContactsStore::questionCount()
{
    auto& shared = device();
    std::lock_guard lock(shared.mutex);
    return shared.questions;
}

void ContactsStore::setDeviceContacts(std::vector<Contact> contacts)
{
    auto& shared = device();
    std::lock_guard lock(shared.mutex);
    shared.contacts = std::move(contacts);
}

bool ContactsStore::loadDeviceContacts(const std::filesystem::path& jsonFile)
{
    // Expects a JSON array of objects with givenName and familyName strings (or null) and,
    // optionally, emailAddresses as an array of strings.
    auto content = foundation::Files::readText(jsonFile);
    if (!content)
        return false;
    auto parsed = foundation::parseJson(*content);
    auto records = parsed.ok() ? parsed.value.array() : nullptr;
    if (!records)
        return false;
    std::vector<Contact> contacts;
    for (auto& value : *records) {
        auto record = value.dictionary();
        // Any malformed record fails the whole load; the stored contacts stay as they were, since
        // they are replaced only at the end.
        if (!record)
            return false;
        auto givenName = text(record, "givenName");
        auto familyName = text(record, "familyName");
        if (!givenName || !familyName)
            return false;
        Contact contact { *givenName, *familyName, {} };
        auto addresses = record->get("emailAddresses");
        // A null list leaves the contact with no email addresses.
        if (!addresses.isNull()) {
            auto list = addresses.array();
            if (!list)
                return false;
            for (auto& address : *list) {
                auto string = address.string();
                if (!string)
                    return false;
                contact.emailAddresses.push_back(*string);
            }
        }
        contacts.push_back(std::move(contact));
    }
    // Takes the device lock itself, so none is held here.
    setDeviceContacts(std::move(contacts));
    return true;
}

void ContactsStore::resetDevice()
{
    auto& shared = device();
    std::lock_guard lock(shared.mutex);
    // Returns to the member defaults a fresh process starts with.
    shared.status = ContactsAuthorizationStatus::NotDetermined;
    shared.userGrants = true;
    shared.questions = 0;
    shared.contacts.clear();
}

}
