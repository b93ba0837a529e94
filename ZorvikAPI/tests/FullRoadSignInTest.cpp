#include "ZorvikAPI/models/Business.h"
#include "ZorvikAPI/models/Freelancer.h"
#include "ZorvikAPI/tests/FullRoadFixture.h"
#include "testing/backend/OutcomeLog.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace zorvik::api::test {
namespace {

using ::testing::OutcomeLog;
using ::testing::settle;

TEST_F(FullRoadTest, AWrongPinIsRefusedAndSigningOutDropsTheToken)
{
    // A wrong PIN before any log-in: bad credentials, and still no token.
    ASSERT_EQ(createAccount(kEmail, "1234"), "ok");
    Freelancer ada = freelancer(kEmail);
    EXPECT_EQ(logIn(ada, "9999"), "failed");
    EXPECT_EQ(token(), "");
    EXPECT_FALSE(Freelancer::loggedInFreelancer());
    EXPECT_FALSE(ada.record()->contains("id"));

    ASSERT_EQ(logIn(ada, "1234"), "ok");
    const std::string signedInToken = token();
    ASSERT_FALSE(signedInToken.empty());

    // A wrong PIN, or an unknown address, while signed in: refused, and the session stays as it was.
    struct Attempt {
        std::string_view email;
        std::string_view pin;
    };
    for (auto attempt : { Attempt { kEmail, "0000" }, Attempt { "bea@example.com", "1234" } }) {
        SCOPED_TRACE(std::string(attempt.email) + " " + std::string(attempt.pin));
        Freelancer other = freelancer(attempt.email);
        EXPECT_EQ(logIn(other, attempt.pin), "failed");
        EXPECT_EQ(backend().lastRequest()->path, "/api/freelancers/login");
        EXPECT_FALSE(other.record()->contains("id"));
        EXPECT_EQ(Freelancer::loggedInFreelancer()->record(), ada.record());
        EXPECT_EQ(token(), signedInToken);
    }
    ASSERT_TRUE(createBusiness(ada, Business::withName("Ada Ltd")));

    // Signing out: no token and no signed-in freelancer, so the back-end refuses the next call.
    Freelancer::logOut();
    EXPECT_EQ(token(), "");
    EXPECT_FALSE(Freelancer::loggedInFreelancer());
    OutcomeLog refused;
    ada.business(refused.typed<Business>(), refused.note("notFound"), refused.failure());
    settle(refused);
    EXPECT_EQ(refused.only(), "error");
    EXPECT_EQ(refused.error.statusCode(), 401);
    auto request = backend().lastRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->path, "/api/freelancers/" + ada.identifier().stringValue() + "/business");
    EXPECT_EQ(request->header("Authorization"), std::nullopt);

    // Logging in again opens the way with a new token.
    ASSERT_EQ(logIn(ada, "1234"), "ok");
    EXPECT_NE(token(), signedInToken);
    OutcomeLog again;
    ada.business(again.typed<Business>(), again.note("notFound"), again.failure());
    settle(again);
    EXPECT_EQ(again.only(), "ok");
    EXPECT_EQ(ada.business()->name(), "Ada Ltd");
}

}
}
