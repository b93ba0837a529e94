/*
 * A gtest fixture that runs a Backend together with a BackendClient bound to it, and helpers that
 * set up the state route tests need: a signed-up account with a business, a posted invoice, and
 * the list of invoices not marked deleted. isServerDate checks timestamps in answers against a
 * fixed UTC pattern. backend is declared before client, so it is constructed first and destroyed
 * last.
 */
#pragma once

#include "platform/foundation/Dictionary.h"
#include "testing/backend/Backend.h"
#include "testing/backend/tests/BackendClient.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

namespace testing {

/// Whether `text` is a date in the server's pattern, written in UTC.
inline bool isServerDate(const std::string& text)
{
    // Each 'd' must be a digit and every other character must match exactly, so only 28-character
    // text with a +0000 offset passes.
    const std::string shape = "dddd-dd-ddTdd:dd:dd.ddd+0000";
    if (text.size() != shape.size())
        return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        // The cast keeps isdigit defined for bytes above 127.
        if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(text[i])) : text[i] != shape[i])
            return false;
    }
    return true;
}

/// A local back-end and a client that talks to it as the app does, for the back-end's route tests.
class BackendTest : public ::testing::Test {
protected:
    // A signed-up, logged-in freelancer with a business.
    struct Account {
        std::int64_t id { 0 };
        std::string token;
        std::int64_t businessId { 0 };
        std::string freelancerPath;
        std::string businessPath;
    };

    Account makeAccount(std::string_view email)
    {
        Account account;
        // signUp gives the new freelancer's id and token, and every later call for the account
        // sends that token.
        std::tie(account.id, account.token) = client.signUp(email);
        account.freelancerPath = "/api/freelancers/" + std::to_string(account.id);
        auto business = client.send("POST", account.freelancerPath + "/business",
            platform::foundation::Dictionary::make(
                { { "name", "Amberly Joinery Ltd" }, { "registration_number", "07431982" } }),
            account.token);
        // EXPECT rather than ASSERT, since gtest's ASSERT cannot be used in a function that
        // returns a value; a failure is recorded and the test goes on with whatever id the answer
        // held.
        EXPECT_EQ(business.status, 200);
        account.businessId = business["id"].integerValue();
        account.businessPath = account.freelancerPath + "/business/" + std::to_string(account.businessId);
        return account;
    }

    BackendAnswer sendInvoice(const Account& account, std::string_view reference)
    {
        auto invoice = platform::foundation::Dictionary::make(
            { { "description", "Fitted kitchen" }, { "reference", reference }, { "net_amount", 120000 },
                { "gross_amount", 144000 }, { "payment_term", 30 } });
        return client.send("POST", account.businessPath + "/invoices", invoice, account.token);
    }

    BackendAnswer liveInvoices(const Account& account)
    {
        // The filter asks only for invoices whose is_deleted is 0, so deleted invoices drop out of
        // the list.
        return client.send("GET", account.businessPath + "/invoices",
            platform::foundation::Dictionary::make({ { "filter[where][is_deleted]", 0 } }), account.token);
    }

    Backend backend;
    BackendClient client { backend };
};

}
