/*
 * Runs the company search of the shared companiesHouse repository once for each term in a table.
 * Each search must end with only its list outcome and send the term as the "search_term" query
 * value. Every hit is viewed as a Business, which must count as registered with Companies House
 * and carry no repository. Its eight address fields are then compared with the table's fields, in
 * order.
 */
#include "ZorvikAPI/models/Business.h"
#include "ZorvikAPI/repositories/CompaniesHouse.h"
#include "ZorvikAPI/repositories/Repositories.h"
#include "ZorvikAPI/tests/FullRoadFixture.h"
#include "testing/backend/OutcomeLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorvik::api::test {
namespace {

using ::testing::OutcomeLog;
using ::testing::settle;

TEST_F(FullRoadTest, CompanySearchTurnsTheRegisterHitsIntoBusinesses)
{
    using Fields = std::vector<std::string>;
    // Turns a hit into eight strings in a fixed order. "(none)" marks an accessor that returned
    // nullopt, so an expected "" means the answer held an empty string, not that the key was
    // missing.
    auto fieldsOf = [](const Business& hit) {
        return Fields { hit.name().value_or("(none)"), hit.registrationNumber().value_or("(none)"),
            hit.addressLine1().value_or("(none)"), hit.addressLine2().value_or("(none)"),
            hit.town().value_or("(none)"), hit.county().value_or("(none)"), hit.postCode().value_or("(none)"),
            hit.country().value_or("(none)") };
    };
    struct Case {
        std::string term;
        std::vector<Fields> hits;
    };
    // The last case expects an empty list, which still arrives through the "results" block and not
    // as a failure.
    const std::vector<Case> cases {
        { "amberly",
            { { "Amberly Joinery Ltd", "07431982", "Unit 4 Sawmill Yard", "Hatch Lane", "Tewkesbury",
                  "Gloucestershire", "GL20 5QX", "England" },
                // The register knows no line 2.
                { "Amberly Print & Design Ltd", "09218374", "12 Fountain Street", "", "Leeds",
                    "West Yorkshire", "LS1 4TY", "England" } } },
        // No county, found by its number.
        { "SC412987",
            { { "Calderbrook Consulting Ltd", "SC412987", "45 Thistle Street", "Second Floor", "Edinburgh",
                "", "EH2 1DY", "Scotland" } } },
        // Neither.
        { "larchmont tiling",
            { { "Larchmont Tiling Ltd", "08345671", "9 Ashgrove Terrace", "", "Swansea", "", "SA1 6HF",
                "Wales" } } },
        { "no such company", {} },
    };
    auto companies = Repositories::sharedInstance().companiesHouse();
    ASSERT_TRUE(companies);
    for (auto& testCase : cases) {
        SCOPED_TRACE(testCase.term);
        OutcomeLog log;
        companies->searchWithTerm(testCase.term, log.list("results"), log.failure());
        settle(log);
        // The log heard exactly one outcome, the list block named "results", so neither the
        // failure block nor any second call ran.
        ASSERT_EQ(log.only(), "results");
        EXPECT_EQ(backend().lastRequest()->queryValue("search_term"), testCase.term);
        std::vector<Fields> hits;
        // The view shares the answer's dictionary, so its accessors read the server's keys
        // directly.
        for (auto& hit : *log.answer.array()) {
            Business business(hit.dictionary());
            EXPECT_TRUE(CompaniesHouse::isBusinessRegisteredWithCompaniesHouse(business));
            // Search hits are plain records with no repository attached, so they cannot save or
            // reach children until one is set.
            EXPECT_EQ(business.repository(), nullptr);
            hits.push_back(fieldsOf(business));
        }
        EXPECT_EQ(hits, testCase.hits);
    }
}

}
}
