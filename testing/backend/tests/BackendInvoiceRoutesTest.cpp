#include "testing/backend/Backend.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Json.h"
#include "testing/backend/tests/BackendTestFixture.h"

#include <gtest/gtest.h>

#include <httplib.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace testing {
namespace {

using platform::foundation::Array;
using platform::foundation::Date;
using platform::foundation::Dictionary;
using platform::foundation::Value;

TEST_F(BackendTest, InvoiceLifecycle)
{
    auto account = makeAccount("sam@example.com");
    auto empty = liveInvoices(account);
    ASSERT_EQ(empty.status, 200);
    ASSERT_TRUE(empty.list());
    EXPECT_TRUE(empty.list()->empty());

    // The client's id and sent date are ignored, since the server assigns both.
    auto invoice = Dictionary::make({ { "description", "Fitted kitchen" }, { "reference", "INV-001" },
        { "id", 999 }, { "sent", "1999-01-01T00:00:00.000+0000" } });
    auto sent = client.send("POST", account.businessPath + "/invoices", invoice, account.token);
    ASSERT_EQ(sent.status, 200);
    EXPECT_NE(sent["id"], Value(999));
    EXPECT_EQ(sent["description"], Value("Fitted kitchen"));
    EXPECT_TRUE(isServerDate(sent["sent"].stringValue()));
    auto folders = sent["folders"].array();
    ASSERT_TRUE(folders);
    ASSERT_EQ(folders->size(), 1u);
    EXPECT_EQ(folders->at(0).dictionary()->get("name"), Value("todo"));
    // The first folder is dated the same as sent.
    EXPECT_EQ(folders->at(0).dictionary()->get("date"), sent["sent"]);
    auto second = sendInvoice(account, "INV-002");

    auto listed = liveInvoices(account);
    ASSERT_EQ(listed.list()->size(), 2u);
    // The listing is newest first, so the second invoice comes before the first one sent.
    EXPECT_EQ(listed.list()->at(0).dictionary()->get("id"), second["id"]);
    EXPECT_TRUE(listed.list()->at(1).dictionary()->equals(*sent.object()));

    auto invoicePath = account.businessPath + "/invoices/" + sent["id"].stringValue();
    EXPECT_TRUE(client.send("GET", invoicePath, {}, account.token).object()->equals(*sent.object()));

    auto moved = folders->shallowCopy();
    moved->append(Dictionary::make({ { "name", "done" } }));
    // Only id, sent and folders are sent, yet the description survives, so PUT merges rather than
    // replaces.
    auto update = Dictionary::make({ { "id", sent["id"] }, { "sent", sent["sent"] }, { "folders", moved } });
    auto updated = client.send("PUT", invoicePath, update, account.token);
    ASSERT_EQ(updated.status, 200);
    EXPECT_EQ(updated["description"], Value("Fitted kitchen"));
    auto updatedFolders = updated["folders"].array();
    ASSERT_EQ(updatedFolders->size(), 2u);
    EXPECT_EQ(updatedFolders->at(1).dictionary()->get("name"), Value("done"));
    // The appended folder had no date, so the server dated it.
    EXPECT_TRUE(isServerDate(updatedFolders->at(1).dictionary()->get("date").stringValue()));

    auto deleted = client.send("DELETE", invoicePath, {}, account.token);
    EXPECT_EQ(deleted.status, 200);
    EXPECT_EQ(deleted["count"], Value(1));
    // Deleted invoices drop out of the live listing but stay in an unfiltered one, and a filter on
    // is_deleted 1 shows just them.
    auto remaining = liveInvoices(account);
    ASSERT_EQ(remaining.list()->size(), 1u);
    EXPECT_EQ(remaining.list()->at(0).dictionary()->get("id"), second["id"]);
    auto all = client.send("GET", account.businessPath + "/invoices", {}, account.token);
    EXPECT_EQ(all.list()->size(), 2u);
    auto gone = client.send("GET", account.businessPath + "/invoices",
        Dictionary::make({ { "filter[where][is_deleted]", 1 } }), account.token);
    ASSERT_EQ(gone.list()->size(), 1u);
    EXPECT_EQ(gone.list()->at(0).dictionary()->get("is_deleted"), Value(true));

    // Once deleted, the invoice is gone for reading, updating and deleting again.
    for (const char* method : { "GET", "PUT", "DELETE" }) {
        SCOPED_TRACE(method);
        EXPECT_EQ(client
                      .send(method, invoicePath, method == std::string("PUT") ? Value(update) : Value(),
                          account.token)
                      .status,
            404);
    }
}

TEST_F(BackendTest, InvoiceRulesAndMissingResources)
{
    auto account = makeAccount("sam@example.com");
    auto kim = makeAccount("kim@example.com");
    auto sent = sendInvoice(account, "INV-001");
    // References are unique per business. A repeat gets 422, the same reference at another
    // business is accepted, and an empty reference may repeat.
    EXPECT_EQ(sendInvoice(account, "INV-001").status, 422);
    EXPECT_EQ(sendInvoice(kim, "INV-001").status, 200);
    EXPECT_EQ(sendInvoice(account, "").status, 200);
    EXPECT_EQ(sendInvoice(account, "").status, 200);

    // No body, an array and a string all get 400, both for creating an invoice and for updating
    // the business.
    for (const Value& body : { Value(), Value(Array::make()), Value("text") }) {
        EXPECT_EQ(client.send("POST", account.businessPath + "/invoices", body, account.token).status, 400);
        EXPECT_EQ(client.send("PUT", account.businessPath, body, account.token).status, 400);
    }
    auto invoices = account.businessPath + "/invoices/";
    auto badFolders = Dictionary::make({ { "folders", Array::make({ "todo" }) } });
    // Folders must be dictionaries, so a list of strings gets 400.
    EXPECT_EQ(client.send("PUT", invoices + sent["id"].stringValue(), badFolders, account.token).status, 400);

    struct Case {
        const char* method;
        std::string path;
        std::string token;
    };
    // Every case gets 404: an unknown id, a non-numeric id, deleting an unknown id, kim's own
    // freelancer path with sam's business id, and a route that does not exist.
    const Case missing[] = {
        { "GET", invoices + "123456", account.token },
        { "GET", invoices + "abc", account.token },
        { "DELETE", invoices + "123456", account.token },
        { "GET", kim.freelancerPath + "/business/" + std::to_string(account.businessId) + "/invoices",
            kim.token },
        { "GET", "/api/no-such-route", account.token },
    };
    for (const auto& test : missing) {
        SCOPED_TRACE(test.path);
        EXPECT_EQ(client.send(test.method, test.path, {}, test.token).status, 404);
    }
    auto kimsInvoice = sendInvoice(kim, "INV-009");
    // kim's invoice id under sam's business is 404 too, for reading and for deleting.
    EXPECT_EQ(client.send("GET", invoices + kimsInvoice["id"].stringValue(), {}, account.token).status, 404);
    EXPECT_EQ(
        client.send("DELETE", invoices + kimsInvoice["id"].stringValue(), {}, account.token).status, 404);
}

TEST_F(BackendTest, SetInvoiceSentAndTheClock)
{
    // The fixed clock has a quarter-second fraction, which the sent date shows as .250 in its
    // milliseconds.
    backend.setClock([] { return Date { 1421236800.25 }; });
    auto account = makeAccount("sam@example.com");
    auto sent = sendInvoice(account, "INV-001");
    EXPECT_EQ(sent["sent"], Value("2015-01-14T12:00:00.250+0000"));

    // Moves sent back 31 days of 86400 seconds, from 1421236800 to 1418558400, so the listing ends
    // in .000. An unknown id returns false.
    EXPECT_TRUE(backend.setInvoiceSent(sent["id"].integerValue(), Date { 1421236800 - 31 * 86400.0 }));
    EXPECT_FALSE(backend.setInvoiceSent(424242, Date {}));
    auto listed = liveInvoices(account);
    EXPECT_EQ(listed.list()->at(0).dictionary()->get("sent"), Value("2014-12-14T12:00:00.000+0000"));
    auto stored = backend.invoices()->at(0).dictionary();
    // The raw store keeps the business id and the rewritten date.
    EXPECT_EQ(stored->get("businessId"), Value(account.businessId));
    EXPECT_EQ(stored->get("sent"), Value("2014-12-14T12:00:00.000+0000"));
}

TEST_F(BackendTest, AddedInvoicesAreListedAsThoughSent)
{
    backend.setClock([] { return Date { 1421236800 }; });
    auto account = makeAccount("sam@example.com");
    const std::string moved = "2014-12-02T09:00:00.000+0000";
    auto done
        = Array::make({ Dictionary::make({ { "name", "todo" }, { "date", "2014-12-01T09:00:00.000+0000" } }),
            Dictionary::make({ { "name", "done" }, { "date", moved } }) });
    auto batch
        = Array::make({ Dictionary::make({ { "reference", "OLD-1" }, { "id", 5 }, { "is_deleted", true },
                            { "sent", "2014-12-01T09:00:00.000+0000" }, { "folders", done } }),
            Dictionary::make({ { "reference", "OLD-1" } }) });

    // A freelancer that does not exist gets nullopt.
    EXPECT_EQ(backend.state().addInvoices(account.id + 1000, *batch), std::nullopt);
    auto withText = batch->shallowCopy();
    withText->append(Value("not an invoice"));
    // One entry that is not a dictionary fails the whole batch, giving nullopt and, as the next
    // line checks, adding nothing.
    EXPECT_EQ(backend.state().addInvoices(account.id, *withText), std::nullopt);
    ASSERT_TRUE(liveInvoices(account).list()->empty());

    // Ids come back in batch order, ascending. The repeated reference OLD-1 is accepted here,
    // unlike on the POST route.
    auto ids = backend.state().addInvoices(account.id, *batch);
    ASSERT_TRUE(ids);
    ASSERT_EQ(ids->size(), 2u);
    EXPECT_LT(ids->at(0), ids->at(1));
    auto listed = liveInvoices(account).list();
    ASSERT_EQ(listed->size(), 2u);
    auto newest = listed->at(0).dictionary();
    EXPECT_EQ(newest->get("id"), Value(ids->at(1)));
    EXPECT_EQ(newest->get("sent"), Value("2015-01-14T12:00:00.000+0000"));
    auto history = newest->get("folders").array();
    ASSERT_EQ(history->size(), 1u);
    EXPECT_EQ(history->at(0).dictionary()->get("name"), Value("todo"));
    EXPECT_EQ(history->at(0).dictionary()->get("date"), newest->get("sent"));
    auto oldest = listed->at(1).dictionary();
    // The first entry keeps its sent date and folders. Its id is the one addInvoices returned, and
    // its is_deleted true comes back false.
    EXPECT_EQ(oldest->get("id"), Value(ids->at(0)));
    EXPECT_EQ(oldest->get("is_deleted"), Value(false));
    EXPECT_EQ(oldest->get("sent"), Value("2014-12-01T09:00:00.000+0000"));
    EXPECT_TRUE(oldest->get("folders").array()->equals(*done));
    // Removing a folder from the caller's array leaves the stored invoice with both of its
    // folders.
    done->removeAt(1);
    EXPECT_EQ(oldest->get("folders").array()->size(), 2u) << "the store keeps copies";
}

TEST_F(BackendTest, ConcurrentRequestsKeepTheStoreConsistent)
{
    auto account = makeAccount("sam@example.com");
    constexpr int kThreads = 6;
    constexpr int kInvoicesEach = 10;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread posts through its own client and with references unique across threads, so
        // no post is refused as a duplicate.
        threads.emplace_back([&, t] {
            httplib::Client http("127.0.0.1", backend.port());
            httplib::Headers headers { { "Authorization", account.token } };
            for (int i = 0; i < kInvoicesEach; ++i) {
                auto reference = "T" + std::to_string(t) + "-" + std::to_string(i);
                auto body = platform::foundation::toJson(Dictionary::make({ { "reference", reference } }));
                auto answer = http.Post(
                    (account.businessPath + "/invoices").c_str(), headers, body, "application/json");
                EXPECT_TRUE(answer && answer->status == 200);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    auto listed = liveInvoices(account);
    // All 6 × 10 = 60 posts must be stored.
    ASSERT_EQ(listed.list()->size(), std::size_t { kThreads * kInvoicesEach });
    std::vector<std::int64_t> ids;
    for (const auto& invoice : *listed.list())
        ids.push_back(invoice.dictionary()->get("id").integerValue());
    // Sorted by greater and all distinct means strictly descending ids, so no two concurrent posts
    // got the same id.
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end(), std::greater<>()));
    EXPECT_EQ(std::set<std::int64_t>(ids.begin(), ids.end()).size(), ids.size());
}

}
}
