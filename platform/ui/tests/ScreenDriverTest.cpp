/*
 * Exercises the screen driver's commands against the sign-up flow. It covers running scripts,
 * error messages with near-miss suggestions, expect and its report of cut text, accessibility
 * labels, paste and delete against a field's delegate, and leaving the app in the background. Most
 * tests call execute for a single line, which returns the printed output or throws
 * ScreenDriverError. The fixture's run feeds whole scripts, where the test expects errors to be
 * printed and the script to go on. LimitedField and TripDelegate observe what the driver does to a
 * text field and to the application.
 */
#include "platform/ui/ScreenDriver.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Text.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/tests/ScreenDriverFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace platform::ui::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

/// Records the application's trips to the background.
class TripDelegate : public ApplicationDelegate {
public:
    // Stamps the time of each trip out and back, so the test can measure the gap between them.
    void didEnterBackground(Application&) override { left = foundation::now(); }
    void willEnterForeground(Application&) override { back = foundation::now(); }

    foundation::Date left;
    foundation::Date back;
};

TEST_F(ScreenDriverTest, ScriptSignsUpAndPrintsTheNextScreen)
{
    // return resigns the field through its EditingDidEndOnExit action, and the wait lets the
    // animated push finish before the screen is printed.
    auto output = run("\xEF\xBB\xBF# sign up, saved with a byte order mark\n"
                      "tap Email\n"
                      "type bob@example.co.uk\n"
                      "return\n"
                      "tap Sign up\n"
                      "wait 0.5\n"
                      "screen\n");
    EXPECT_THAT(output,
        HasSubstr("root: NavigationController stack [SignUpScreen \"Sign up\" > WelcomeScreen "
                  "\"Welcome\"]\ntop: WelcomeScreen \"Welcome\"\nkeyboard: down\n"));
    EXPECT_THAT(output, HasSubstr("Label (20, 100, 280, 30) \"Welcome bob@example.co.uk\""));
    EXPECT_THAT(output, Not(HasSubstr("Sign up\"\n"))) << "the first screen's view has left the window";
}

TEST_F(ScreenDriverTest, MistakesGiveClearErrorsAndTheScriptGoesOn)
{
    struct Case {
        std::string line;
        std::string message;
    };
    // Each line is first run alone and expected to throw with its message, then all lines are
    // joined into one script. tap Go fails because two buttons carry that title.
    const Case cases[] = {
        { "fly away", "unknown command \"fly\"" },
        { "tap Nowhere", "nothing on screen reads \"Nowhere\"" },
        { "tap Go", "\"Go\" matches 2 things on screen" },
        { "type hello", "no text field is being edited" },
        { "return", "the keyboard is down" },
        { "wait soon", "wait needs a number, not \"soon\"" },
        { "alert Yes", "no alert is on screen" },
        { "swipe Sign up 0", "no row or paged view on screen reads \"Sign up\"" },
        { "picker cancel", "no image picker is on screen" },
        { "tap", "tap needs the text of what to tap" },
    };
    std::string script;
    for (const auto& test : cases) {
        EXPECT_THROW(
            {
                try {
                    driver.execute(test.line);
                } catch (const ScreenDriverError& error) {
                    EXPECT_THAT(error.what(), HasSubstr(test.message)) << test.line;
                    throw;
                }
            },
            ScreenDriverError);
        script += test.line + "\n";
    }
    // The script is expected to count one failure per line, print each error after an error:
    // prefix, and still reach the final screen line on the first screen.
    auto output = run(script + "screen\n", std::size(cases));
    EXPECT_THAT(output, HasSubstr("error: unknown command \"fly\""));
    EXPECT_THAT(output, HasSubstr("top: SignUpScreen"));
}

TEST_F(ScreenDriverTest, AMistypedTextNamesWhatShowsNearIt)
{
    // Changed case, a doubled space with an extra letter, a dropped letter and swapped letters
    // each earn a suggestion; Gone, and Sign, which is only the start of a title, earn none.
    const std::pair<std::string, std::string> cases[] = {
        { "tap sign up", "nothing on screen reads \"sign up\" (did you mean \"Sign up\"?)" },
        { "tap Sign  upp", "nothing on screen reads \"Sign  upp\" (did you mean \"Sign up\"?)" },
        { "tap email", "nothing on screen reads \"email\" (did you mean \"Email\"?)" },
        { "tap Delte", "nothing on screen reads \"Delte\" (did you mean \"Delete\"?)" },
        { "tap Emial", "nothing on screen reads \"Emial\" (did you mean \"Email\"?)" },
        { "tap Sgin up", "nothing on screen reads \"Sgin up\" (did you mean \"Sign up\"?)" },
        { "tap go", "nothing on screen reads \"go\" (did you mean \"Go\"?)" },
        { "tap Gone", "nothing on screen reads \"Gone\"" },
        { "tap Sign", "nothing on screen reads \"Sign\"" },
        { "tap Nowhere", "nothing on screen reads \"Nowhere\"" },
        { "swipe sign up 0", "no row or paged view on screen reads \"sign up\" (did you mean \"Sign up\"?)" },
    };
    for (const auto& [line, message] : cases) {
        try {
            driver.execute(line);
            ADD_FAILURE() << line << " went through";
        } catch (const ScreenDriverError& error) {
            EXPECT_EQ(error.what(), message);
        }
    }
}

TEST_F(ScreenDriverTest, ExpectPassesWhileSomethingShowsTheTextWithinReachOrNot)
{
    // Hiding the field takes its placeholder out of sight, which is why the Email case below
    // fails.
    signUp->email->setHidden(true);
    // tap Delete presents the alert, and the wait lets the presentation finish.
    driver.execute("tap Delete");
    driver.wait(0.5);
    // Under the alert now: out of reach, but still in sight.
    const std::pair<std::string, std::string> cases[] = {
        { "expect Sign up", "" },
        { "expect Go", "" },
        { "expect Delete everything?", "" },
        { "expect Email", "the screen does not show \"Email\"" },
        { "expect sign up", "the screen does not show \"sign up\" (did you mean \"Sign up\"?)" },
        { "expect Sign", "the screen does not show \"Sign\"" },
        { "expect", "expect needs the text the screen should show" },
    };
    // A line that passes must print nothing, and one that fails must throw exactly the listed
    // message. Go passes although two buttons read it, which tap would reject.
    for (const auto& [line, message] : cases) {
        try {
            EXPECT_EQ(driver.execute(line), "") << line;
            EXPECT_EQ(message, "") << line << " went through";
        } catch (const ScreenDriverError& error) {
            EXPECT_EQ(error.what(), message) << line;
        }
    }
}

TEST_F(ScreenDriverTest, ExpectNamesTheCutWhenTheTextShowsOnlyCut)
{
    const std::string tagline = "Invoices in pounds, in a minute";
    auto view = signUp->view();
    // At 150 points the narrow label is expected to cut the tagline, while the wide one at 280
    // shows it whole.
    auto narrow = std::make_shared<Label>(Rect(20, 260, 150, 22));
    auto wide = std::make_shared<Label>(Rect(20, 290, 280, 22));
    view->addSubview(narrow);
    view->addSubview(wide);
    auto& email = *signUp->email;
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string line;
        std::string output;
    };
    // A text that shows only cut is printed as output rather than thrown. Text shown whole
    // anywhere, or matched by an accessibility label, prints nothing. The field is cut at its end
    // while idle but at its start while being typed in.
    const Case cases[] = {
        { "a label that fits", [&] { wide->setText(tagline); }, "expect " + tagline, "" },
        { "a cut label", [&] { narrow->setText(tagline); }, "expect " + tagline,
            "\"" + tagline + "\" shows only cut, as \"Invoices in pounds…\"\n" },
        { "the same text whole beside it",
            [&] {
                narrow->setText(tagline);
                wide->setText(tagline);
            },
            "expect " + tagline, "" },
        { "found by its accessibility label",
            [&] {
                narrow->setText(tagline);
                narrow->setAccessibilityLabel("tagline");
            },
            "expect tagline", "" },
        { "a field that fits", [&] { email.setText("me@zorvik.test"); }, "expect me@zorvik.test", "" },
        { "a field, cut at its end",
            [&] { email.setText("accounts.payable@quillon-legal-services.example"); },
            "expect accounts.payable@quillon-legal-services.example",
            "\"accounts.payable@quillon-legal-services.example\" shows only cut, as "
            "\"accounts.payable@quillon-legal-ser…\"\n" },
        { "the field being typed in, cut at its start",
            [&] {
                driver.tap("Email");
                driver.type("accounts.payable@quillon-legal-services.example");
            },
            "expect accounts.payable@quillon-legal-services.example",
            "\"accounts.payable@quillon-legal-services.example\" shows only cut, as "
            "\"…able@quillon-legal-services.example\"\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        EXPECT_EQ(driver.execute(c.line), c.output);
        // Resetting after each case keeps one case's text, focus or accessibility label from
        // leaking into the next.
        email.resignFirstResponder();
        email.setText("");
        narrow->setText(std::nullopt);
        narrow->setAccessibilityLabel("");
        wide->setText(std::nullopt);
    }
}

TEST_F(ScreenDriverTest, TheScreenShowsTheAccessibilityLabelsTapsFindThingsBy)
{
    driver.screen();
    bool tapped = false;
    auto icon = std::make_shared<Button>(ButtonType::Custom, Rect(20, 250, 30, 30));
    icon->setAccessibilityLabel("Contacts");
    icon->addAction(ControlEvent::TouchUpInside, [&tapped](Control&) { tapped = true; });
    auto titled = std::make_shared<Button>(ButtonType::System, Rect(60, 250, 100, 30));
    titled->setTitle("Help");
    titled->setAccessibilityLabel("Help");
    signUp->view()->addSubview(icon);
    signUp->view()->addSubview(titled);

    auto screen = driver.screen();
    // A button without a title is listed by its accessibility label; when the label repeats the
    // title, only the title shows.
    EXPECT_THAT(screen, HasSubstr("\n        Button (20, 250, 30, 30) label \"Contacts\"\n"));
    EXPECT_THAT(screen, HasSubstr("\n        Button (60, 250, 100, 30) \"Help\"\n"))
        << "a label that shows already";
    driver.tap("Contacts");
    EXPECT_TRUE(tapped);
}

/// Lets a field hold at most `limit` characters (counted in UTF-16 units) and writes down every change asked.
class LimitedField : public TextFieldDelegate {
public:
    explicit LimitedField(std::size_t limit)
        : m_limit(limit)
    {
    }

    // Logs each request as location+length and the quoted replacement. It accepts the change only
    // if the resulting text can be built and its UTF-16 length stays within the limit, so a range
    // that cannot be applied is refused.
    bool shouldChangeCharacters(
        TextField& field, foundation::Utf16Range range, const std::string& replacement) override
    {
        changes.push_back(
            std::to_string(range.location) + "+" + std::to_string(range.length) + " \"" + replacement + "\"");
        auto proposed = foundation::replacingUtf16Range(field.text(), range, replacement);
        return proposed && foundation::utf16Length(*proposed) <= m_limit;
    }

    std::vector<std::string> changes;

private:
    std::size_t m_limit;
};

TEST_F(ScreenDriverTest, PasteIsOneChangeAtTheInsertionPointAndDeletePressesTheKeyNTimes)
{
    auto limit = std::make_shared<LimitedField>(8);
    signUp->loadViewIfNeeded();
    signUp->email->setDelegate(limit);
    // The keys typed before the log is cleared leave the field reading ab.
    run("tap Email\ntype ab\n");
    limit->changes.clear();

    // The paste goes in as one change at offset 2, the insertion point; é is one UTF-16 unit, so
    // the field then holds 6.
    EXPECT_EQ(driver.execute("paste c d\u00e9"), "");
    EXPECT_EQ(signUp->email->text(), "abc d\u00e9");
    EXPECT_THAT(limit->changes, ElementsAre("2+0 \"c d\u00e9\"")) << "the delegate is asked once";
    // 6 + 4 = 10 exceeds the limit of 8, so the single change is refused and nothing goes in.
    EXPECT_EQ(driver.execute("paste 1234"), "the field refused the pasted text\n")
        << "too long as a whole, so none of it goes in";
    EXPECT_EQ(signUp->email->text(), "abc d\u00e9");
    // Typed one key at a time, 1 and 2 bring the field to 8, and 3 and 4 are refused.
    EXPECT_EQ(driver.execute("type 1234"), "the field took 2 of 4 characters\n") << "keys go in one by one";

    limit->changes.clear();
    // The field reads abc dé12. Each delete removes the last unit, at 7 and then 6, 5 and 4,
    // leaving abc followed by a space.
    EXPECT_EQ(driver.execute("delete"), "");
    EXPECT_EQ(driver.execute("delete 3"), "");
    EXPECT_EQ(signUp->email->text(), "abc ");
    EXPECT_THAT(limit->changes, ElementsAre("7+1 \"\"", "6+1 \"\"", "5+1 \"\"", "4+1 \"\""));
    // Only 4 units remain, so 4 of the 9 deletions take effect.
    EXPECT_EQ(driver.execute("delete 9"), "the field deleted 4 of 9 characters\n");
    EXPECT_EQ(signUp->email->text(), "");

    // Counts must be positive whole numbers and paste needs text; all of these lines throw while
    // the keyboard is still up.
    for (const char* line : { "delete two", "delete 0", "delete 1.5", "paste" })
        EXPECT_THROW(driver.execute(line), ScreenDriverError) << line;
    // Once return drops the keyboard, both commands fail because no field is being edited.
    run("return\n");
    for (const char* line : { "delete", "paste x" }) {
        try {
            driver.execute(line);
            ADD_FAILURE() << line << " went through with the keyboard down";
        } catch (const ScreenDriverError& error) {
            EXPECT_THAT(error.what(), HasSubstr("no text field is being edited")) << line;
        }
    }
}

TEST_F(ScreenDriverTest, BackgroundLeavesTheAppForTheTimeGiven)
{
    auto trips = std::make_shared<TripDelegate>();
    Application::shared().setDelegate(trips);
    Application::shared().launch();
    // The test expects exactly 660 seconds between the delegate's two stamps, and the app to be
    // active again once the line finishes.
    run("background 660\n");
    EXPECT_EQ(trips->back.secondsSince(trips->left), 660);
    EXPECT_EQ(Application::shared().applicationState(), ApplicationState::Active);
}

}
}
