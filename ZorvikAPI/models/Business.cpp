/*
 * Business wraps a business record dictionary. Its accessors read the record's fields, and its
 * asynchronous methods create, read, update and delete its VAT registration, bank account and
 * invoices through the record's repository, storing the server's answers back into the record.
 * Every callback is optional, and each lambda tests it before calling. The Resource helpers these
 * methods use report a local error, without sending a request, when the record has no repository.
 */
#include "ZorvikAPI/models/Business.h"

#include "ZorvikAPI/models/BankAccount.h"
#include "ZorvikAPI/models/Invoice.h"
#include "ZorvikAPI/models/VATRegistration.h"
#include "ZorvikAPI/repositories/Repository.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"

#include <vector>

namespace zorvik::api {

using platform::foundation::Array;
using platform::foundation::ArrayRef;
using platform::foundation::Change;
using platform::foundation::Dictionary;
using platform::foundation::DictionaryRef;
using platform::foundation::Value;

namespace {

// The relation name under which invoices are both stored in the record and asked of the
// repository.
constexpr std::string_view kInvoices = "invoices";

/// Makes `target` hold exactly the entries of `source`.
void replaceContents(const DictionaryRef& target, const Dictionary& source)
{
    // Stale keys are collected first and removed afterwards, so the entries are not changed while
    // they are being walked.
    std::vector<std::string> stale;
    for (auto& entry : target->entries()) {
        if (!source.contains(entry.first))
            stale.push_back(entry.first);
    }
    for (auto& key : stale)
        target->remove(key);
    // addEntries then overwrites the kept keys and adds new ones: for a target {a, b} and a source
    // {b, c}, the result holds b and c, with b taking the source's value.
    target->addEntries(source);
}

}

Business Business::withName(std::string_view name)
{
    // Builds a new record holding only the name; the other text accessors give nullopt until their
    // keys are set.
    return Business(Dictionary::make({ { "name", name } }));
}

Business Business::withName(std::string_view name, std::string_view registrationNumber,
    std::string_view addressLine1, std::string_view addressLine2, std::string_view town,
    std::string_view county, std::string_view postCode, std::string_view country)
{
    return Business(Dictionary::make({
        { "name", name },
        { "registration_number", registrationNumber },
        { "address_line_1", addressLine1 },
        { "address_line_2", addressLine2 },
        { "town", town },
        { "county", county },
        { "post_code", postCode },
        { "country", country },
    }));
}

std::optional<std::string> Business::name() const
{
    return text("name");
}
std::optional<std::string> Business::registrationNumber() const
{
    return text("registration_number");
}
std::optional<std::string> Business::addressLine1() const
{
    return text("address_line_1");
}
std::optional<std::string> Business::addressLine2() const
{
    return text("address_line_2");
}
std::optional<std::string> Business::town() const
{
    return text("town");
}
std::optional<std::string> Business::county() const
{
    return text("county");
}
std::optional<std::string> Business::postCode() const
{
    return text("post_code");
}
std::optional<std::string> Business::country() const
{
    return text("country");
}
std::optional<std::string> Business::documentsFolder() const
{
    // The documents folder is kept under the server's "shared_link" key.
    return text("shared_link");
}
std::optional<std::string> Business::logo() const
{
    return text("logo");
}

ArrayRef Business::invoices() const
{
    // The invoices as last stored in the record, or null when it holds none; invoices(found,
    // notFound, error) refreshes them from the server.
    return m_record->get(kInvoices).array();
}

std::optional<VATRegistration> Business::vatRegistration() const
{
    // Gives nullopt when "vat-registration" is missing or is not a dictionary; the asynchronous
    // overload fetches it instead.
    if (auto record = m_record->get("vat-registration").dictionary())
        return VATRegistration(record);
    return std::nullopt;
}

std::optional<BankAccount> Business::bankAccount() const
{
    if (auto record = m_record->get("bank-account").dictionary())
        return BankAccount(record);
    return std::nullopt;
}

void Business::setLogo(std::string_view logoUrl, Block ok, Block notFound, ErrorBlock error) const
{
    // Only the logo key is sent; updateWithChanges merges the server's answer, or these changes,
    // into the record before ok runs.
    updateWithChanges(
        Dictionary::make({ { "logo", logoUrl } }), std::move(ok), std::move(notFound), std::move(error));
}

void Business::createVATRegistration(const VATRegistration& registration, RecordOutcome<VATRegistration> ok,
    Block alreadyExists, ErrorBlock error) const
{
    // createChild stores the created record under "vat-registration", replacing any record already
    // held there, before ok sees it wrapped.
    createChild(
        registration.record(), "vat-registration",
        [ok = std::move(ok)](const DictionaryRef& created) {
            if (ok)
                ok(VATRegistration(created));
        },
        std::move(alreadyExists), std::move(error));
}

void Business::createBankAccount(
    const BankAccount& account, RecordOutcome<BankAccount> ok, Block alreadyExists, ErrorBlock error) const
{
    createChild(
        account.record(), "bank-account",
        [ok = std::move(ok)](const DictionaryRef& created) {
            if (ok)
                ok(BankAccount(created));
        },
        std::move(alreadyExists), std::move(error));
}

void Business::vatRegistration(RecordOutcome<VATRegistration> found, Block notFound, ErrorBlock error) const
{
    // No query is sent. An answer that is not a dictionary goes to error rather than found, and a
    // dictionary answer is stored under "vat-registration" first.
    readChildOfType(
        "vat-registration", nullptr, Value::Type::Dictionary,
        [found = std::move(found)](const Value& answer) {
            if (found)
                found(VATRegistration(answer.dictionary()));
        },
        std::move(notFound), std::move(error));
}

void Business::bankAccount(RecordOutcome<BankAccount> found, Block notFound, ErrorBlock error) const
{
    readChildOfType(
        "bank-account", nullptr, Value::Type::Dictionary,
        [found = std::move(found)](const Value& answer) {
            if (found)
                found(BankAccount(answer.dictionary()));
        },
        std::move(notFound), std::move(error));
}

void Business::invoices(ArrayBlock found, Block notFound, ErrorBlock error) const
{
    // Deleted invoices are left out by the query filter[where][is_deleted]=0. The answer must be
    // an array, and it replaces the record's invoices list.
    readChildOfType(
        std::string(kInvoices), Dictionary::make({ { "filter[where][is_deleted]", 0 } }), Value::Type::Array,
        [found = std::move(found)](const Value& answer) {
            if (found)
                found(answer.array());
        },
        std::move(notFound), std::move(error));
}

void Business::sendInvoice(
    const Invoice& invoice, RecordOutcome<Invoice> ok, Block alreadyExists, ErrorBlock error) const
{
    // An invoice without a sender is refused through error before any request is made.
    if (!invoice.from()) {
        reportLocalError(error, "The invoice has no sender");
        return;
    }
    invoice.detachSenderInvoices();
    // With inOrder false the sent invoice goes to index 0 of the business's list, which is the
    // index the Insertion change names; the business record is captured so that observers of its
    // invoices key hear of it.
    addChild(
        invoice.record(), std::string(kInvoices), false,
        [business = m_record, ok = std::move(ok)](const DictionaryRef& sent) {
            business->announce(kInvoices, Change { Change::Kind::Insertion, { 0 } });
            if (ok)
                ok(Invoice(sent));
        },
        std::move(alreadyExists), std::move(error));
}

void Business::deleteInvoice(const Invoice& invoice, Block ok, Block notFound, ErrorBlock error) const
{
    // After the server confirms, deleteChild removes every equal invoice from the stored list and
    // announces their indices.
    deleteChild(
        invoice.record(), std::string(kInvoices), std::move(ok), std::move(notFound), std::move(error));
}

void Business::moveInvoice(
    const Invoice& invoice, std::string_view folder, Block ok, Block notFound, ErrorBlock error) const
{
    // The move is sent as an update of the invoice through the business's invoices repository, so
    // both that repository and the invoice's identifier are needed.
    auto repository = childRepository(kInvoices);
    if (!repository || invoice.identifier().isNull()) {
        reportLocalError(
            error, repository ? "The invoice has no identifier" : "The business has no repository");
        return;
    }
    // The folder history is copied shallowly before appending, so the invoice's stored list is
    // untouched until the server answers: for folders [Inbox] and folder "Paid", the update sends
    // [Inbox, Paid].
    auto history = invoice.folders();
    ArrayRef folders = history ? history->shallowCopy() : Array::make();
    folders->append(Dictionary::make({ { "name", folder } }));
    // The update carries the id, the invoice's current "sent" value and the whole new folders
    // list.
    auto changes = Dictionary::make({
        { "id", invoice.identifier() },
        { "sent", invoice.record()->get("sent") },
        { "folders", folders },
    });
    repository->update(
        changes,
        [moved = invoice.record(), folders, ok = std::move(ok)](const Value& answer) {
            // A dictionary answer replaces the invoice's entries entirely, dropping any keys the
            // server left out; otherwise only the new folders list is stored.
            if (auto refreshed = answer.dictionary())
                replaceContents(moved, *refreshed);
            else
                moved->set("folders", folders);
            if (ok)
                ok();
        },
        std::move(notFound), std::move(error));
}

}
