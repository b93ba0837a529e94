/*
 * Checks Resource, a record dictionary tied to a REST repository, against a scripted backend. It
 * covers updating the record and creating, reading, adding and deleting child records under a
 * relation name. Each test scripts the next server answer with m_server.scriptNext and calls the
 * action with callbacks from an OutcomeLog. It then waits with settle and checks which callback
 * ran, the request that went out, and the record afterwards. Failed calls leave the record as it
 * was, and a record with no repository reports an error without sending anything.
 */
#include "ZorvikAPI/models/Resource.h"
#include "ZorvikAPI/repositories/Repository.h"
#include "ZorvikAPI/tests/BackendFixture.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"

#include <gtest/gtest.h>

namespace zorvik::api::test {
namespace {

using platform::foundation::Array;
using platform::foundation::Dictionary;
using platform::foundation::DictionaryRef;
using platform::foundation::Value;
using ::testing::ServerResponse;

class ResourceTest : public BackendTest {
protected:
    /// A record {"id": 3, "name": "Ada Ltd", "town": "Leeds"} from the collection /api/businesses.
    Resource business()
    {
        Resource record(Dictionary::make({ { "id", 3 }, { "name", "Ada Ltd" }, { "town", "Leeds" } }));
        // The repository gives the record its URLs. Without it, every action reports an error, as
        // the test without a repository shows.
        record.setRepository(repositoryAt("/api/businesses"));
        return record;
    }
};

// The PUT body is only the changes. The answer is merged into the record: "name" is replaced,
// "updated" is added, and "town" and the id stay.
TEST_F(ResourceTest, UpdateSendsTheChangesAndMergesTheAnswer)
{
    Resource record = business();
    m_server.scriptNext(
        ServerResponse::json(200, Dictionary::make({ { "name", "Ada plc" }, { "updated", "yes" } })));
    OutcomeLog log;
    record.updateWithChanges(
        Dictionary::make({ { "name", "Ada plc" } }), log.note("ok"), log.note("notFound"), log.failure());
    settle(log);

    EXPECT_EQ(log.only(), "ok");
    EXPECT_EQ(lastRequest().method, "PUT");
    // The changes hold no "id", so they go to the repository's URL itself.
    EXPECT_EQ(lastRequest().path, "/api/businesses");
    EXPECT_EQ(lastRequest().json(), Value(Dictionary::make({ { "name", "Ada plc" } })));
    EXPECT_EQ(record.record()->get("name"), Value("Ada plc"));
    EXPECT_EQ(record.record()->get("updated"), Value("yes"));
    EXPECT_EQ(record.record()->get("town"), Value("Leeds"));
    EXPECT_EQ(record.identifier(), Value(3));
}

// A 204 answer has no body, so the changes sent are merged instead. An "id" in the changes puts it
// on the path. No not-found callback is given here.
TEST_F(ResourceTest, UpdateWithAnEmptyAnswerKeepsTheChangesSent)
{
    Resource record = business();
    m_server.scriptNext(ServerResponse::empty(204));
    OutcomeLog log;
    record.updateWithChanges(
        Dictionary::make({ { "id", 3 }, { "logo", "http://logo" } }), log.note("ok"), nullptr, log.failure());
    settle(log);
    EXPECT_EQ(log.only(), "ok");
    EXPECT_EQ(lastRequest().path, "/api/businesses/3");
    EXPECT_EQ(record.record()->get("logo"), Value("http://logo"));
}

// A 404 goes to the not-found callback, and any other failure goes to the error callback. The
// "Wrong" name in the answer never reaches the record.
TEST_F(ResourceTest, AFailedUpdateLeavesTheRecordAsItWas)
{
    for (int status : { 404, 500 }) {
        SCOPED_TRACE(status);
        Resource record = business();
        // A deep copy, so the snapshot cannot change along with the record.
        auto before = record.record()->deepCopy();
        m_server.scriptNext(ServerResponse::json(status, Dictionary::make({ { "name", "Wrong" } })));
        OutcomeLog log;
        record.updateWithChanges(
            Dictionary::make({ { "name", "Ada plc" } }), log.note("ok"), log.note("notFound"), log.failure());
        settle(log);
        EXPECT_EQ(log.only(), status == 404 ? "notFound" : "error");
        EXPECT_TRUE(record.record()->equals(*before));
    }
}

// Each of the four actions gets its own log. All four must end in "error", and the server must
// receive no request.
TEST_F(ResourceTest, ActionsOnARecordWithoutARepositoryReportAnError)
{
    Resource local(Dictionary::make({ { "id", 3 } }));
    std::vector<OutcomeLog> logs(4);
    local.updateWithChanges(Dictionary::make({ { "name", "x" } }), logs[0].note("ok"),
        logs[0].note("notFound"), logs[0].failure());
    local.createChild(
        Dictionary::make(), "bank-account", logs[1].record(), logs[1].note("exists"), logs[1].failure());
    local.readChild("bank-account", logs[2].value(), logs[2].note("notFound"), logs[2].failure());
    local.deleteChild(Dictionary::make({ { "id", 1 } }), "bank-account", logs[3].note("ok"),
        logs[3].note("notFound"), logs[3].failure());
    for (auto& log : logs) {
        settle(log);
        EXPECT_EQ(log.only(), "error");
    }
    EXPECT_EQ(m_server.requestCount(), 0u);
}

// The POST goes to the parent's URL plus its id and the relation name. The child stored under the
// relation is the server's answer, not the dictionary sent. The same object is handed to the
// callback and given its own repository at the child URL.
TEST_F(ResourceTest, CreateChildStoresTheServersAnswer)
{
    Resource record = business();
    auto sent = Dictionary::make({ { "sort_code", "12-34-56" } });
    m_server.scriptNext(
        ServerResponse::json(201, Dictionary::make({ { "id", 11 }, { "sort_code", "12-34-56" } })));
    OutcomeLog log;
    record.createChild(sent, "bank-account", log.record(), log.note("exists"), log.failure());
    settle(log);

    ASSERT_EQ(log.only(), "ok");
    EXPECT_EQ(lastRequest().method, "POST");
    EXPECT_EQ(lastRequest().path, "/api/businesses/3/bank-account");
    auto stored = record.record()->get("bank-account").dictionary();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored, log.answer.dictionary());
    EXPECT_NE(stored, sent);
    EXPECT_EQ(stored->get("id"), Value(11));
    // Assumes the child's repository is a RESTRepository.
    auto childRepository = std::static_pointer_cast<RESTRepository>(Resource(stored).repository());
    ASSERT_TRUE(childRepository);
    EXPECT_EQ(childRepository->repositoryUrl(), m_server.url("/api/businesses/3/bank-account"));
}

// With an empty 201 answer, the dictionary sent is stored as the child itself and given a
// repository.
TEST_F(ResourceTest, ACreateAnsweredWithAnEmptyBodyKeepsTheRecordSent)
{
    Resource record = business();
    auto sent = Dictionary::make({ { "sort_code", "12-34-56" } });
    m_server.scriptNext(ServerResponse::empty(201));
    OutcomeLog log;
    record.createChild(sent, "bank-account", log.record(), log.note("exists"), log.failure());
    settle(log);
    ASSERT_EQ(log.only(), "ok");
    EXPECT_EQ(record.record()->get("bank-account").dictionary(), sent);
    EXPECT_TRUE(Resource(sent).repository());
}

// A 422 goes to the "exists" callback, and the parent keeps its keys as before.
TEST_F(ResourceTest, ACreateThatExistsLeavesTheParentUntouched)
{
    Resource record = business();
    auto before = record.record()->deepCopy();
    m_server.scriptNext(ServerResponse::json(422, Dictionary::make({ { "id", 1 } })));
    OutcomeLog log;
    record.createChild(
        Dictionary::make(), "vat-registration", log.record(), log.note("exists"), log.failure());
    settle(log);
    EXPECT_EQ(log.only(), "exists");
    EXPECT_TRUE(record.record()->equals(*before));
}

// A new child goes in front of the relation's list unless `inOrder` is set, when it goes at the
// end. Adding 1, then 2, then 3 in order gives [2, 1, 3].
TEST_F(ResourceTest, AddChildPutsNewChildrenFirstUnlessInOrder)
{
    Resource record = business();
    auto add = [&](int identifier, bool inOrder) {
        m_server.scriptNext(ServerResponse::json(201, Dictionary::make({ { "id", identifier } })));
        OutcomeLog log;
        // No "exists" callback is given.
        record.addChild(Dictionary::make(), "notes", inOrder, log.record(), nullptr, log.failure());
        settle(log);
        EXPECT_EQ(log.only(), "ok");
    };
    auto identifiers = [&] {
        std::vector<std::int64_t> list;
        for (auto& note : *record.record()->get("notes").array())
            list.push_back(note.dictionary()->get("id").integerValue());
        return list;
    };

    add(1, false);
    EXPECT_EQ(identifiers(), (std::vector<std::int64_t> { 1 }));
    add(2, false);
    EXPECT_EQ(identifiers(), (std::vector<std::int64_t> { 2, 1 }));
    add(3, true);
    EXPECT_EQ(identifiers(), (std::vector<std::int64_t> { 2, 1, 3 }));
    EXPECT_EQ(lastRequest().path, "/api/businesses/3/notes");
}

// The GET answer array is stored under the relation name and handed to the callback. A later 404
// calls not-found and leaves the stored array in place.
TEST_F(ResourceTest, ReadChildStoresTheAnswerUnderTheRelation)
{
    Resource record = business();
    m_server.scriptNext(ServerResponse::json(200, Array::make({ Dictionary::make({ { "id", 1 } }) })));
    OutcomeLog log;
    record.readChild("notes", log.value(), log.note("notFound"), log.failure());
    settle(log);
    ASSERT_EQ(log.only(), "ok");
    EXPECT_EQ(lastRequest().method, "GET");
    EXPECT_EQ(lastRequest().path, "/api/businesses/3/notes");
    EXPECT_EQ(record.record()->get("notes").array(), log.answer.array());

    m_server.scriptNext(ServerResponse::empty(404));
    OutcomeLog missing;
    record.readChild("notes", missing.value(), missing.note("notFound"), missing.failure());
    settle(missing);
    EXPECT_EQ(missing.only(), "notFound");
    EXPECT_EQ(record.record()->get("notes").array(), log.answer.array());
}

// A failed delete, or one for another child (id 12 against the stored 11), leaves the relation as
// it is. A deep copy of the stored child still clears it, so the match is not by object identity.
// The parent's other keys stay.
TEST_F(ResourceTest, DeleteChildRemovesTheDeletedChildFromTheRelationOnlyOnSuccess)
{
    Resource record = business();
    auto account = Dictionary::make({ { "id", 11 }, { "sort_code", "12-34-56" } });
    record.record()->set("bank-account", account);
    // Returns the one outcome the log noted for this delete.
    auto remove = [&](const DictionaryRef& child, int status) {
        m_server.scriptNext(ServerResponse::empty(status));
        OutcomeLog log;
        record.deleteChild(child, "bank-account", log.note("ok"), log.note("notFound"), log.failure());
        settle(log);
        return log.only();
    };

    for (int status : { 404, 500 }) {
        SCOPED_TRACE(status);
        EXPECT_EQ(remove(account, status), status == 404 ? "notFound" : "error");
        EXPECT_EQ(record.record()->get("bank-account").dictionary(), account);
    }
    EXPECT_EQ(remove(Dictionary::make({ { "id", 12 } }), 204), "ok");
    EXPECT_EQ(lastRequest().path, "/api/businesses/3/bank-account/12");
    EXPECT_EQ(record.record()->get("bank-account").dictionary(), account) << "another child stays";

    EXPECT_EQ(remove(account->deepCopy(), 204), "ok");
    EXPECT_EQ(lastRequest().method, "DELETE");
    EXPECT_EQ(lastRequest().path, "/api/businesses/3/bank-account/11");
    EXPECT_TRUE(record.record()->get("bank-account").isNull());
    EXPECT_EQ(record.record()->get("name"), Value("Ada Ltd"));

    // Clears the request count, so the check after the next call counts only that call.
    m_server.clearRequests();
    // A child with no id ends in "error" before any request is sent.
    EXPECT_EQ(remove(Dictionary::make({ { "sort_code", "12-34-56" } }), 204), "error");
    EXPECT_EQ(m_server.requestCount(), 0u) << "a child without an identifier sends nothing";
}

// "id" is read as the identifier and "date" is parsed from server date text; unreadable text gives
// no date. Setting a null identifier removes the key. Wrapping a null record throws
// std::invalid_argument.
TEST(ResourceRecord, ReadsItsIdentifierDateAndRepository)
{
    Resource record(Dictionary::make({ { "id", "r1" }, { "date", "2016-03-01T09:15:00.000+0100" } }));
    EXPECT_EQ(record.identifier(), Value("r1"));
    ASSERT_TRUE(record.date());
    EXPECT_EQ(record.date()->secondsSince1970, 1456820100);
    EXPECT_EQ(record.repository(), nullptr);

    record.record()->set("date", "yesterday");
    EXPECT_FALSE(record.date());
    record.setIdentifier(Value());
    EXPECT_FALSE(record.record()->contains("id"));

    // A copy of the record copies its keys only.
    record.setRepository(std::make_shared<RESTRepository>(nullptr, "http://127.0.0.1:9/x"));
    // The repository is not among the record's keys, so a shallow copy of the record has none.
    EXPECT_EQ(Resource(record.record()->shallowCopy()).repository(), nullptr);
    EXPECT_THROW(Resource(nullptr), std::invalid_argument);
}

}
}
