/*
 * Tests the back-end's request log and its route hooks, which let a test make a route fail, never
 * answer or answer late. A hook matches a method (or *) and a route pattern, and may carry a count
 * of requests it applies to. It stays until that count is used up or clearHooks() removes it.
 */
#include "testing/backend/Backend.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"
#include "testing/backend/tests/BackendTestFixture.h"

#include <gtest/gtest.h>

#include <chrono>

namespace testing {
namespace {

using platform::foundation::Dictionary;
using platform::foundation::Value;

TEST_F(BackendTest, RequestsAreRecorded)
{
    auto account = makeAccount("sam@example.com");
    // Clearing after makeAccount leaves only the listing request in the log. The raw token is
    // recorded as the Authorization header.
    backend.clearRequests();
    liveInvoices(account);
    auto requests = backend.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, account.businessPath + "/invoices");
    EXPECT_EQ(requests[0].queryValue("filter[where][is_deleted]"), "0");
    EXPECT_EQ(requests[0].header("Authorization"), account.token);
    EXPECT_EQ(backend.lastRequest()->path, requests[0].path);
}

TEST_F(BackendTest, FailAndDropHooksAnswerInsteadOfTheRoute)
{
    auto account = makeAccount("sam@example.com");
    // With a count of 2, the route gives two failing answers whose error body carries the status
    // code, then answers normally again.
    backend.failRoute("GET", "/api/freelancers/:freelancer/business/:business/invoices", 500, 2);
    EXPECT_EQ(liveInvoices(account).status, 500);
    auto second = liveInvoices(account);
    EXPECT_EQ(second.status, 500);
    EXPECT_EQ(second["error"].dictionary()->get("statusCode"), Value(500));
    EXPECT_EQ(liveInvoices(account).status, 200);

    // With no count the hook lasts until clearHooks. It answers in place of the route, so no
    // invoice is stored.
    backend.failRoute("*", "/api/freelancers/*", 503);
    for (const char* reference : { "INV-001", "INV-002", "INV-003" })
        EXPECT_EQ(sendInvoice(account, reference).status, 503);
    EXPECT_EQ(liveInvoices(account).status, 503);
    EXPECT_EQ(backend.invoices()->size(), 0u);
    backend.clearHooks();
    EXPECT_EQ(sendInvoice(account, "INV-001").status, 200);

    backend.dropRoute("GET", "/");
    // A dropped route gives status 0, meaning no answer at all, while /companies does not match
    // the pattern / and still answers.
    EXPECT_EQ(client.send("GET", "/").status, 0);
    EXPECT_EQ(client.send("GET", "/").status, 0);
    EXPECT_EQ(client.send("GET", "/companies").status, 200);
    backend.clearHooks();
    EXPECT_EQ(client.send("GET", "/").status, 200);
}

TEST_F(BackendTest, DelayHookSendsTheRoutesOwnAnswerLate)
{
    using namespace std::chrono_literals;
    auto term = Dictionary::make({ { "search_term", "amberly" } });
    backend.delayRoute("GET", "/companies", 0.2);
    for (int i = 0; i < 2; ++i) {
        auto start = std::chrono::steady_clock::now();
        auto delayed = client.send("GET", "/companies", term);
        // Each request is at least 200 ms late, yet still carries the route's own two results.
        EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
        ASSERT_TRUE(delayed.list());
        EXPECT_EQ(delayed.list()->size(), 2u);
    }
    backend.clearHooks();

    // A counted delay long enough to outlast the client's time-out, used up by one request.
    backend.delayRoute("*", "/:anything", 30, 1);
    client.session().setTimeout(0.5);
    // The client gives up after half a second and the single use is spent, so the retry is
    // answered at once.
    EXPECT_EQ(client.send("GET", "/companies", term).status, 0);
    EXPECT_EQ(client.send("GET", "/companies", term).status, 200);
}

}
}
