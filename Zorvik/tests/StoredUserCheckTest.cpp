/*
 * Checks that StoredUserCheck asks the local back-end about the e-mail stored as the device's
 * signed-in user, without holding up the launch, and reports an unknown user through its callback.
 * The fixture points Files at a temporary home with a Documents folder and resets it after each
 * test. `signIn` writes the stored user, and `questions` counts the requests the back-end got on
 * "/local/accounts".
 */
#include "Zorvik/Program/StoredUserCheck.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/MainQueue.h"
#include "testing/TemporaryDirectory.h"
#include "testing/backend/Backend.h"
#include "testing/server/Gate.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zorvik::test {
namespace {

using platform::foundation::Files;
using platform::foundation::mainQueue;
using ::testing::HasSubstr;

/// A device folder and the local back-end the check asks.
class StoredUserCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Documents is made here because `signIn` writes into it and std::ofstream does not create
        // folders.
        Files::setHomeDirectory(m_home.path());
        std::filesystem::create_directories(m_home.path() / "Documents");
    }
    // An empty path puts the home directory back for later tests.
    void TearDown() override { Files::setHomeDirectory({}); }

    // The file holds the bare address, with no newline.
    void signIn(const std::string& email) { std::ofstream(m_home.path() / "Documents" / "user") << email; }

    std::size_t questions() const
    {
        auto requests = m_backend.requests();
        return static_cast<std::size_t>(std::count_if(requests.begin(), requests.end(),
            [](const auto& request) { return request.path == "/local/accounts"; }));
    }

    ::testing::TemporaryDirectory m_home;
    ::testing::Backend m_backend;
    // Every line the check passes to its callback, in order.
    std::vector<std::string> m_warnings;
};

TEST_F(StoredUserCheckTest, TheQuestionNeverHoldsUpTheLaunchAndAnUnknownUserIsToldOfWhenTheAnswerComes)
{
    signIn("gone@zorvik.test");
    ::testing::Gate answer;
    // Requests to this route wait until `answer` is opened, which keeps the question unanswered
    // while the first checks run.
    m_backend.holdRoute("GET", "/local/accounts", answer);

    StoredUserCheck check;
    check.start(m_backend.baseUrl() + "/", [this](const std::string& line) { m_warnings.push_back(line); });
    // Once the request has arrived there must still be no warning, since its answer is held.
    ASSERT_TRUE(mainQueue().runUntil([this] { return questions() == 1; }))
        << "the question is under way while the launch goes on";
    EXPECT_TRUE(m_warnings.empty());

    answer.open();
    ASSERT_TRUE(mainQueue().runUntil([this] { return !m_warnings.empty(); }));
    ASSERT_EQ(m_warnings.size(), 1u);
    EXPECT_THAT(m_warnings.front(),
        HasSubstr("the back-end at " + m_backend.baseUrl()
            + " does not know gone@zorvik.test, signed in on the device in " + m_home.path().string()));
    // The stored address goes to the back-end as the "email" query value.
    EXPECT_EQ(m_backend.lastRequest()->queryValue("email"), "gone@zorvik.test");
}

}
}
