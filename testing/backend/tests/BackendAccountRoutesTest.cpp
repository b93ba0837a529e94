/*
 * Exercises the freelancer account and business routes of the test back-end through the shared
 * BackendTest fixture. The fixture's client sends JSON with an optional token, and makeAccount
 * gives an account with a business path and id. The tests run from sign-up and log-in, to the
 * token every freelancer route requires, to the business and its singular children. Those children
 * are created once by POST, read by GET and merged by PUT. Checks on backend.freelancers(),
 * businesses() and invoices() confirm that refused requests stored nothing.
 */
#include "testing/backend/Backend.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"
#include "testing/backend/tests/BackendTestFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace testing {
namespace {

using platform::foundation::Array;
using platform::foundation::Dictionary;
using platform::foundation::Value;

TEST_F(BackendTest, CreatesAccountsWithUniqueEmails)
{
    auto created = client.send("POST", "/api/freelancers",
        Dictionary::make({ { "email", "sam@example.com" }, { "password", "1234" } }));
    EXPECT_EQ(created.status, 200);
    EXPECT_GT(created["id"].integerValue(), 0);
    EXPECT_EQ(created["email"], Value("sam@example.com"));
    // The answer echoes the account without its password.
    EXPECT_FALSE(created.object()->contains("password"));

    struct Case {
        const char* name;
        Value body;
        int status;
    };
    // Emails are compared ignoring case, so the first case collides with the account above and
    // gets 422. A missing password, an empty email and a missing email each get 400.
    const Case refused[] = {
        { "same e-mail in other case",
            Dictionary::make({ { "email", "Sam@Example.com" }, { "password", "9" } }), 422 },
        { "no password", Dictionary::make({ { "email", "kim@example.com" } }), 400 },
        { "empty e-mail", Dictionary::make({ { "email", "" }, { "password", "1234" } }), 400 },
        { "no e-mail", Dictionary::make({ { "password", "1234" } }), 400 },
    };
    for (const auto& test : refused) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(client.send("POST", "/api/freelancers", test.body).status, test.status);
    }
    // Only the first account was stored.
    EXPECT_EQ(backend.freelancers()->size(), 1u);
}

TEST_F(BackendTest, LogInAnswersATokenAndTheUserId)
{
    auto created = client.send("POST", "/api/freelancers",
        Dictionary::make({ { "email", "sam@example.com" }, { "password", "1234" } }));
    auto credentials = Dictionary::make({ { "email", "sam@example.com" }, { "password", "1234" } });
    // Two log-ins with the same credentials give two distinct tokens in the id field for one user
    // id.
    auto first = client.send("POST", "/api/freelancers/login", credentials);
    auto second = client.send("POST", "/api/freelancers/login", credentials);
    ASSERT_EQ(first.status, 200);
    EXPECT_EQ(first["userId"], created["id"]);
    ASSERT_TRUE(first["id"].string());
    EXPECT_FALSE(first["id"].string()->empty());
    EXPECT_NE(first["id"], second["id"]);
    EXPECT_TRUE(isServerDate(first["created"].stringValue()));

    struct Case {
        const char* email;
        const char* password;
    };
    // A wrong password and an unknown email are refused with the same 401.
    for (auto [email, password] :
        { Case { "sam@example.com", "4321" }, Case { "nobody@example.com", "1234" } }) {
        SCOPED_TRACE(email);
        auto refused = client.send("POST", "/api/freelancers/login",
            Dictionary::make({ { "email", email }, { "password", password } }));
        EXPECT_EQ(refused.status, 401);
    }
}

TEST_F(BackendTest, FreelancerRoutesNeedTheFreelancersOwnToken)
{
    auto sam = makeAccount("sam@example.com");
    auto kim = makeAccount("kim@example.com");
    struct Case {
        const char* method;
        std::string path;
        Value body;
    };
    // Each route is tried with no token, a malformed one and another freelancer's valid one, and
    // all must answer 401. The array body, which the invoices route otherwise refuses with 400,
    // still gets 401 here, so the token is checked before the body.
    const Case routes[] = {
        { "GET", sam.freelancerPath, {} },
        { "GET", sam.freelancerPath + "/business", {} },
        { "PUT", sam.businessPath, Dictionary::make({ { "name", "Taken over" } }) },
        { "POST", sam.businessPath + "/bank-account", Dictionary::make() },
        { "GET", sam.businessPath + "/vat-registration", {} },
        { "POST", sam.businessPath + "/invoices", Dictionary::make({ { "reference", "001" } }) },
        { "POST", sam.businessPath + "/invoices", Array::make() },
        { "GET", sam.businessPath + "/invoices", {} },
    };
    for (const auto& route : routes) {
        SCOPED_TRACE(std::string(route.method) + " " + route.path);
        EXPECT_EQ(client.send(route.method, route.path, route.body).status, 401);
        EXPECT_EQ(client.send(route.method, route.path, route.body, "not-a-token").status, 401);
        EXPECT_EQ(client.send(route.method, route.path, route.body, kim.token).status, 401);
    }
    // sam's own token is accepted on the same route.
    EXPECT_EQ(client.send("GET", sam.freelancerPath, {}, sam.token)["email"], Value("sam@example.com"));
    EXPECT_EQ(backend.invoices()->size(), 0u);
    // The refused PUT left the first stored business's name as it was.
    EXPECT_EQ(backend.businesses()->at(0).dictionary()->get("name"), Value("Amberly Joinery Ltd"));
}

TEST_F(BackendTest, BusinessIsCreatedOnceReadAndMerged)
{
    auto [id, token] = client.signUp("sam@example.com");
    auto path = "/api/freelancers/" + std::to_string(id) + "/business";
    // Right after sign-up no business exists yet, so reading it is 404.
    EXPECT_EQ(client.send("GET", path, {}, token).status, 404);

    auto business = Dictionary::make({ { "name", "Copperfinch Software Ltd" }, { "town", "London" },
        { "invoices", Array::make({ Dictionary::make({ { "id", 1 } }) }) } });
    auto created = client.send("POST", path, business, token);
    ASSERT_EQ(created.status, 200);
    EXPECT_EQ(created["name"], Value("Copperfinch Software Ltd"));
    // Invoices sent inside the business body are not kept on the business.
    EXPECT_FALSE(created.object()->contains("invoices"));
    auto businessId = created["id"];
    // A second POST is refused with 422, since a freelancer has one business.
    EXPECT_EQ(client.send("POST", path, business, token).status, 422);

    auto read = client.send("GET", path, {}, token);
    EXPECT_EQ(read.status, 200);
    EXPECT_TRUE(read.object()->equals(*created.object()));

    auto logo = Dictionary::make({ { "logo", backend.url("/qz-image-uploads/abc") } });
    // PUT works both on the business path and on that path with the business id. Either way it
    // merges the body in, so town stays London and the id is unchanged.
    for (const auto& target : { path, path + "/" + businessId.stringValue() }) {
        SCOPED_TRACE(target);
        auto updated = client.send("PUT", target, logo, token);
        EXPECT_EQ(updated.status, 200);
        EXPECT_EQ(updated["logo"], logo->get("logo"));
        EXPECT_EQ(updated["town"], Value("London"));
        EXPECT_EQ(updated["id"], businessId);
    }
    // An id 100 past the real one belongs to no business of this freelancer, so GET and PUT on it
    // are both 404.
    auto otherId = std::to_string(businessId.integerValue() + 100);
    EXPECT_EQ(client.send("GET", path + "/" + otherId, {}, token).status, 404);
    EXPECT_EQ(client.send("PUT", path + "/" + otherId, logo, token).status, 404);
}

TEST_F(BackendTest, VATRegistrationAndBankAccountAreSingularChildren)
{
    auto account = makeAccount("sam@example.com");
    struct Case {
        const char* relation;
        const char* key;
        Value value;
        // The creating body: an empty record, or none at all (as some clients send an empty record).
        Value emptyRecord;
    };
    // The VAT registration is created from an empty dictionary and the bank account from no body
    // at all; both must succeed.
    const Case children[] = {
        { "/vat-registration", "registration_number", "GB123456789", Dictionary::make() },
        { "/bank-account", "sort_code", "12-34-56", Value() },
    };
    for (const auto& child : children) {
        SCOPED_TRACE(child.relation);
        auto path = account.businessPath + child.relation;
        // Before creation, reading and updating the child are both 404, so PUT does not create it.
        EXPECT_EQ(client.send("GET", path, {}, account.token).status, 404);
        EXPECT_EQ(
            client.send("PUT", path, Dictionary::make({ { child.key, child.value } }), account.token).status,
            404);

        auto created = client.send("POST", path, child.emptyRecord, account.token);
        ASSERT_EQ(created.status, 200);
        auto childId = created["id"].stringValue();
        // A second creation gets 422, whatever its body.
        EXPECT_EQ(client.send("POST", path, Dictionary::make(), account.token).status, 422);

        auto updated
            = client.send("PUT", path, Dictionary::make({ { child.key, child.value } }), account.token);
        EXPECT_EQ(updated.status, 200);
        EXPECT_EQ(updated[child.key], child.value);
        EXPECT_EQ(updated["id"], created["id"]);
        // PUT by id merges: the key set earlier stays beside the new extra field.
        auto byId = client.send(
            "PUT", path + "/" + childId, Dictionary::make({ { "extra", true } }), account.token);
        EXPECT_EQ(byId[child.key], child.value);
        EXPECT_EQ(byId["extra"], Value(true));
        // Appending a 0 to the id gives an id that matches nothing, so 404.
        EXPECT_EQ(client.send("GET", path + "/" + childId + "0", {}, account.token).status, 404);
        EXPECT_EQ(client.send("GET", path, {}, account.token)[child.key], child.value);
    }
    // Children are stored inside the business record, next to freelancerId, under the relation's
    // name without its slash.
    auto stored = backend.businesses()->at(0).dictionary();
    EXPECT_EQ(stored->get("freelancerId"), Value(account.id));
    EXPECT_EQ(stored->get("bank-account").dictionary()->get("sort_code"), Value("12-34-56"));
}

}
}
