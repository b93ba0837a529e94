#include "platform/foundation/Text.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/TextField.h"
#include "platform/ui/tests/ControllerFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::ui::test {
namespace {

/// Writes down each change the field asks about, as "location,length".
class RangeLog : public TextFieldDelegate {
public:
    bool shouldChangeCharacters(TextField&, foundation::Utf16Range range, const std::string&) override
    {
        ranges.push_back(std::to_string(range.location) + "," + std::to_string(range.length));
        return true;
    }

    std::vector<std::string> ranges;
};

/// One screen with a name field, as a form asks for a business or a description of work.
class NameScreen : public ViewController {
public:
    void loadView() override
    {
        auto view = std::make_shared<View>(Screen::main().bounds());
        name = std::make_shared<TextField>(Rect(20, 60, 280, 30));
        name->setPlaceholder(std::string("Name"));
        name->setDelegate(log);
        view->addSubview(name);
        setView(view);
    }

    std::shared_ptr<TextField> name;
    std::shared_ptr<RangeLog> log { std::make_shared<RangeLog>() };
};

class DeleteKeyTest : public ControllerFixture {
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        navigation->setNavigationBarHidden(true, false);
        navigation->setViewControllers({ form }, false);
        ViewController::setRootViewController(*window, navigation);
    }

    std::shared_ptr<NavigationController> navigation { std::make_shared<NavigationController>() };
    std::shared_ptr<NameScreen> form { std::make_shared<NameScreen>() };
    ScreenDriver driver;
};

// A person who types a name and presses delete once takes back the last character they see, whole: a flag,
// a thumb with its skin tone, a family joined into one emoji, or a letter with a combining accent, never
// leaving half of it behind as a different symbol.
TEST_F(DeleteKeyTest, OnePressDeletesTheWholeLastCharacterAsShown)
{
    struct Case {
        const char* typed;
        const char* left;
        const char* range; // the UTF-16 units the field asks its delegate to delete
    };
    const Case cases[] = {
        { "Caf\u00e9", "Caf", "3,1" }, // é precomposed
        { "Cafe\u0301", "Caf", "3,2" }, // e with a combining acute accent
        { "Hi \U0001F600", "Hi ", "3,2" }, // 😀
        { "UK \U0001F1EC\U0001F1E7", "UK ", "3,4" }, // the flag of the United Kingdom
        { "OK \U0001F44D\U0001F3FD", "OK ", "3,4" }, // thumbs up with a medium skin tone
        { "Us \U0001F468\u200D\U0001F469\u200D\U0001F467", "Us ", "3,8" }, // a family joined by ZWJs
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        form->name->setText("");
        driver.execute("tap Name");
        driver.execute(std::string("paste ") + c.typed);
        form->log->ranges.clear();
        driver.execute("delete");
        EXPECT_EQ(form->name->text(), c.left);
        EXPECT_EQ(form->log->ranges, std::vector<std::string> { c.range });
        window->endEditing(true);
    }
}

}
}
