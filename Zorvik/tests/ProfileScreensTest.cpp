/*
 * Checks the three profile screens against a table of the title and texts each must show, on a
 * short and a tall phone size. It also checks that opening a screen whose record is missing stops
 * the program with a message naming what is missing. Each screen is made fresh by its factory for
 * every size, so each pass of the loop shows new controllers.
 */
#include "Zorvik/ViewControllers/ProfileForms/BankAccountViewController.h"
#include "Zorvik/ViewControllers/ProfileForms/CompanyProfileViewController.h"
#include "Zorvik/ViewControllers/ProfileForms/VATRegistrationViewController.h"
#include "Zorvik/tests/ProfileFormFixture.h"
#include "ZorvikAPI/models/Freelancer.h"
#include "platform/ui/Screen.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zorvik::test {
namespace {

using ::testing::HasSubstr;

struct ProfileScreen {
    const char* title;
    std::function<std::shared_ptr<platform::ui::ViewController>()> make;
    // Substrings the screen's text dump must contain; quotation marks around a text mark it as
    // shown text, and placeholder and off describe how a field appears.
    std::vector<std::string> shows;
};

const std::vector<ProfileScreen>& screens()
{
    static const std::vector<ProfileScreen> all {
        { "Bank account info", [] { return std::make_shared<BankAccountViewController>(); },
            { "\"Account number\"", "placeholder \"8 digits\"", "\"Sort code\"",
                "placeholder \"00-00-00\"" } },
        { "VAT info", [] { return std::make_shared<VATRegistrationViewController>(); },
            { "\"Registered for VAT\"", "off" } },
        { "Business info", [] { return std::make_shared<CompanyProfileViewController>(); },
            { "\"Copperfinch Ltd\"", "\"4 Mill Lane\"", "\"Weston\"", "\"Bath\"", "\"Somerset\"",
                "\"BA1 4AB\"", "\"09876543\"", "\"Postcode\"", "\"Company no.\"" } },
    };
    return all;
}

using ProfileScreensTest = ProfileFormTest;

TEST_F(ProfileScreensTest, EachScreenShowsItsTitleAndFieldsOnShortAndTallPhones)
{
    for (auto size : { platform::ui::Screen::size320x480, platform::ui::Screen::size375x667 }) {
        for (const ProfileScreen& screen : screens()) {
            SCOPED_TRACE(std::string(screen.title) + " on " + std::to_string(int(size.width)) + "x"
                + std::to_string(int(size.height)));
            useScreen(size);
            // Two sizes by three screens give six passes, each with the size set before the screen
            // is shown.
            showScreens({ screen.make() });
            auto text = driver.screen();
            EXPECT_THAT(text, HasSubstr("\"" + std::string(screen.title) + "\""));
            for (const auto& shown : screen.shows)
                EXPECT_THAT(text, HasSubstr(shown));
            // Every screen must also show done on both sizes.
            EXPECT_THAT(text, HasSubstr("done"));
        }
    }
}

TEST_F(ProfileScreensTest, AScreenOpenedWithoutItsRecordStopsTheProgramSayingWhy)
{
    // With the threadsafe style each death statement runs in a child that replays the test up to
    // that point, so the child sees the same record changes the parent made before it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    business().record()->set("bank-account", platform::foundation::Value());
    EXPECT_DEATH(showScreens({ std::make_shared<BankAccountViewController>() }),
        "bank account screen needs the signed-in business's bank account");
    // The changes build up: by the last check the bank account and VAT registration are both gone
    // and no freelancer is signed in.
    business().record()->set("vat-registration", platform::foundation::Value());
    EXPECT_DEATH(showScreens({ std::make_shared<VATRegistrationViewController>() }),
        "VAT screen needs the signed-in business's VAT registration");
    api::Freelancer::setLoggedInFreelancer(std::nullopt);
    EXPECT_DEATH(showScreens({ std::make_shared<CompanyProfileViewController>() }),
        "business info screen needs a signed-in freelancer with a business");
}

}
}
