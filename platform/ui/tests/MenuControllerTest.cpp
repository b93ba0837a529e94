/*
 * Tests the shared MenuController's edit menu over a TextField. The commands it offers follow the
 * field's text, secure entry and enabled state, and commands the field leaves undecided are asked,
 * through EditMenuResponder, of the views above it. The fixture resets the shared controller after
 * each test, so no menu state carries over into the next test.
 */
#include "platform/ui/MenuController.h"

#include "platform/ui/EditMenuResponder.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace platform::ui::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

/// A container that offers "share" and counts the questions that reach it.
class SharingView : public View, public EditMenuResponder {
public:
    // Every question is recorded so the test can see which commands the field passed up. Any
    // action but "share" gets no answer.
    std::optional<bool> canPerformAction(std::string_view action) override
    {
        asked.emplace_back(action);
        return action == "share" ? std::optional<bool>(true) : std::nullopt;
    }
    std::vector<std::string> asked;
};

class MenuControllerTest : public ::testing::Test {
protected:
    void TearDown() override { MenuController::shared().reset(); }

    /// The titles the menu shows over `field`, or none when it stays hidden.
    std::vector<std::string> menuOver(TextField& field)
    {
        auto& menu = MenuController::shared();
        bool shown = menu.showMenu(field);
        // What showMenu returns must agree with whether the menu is then visible.
        EXPECT_EQ(shown, menu.isMenuVisible());
        return shown ? menu.items() : std::vector<std::string> {};
    }
};

TEST_F(MenuControllerTest, AFieldOffersTheCommandsItsStateAllowsAndPassesTheOthersUp)
{
    auto holder = std::make_shared<SharingView>();
    auto field = std::make_shared<TextField>(Rect { 10, 20, 100, 30 });
    holder->addSubview(field);

    EXPECT_THAT(menuOver(*field), ElementsAre("Paste", "Share")) << "empty";
    // The field decides everything else itself; only lookUp and share reach the holder, and only
    // share is offered.
    EXPECT_THAT(holder->asked, ElementsAre("lookUp", "share")) << "only what the field does not know";

    field->setText(std::string("secret"));
    field->setSecureTextEntry(true);
    // With secure entry, Cut and Copy are missing even though the field has text.
    EXPECT_THAT(menuOver(*field), ElementsAre("Paste", "Select", "Select All", "Share")) << "secure";

    field->setSecureTextEntry(false);
    EXPECT_THAT(menuOver(*field), ElementsAre("Cut", "Copy", "Paste", "Select", "Select All", "Share"));
    // The menu points at the field's frame.
    EXPECT_EQ(MenuController::shared().targetRect(), (Rect { 10, 20, 100, 30 }));

    auto alone = std::make_shared<TextField>(Rect { 0, 0, 100, 30 });
    alone->setEnabled(false);
    EXPECT_THAT(menuOver(*alone), IsEmpty())
        << "an empty disabled field with nothing above it offers nothing";
}

}
}
