/*
 * Resource is a view onto a shared record dictionary that must not be null, together with the
 * plumbing for server calls. The record's Repository rides on it as an attachment, and child
 * repositories come from that repository and the record's id. Each asynchronous helper sends one
 * request, writes the answer into the record and only then calls the caller's optional callback. A
 * missing repository or child is reported through the error block, and no request is sent.
 */
#include "ZorvikAPI/models/Resource.h"

#include "ZorvikAPI/foundation_categories/ServerDate.h"
#include "ZorvikAPI/repositories/Repository.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"

#include <stdexcept>
#include <vector>

namespace zorvik::api {

using platform::foundation::Array;
using platform::foundation::Date;
using platform::foundation::DictionaryRef;
using platform::foundation::Value;

Resource::Resource(DictionaryRef record)
    : m_record(std::move(record))
{
    // The methods dereference m_record without checking, so a null record is refused here by
    // throwing std::invalid_argument.
    if (!m_record)
        throw std::invalid_argument("A record view needs a record");
}

Value Resource::identifier() const
{
    return m_record->get("id");
}

void Resource::setIdentifier(const Value& identifier) const
{
    m_record->set("id", identifier);
}

std::optional<Date> Resource::date() const
{
    Value date = m_record->get("date");
    // A string date is parsed as a server date; any other value is read through date().
    if (auto text = date.string())
        return fromServerDateString(*text);
    return date.date();
}

std::optional<std::string> Resource::text(std::string_view key) const
{
    Value value = m_record->get(key);
    // Values that are not strings, numbers included, give nullopt rather than being converted.
    if (auto string = value.string())
        return *string;
    return std::nullopt;
}

void Resource::setAnnouncing(std::string_view key, Value value, std::string_view property) const
{
    // For instance, setAnnouncing("total", v, "formattedTotal") stores total and then announces an
    // empty Change for formattedTotal.
    m_record->set(key, std::move(value));
    // Storing already told the observers of a key that shares the accessor's name.
    if (property != key)
        m_record->announce(property, platform::foundation::Change {});
}

std::shared_ptr<Repository> Resource::repository() const
{
    // The repository is an attachment of the record, not of this view, so views built on the same
    // record share it.
    return m_record->attachment(kRepositoryAssociationKey);
}

void Resource::setRepository(std::shared_ptr<Repository> repository) const
{
    m_record->setAttachment(kRepositoryAssociationKey, std::move(repository));
}

std::shared_ptr<Repository> Resource::childRepository(std::string_view relation) const
{
    auto repository = this->repository();
    // A child repository is derived from the record's id and the relation; with no repository the
    // result is null, which the helpers below report as an error.
    return repository ? repository->childWithResourceId(identifier(), relation) : nullptr;
}

void Resource::updateWithChanges(
    const DictionaryRef& changes, Block updated, Block notFound, ErrorBlock error) const
{
    auto repository = this->repository();
    if (!repository) {
        reportLocalError(error, "The record has no repository to save its changes through");
        return;
    }
    repository->update(
        changes,
        [record = m_record, changes, updated = std::move(updated)](const Value& answer) {
            // A dictionary answer is merged over the record; otherwise the sent changes are
            // merged, so the record shows the update either way. Merging only adds or overwrites
            // keys and never removes any.
            if (auto merged = answer.dictionary())
                record->addEntries(*merged);
            else if (changes)
                record->addEntries(*changes);
            if (updated)
                updated();
        },
        std::move(notFound), std::move(error));
}

void Resource::createChildSaving(const DictionaryRef& child, const std::string& relation, SaveChild saveChild,
    RecordBlock ok, Block childExists, ErrorBlock error) const
{
    auto repository = childRepository(relation);
    if (!repository || !child) {
        reportLocalError(error, repository ? "There is no record to create" : "The record has no repository");
        return;
    }
    repository->create(
        child,
        [child, repository, saveChild = std::move(saveChild), ok = std::move(ok)](const Value& answer) {
            DictionaryRef created = answer.dictionary();
            // When the server returns no record, the sent child stands in for it and is given the
            // child repository, so later calls on it reach the same relation.
            if (!created) {
                created = child;
                created->setAttachment(kRepositoryAssociationKey, repository);
            }
            // saveChild stores the record before ok runs, so ok already sees the parent holding
            // it.
            saveChild(created);
            if (ok)
                ok(created);
        },
        std::move(childExists), std::move(error));
}

void Resource::createChild(const DictionaryRef& child, const std::string& relation, RecordBlock ok,
    Block childExists, ErrorBlock error) const
{
    // A single child replaces whatever the relation held before.
    createChildSaving(
        child, relation,
        [record = m_record, relation](const DictionaryRef& created) { record->set(relation, created); },
        std::move(ok), std::move(childExists), std::move(error));
}

void Resource::addChild(const DictionaryRef& child, const std::string& relation, bool inOrder, RecordBlock ok,
    Block childExists, ErrorBlock error) const
{
    createChildSaving(
        child, relation,
        [record = m_record, relation, inOrder](const DictionaryRef& created) {
            // With no list yet, a one-element list is made. Otherwise inOrder false puts the child
            // at index 0 and inOrder true puts it at the end.
            auto children = record->get(relation).array();
            if (!children)
                record->set(relation, Array::make({ created }));
            else if (inOrder)
                children->append(created);
            else
                children->insert(0, created);
        },
        std::move(ok), std::move(childExists), std::move(error));
}

void Resource::readChild(const std::string& relation, ValueBlock ok, Block notFound, ErrorBlock error) const
{
    auto repository = childRepository(relation);
    if (!repository) {
        reportLocalError(error, "The record has no repository");
        return;
    }
    // No query is sent. A null answer leaves the stored relation as it was, but it still reaches
    // ok.
    repository->read(
        nullptr,
        [record = m_record, relation, ok = std::move(ok)](const Value& answer) {
            if (!answer.isNull())
                record->set(relation, answer);
            if (ok)
                ok(answer);
        },
        std::move(notFound), std::move(error));
}

void Resource::deleteChild(
    const DictionaryRef& child, const std::string& relation, Block ok, Block notFound, ErrorBlock error) const
{
    auto repository = childRepository(relation);
    if (!repository || !child) {
        reportLocalError(error, repository ? "There is no record to delete" : "The record has no repository");
        return;
    }
    repository->remove(
        child,
        [record = m_record, child, relation, ok = std::move(ok)] {
            Value held = record->get(relation);
            // A single held child equal to the deleted one is removed together with its key; a
            // held list loses every equal element.
            if (auto single = held.dictionary(); single && single->equals(*child)) {
                record->remove(relation);
            } else if (auto list = held.array()) {
                std::vector<std::size_t> removed;
                for (std::size_t index = 0; index < list->size(); ++index) {
                    auto element = list->at(index).dictionary();
                    if (element && element->equals(*child))
                        removed.push_back(index);
                }
                // Indices are removed from the highest down so that earlier removals do not shift
                // those still to come: for matches at 1 and 3, index 3 goes first.
                for (auto index = removed.rbegin(); index != removed.rend(); ++index)
                    list->removeAt(*index);
                // A Removal change is announced only for list removals, naming the indices as they
                // were before removal, in ascending order.
                if (!removed.empty())
                    record->announce(relation,
                        platform::foundation::Change {
                            platform::foundation::Change::Kind::Removal, removed });
            }
            if (ok)
                ok();
        },
        std::move(notFound), std::move(error));
}

void Resource::readChildOfType(const std::string& relation, const DictionaryRef& query, Value::Type expected,
    ValueBlock ok, Block notFound, ErrorBlock error) const
{
    auto repository = childRepository(relation);
    if (!repository) {
        reportLocalError(error, "The record has no repository");
        return;
    }
    repository->read(
        query,
        [record = m_record, relation, expected, ok = std::move(ok), error](const Value& answer) {
            // An answer of the wrong type becomes unexpectedAnswerError and is neither stored nor
            // given to ok. error is copied into this callback rather than moved because it is also
            // handed to the repository for its own failures.
            if (answer.type() != expected) {
                reportError(error, unexpectedAnswerError());
                return;
            }
            record->set(relation, answer);
            if (ok)
                ok(answer);
        },
        std::move(notFound), error);
}

}
