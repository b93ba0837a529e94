#pragma once

#include "ZorvikAPI/models/Business.h"
#include "ZorvikAPI/models/Contact.h"
#include "ZorvikAPI/models/Freelancer.h"
#include "ZorvikAPI/models/Invoice.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"
#include "testing/backend/BackendFixture.h"
#include "testing/backend/ChangeRecorder.h"
#include "testing/backend/OutcomeLog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvik::api::test {

/// What a step's log heard, in order.
using Events = std::vector<std::string>;
/// Invoice identifiers, in list order.
using Ids = std::vector<std::int64_t>;

/// The freelancer every road signs up.
inline constexpr std::string_view kEmail = "ada@example.com";

/// The identifiers of `invoices`, in list order.
inline Ids idsOf(const platform::foundation::ArrayRef& invoices)
{
    Ids ids;
    if (invoices) {
        for (auto& invoice : *invoices)
            ids.push_back(invoice.dictionary()->get("id").integerValue());
    }
    return ids;
}

/// A freelancer's calls on the local back-end, each run to its end as one step.
class FullRoadTest : public ::testing::BackendFixture {
protected:
    /// Runs one call on `business`: `start` hands the log's blocks to it. The log holds what the observers
    /// of the business's "invoices" heard and the outcome, in the order they came.
    ::testing::OutcomeLog step(
        const Business& business, const std::function<void(::testing::OutcomeLog& log)>& start)
    {
        ::testing::OutcomeLog log;
        auto recorder = std::make_shared<::testing::ChangeRecorder>(log.outcomes);
        business.record()->addObserver(recorder, "invoices");
        start(log);
        ::testing::settle(log);
        business.record()->removeObserver(recorder.get(), "invoices");
        return log;
    }

    /// The business's invoice calls, each run as one step.
    ::testing::OutcomeLog readInvoices(const Business& business)
    {
        return step(business, [&](::testing::OutcomeLog& log) {
            business.invoices(log.list(), log.note("notFound"), log.failure());
        });
    }

    ::testing::OutcomeLog send(const Business& business, const Invoice& invoice)
    {
        return step(business, [&](::testing::OutcomeLog& log) {
            business.sendInvoice(invoice, log.typed<Invoice>(), log.note("exists"), log.failure());
        });
    }

    ::testing::OutcomeLog move(const Business& business, const Invoice& invoice, std::string_view folder)
    {
        return step(business, [&](::testing::OutcomeLog& log) {
            business.moveInvoice(invoice, folder, log.note("ok"), log.note("notFound"), log.failure());
        });
    }

    ::testing::OutcomeLog remove(const Business& business, const Invoice& invoice)
    {
        return step(business, [&](::testing::OutcomeLog& log) {
            business.deleteInvoice(invoice, log.note("ok"), log.note("notFound"), log.failure());
        });
    }

    /// A new invoice from `business` to a client of it.
    static Invoice invoiceFrom(const Business& business, std::string description, std::string reference,
        std::optional<std::int64_t> net, std::optional<std::int64_t> gross)
    {
        return Invoice::invoiceWithDescription(std::move(description), std::move(reference), net, gross, 30,
            Contact::withEmail(std::string(kEmail), business),
            Contact::withEmail("accounts@amberly.example", Business::withName("Amberly Joinery Ltd")));
    }

    /// The invoice `id` as the back-end stores it, or null.
    platform::foundation::DictionaryRef storedInvoice(std::int64_t id)
    {
        auto invoices = backend().invoices();
        for (auto& invoice : *invoices) {
            if (invoice.dictionary()->get("id").integerValue() == id)
                return invoice.dictionary();
        }
        return nullptr;
    }

    /// A signed-up freelancer with a business and three invoices sent: their ids, newest first.
    Ids businessWithThreeInvoices(std::optional<Business>& business)
    {
        Freelancer ada = signUp(kEmail);
        business = createBusiness(ada, Business::withName("Ada Lovelace Design"));
        if (!business)
            return {};
        EXPECT_EQ(readInvoices(*business).outcomes, (Events { "setting", "ok" }));
        for (auto reference : { "INV-001", "INV-002", "INV-003" })
            EXPECT_EQ(send(*business, invoiceFrom(*business, "Work", reference, 100, 120)).outcomes,
                (Events { "insertion 0", "ok" }));
        return idsOf(business->invoices());
    }
};

}
