/*
 * Sets up the sign-up flow that the screen driver tests work through. SignUpScreen sits in a
 * navigation stack inside the test window, and its buttons either push WelcomeScreen or present an
 * alert. ScreenDriverTest::SetUp builds that stack after the base fixture's SetUp has run. run
 * feeds a whole script to the shared ScreenDriver and checks how many of its lines failed. Tests
 * then read SignUpScreen's public email field and deleted flag to see what the script did.
 */
#pragma once

#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/TextField.h"
#include "platform/ui/tests/ControllerFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>

namespace platform::ui::test {

/// The screen after signing up: greets the address typed on the first one.
class WelcomeScreen : public ViewController {
public:
    // Takes its own copy of the address when the screen is made, so later edits to the sign-up
    // field do not change the greeting.
    explicit WelcomeScreen(std::string email)
        : m_email(std::move(email))
    {
        setTitle("Welcome");
    }

    void loadView() override
    {
        auto view = std::make_shared<View>(Screen::main().bounds());
        auto greeting = std::make_shared<Label>(Rect(20, 100, 280, 30));
        greeting->setText("Welcome " + m_email);
        view->addSubview(greeting);
        setView(view);
    }

private:
    std::string m_email;
};

/// A tiny sign-up screen: an e-mail field, a button that pushes the welcome screen, a button that asks a
/// question, and two buttons with the same title.
class SignUpScreen : public ViewController {
public:
    SignUpScreen() { setTitle("Sign up"); }

    void loadView() override
    {
        auto view = std::make_shared<View>(Screen::main().bounds());
        // Null until the view loads, which is why tests call loadViewIfNeeded before touching it;
        // kept public so tests can set its text, hide it or give it a delegate.
        email = std::make_shared<TextField>(Rect(20, 60, 280, 30));
        email->setPlaceholder(std::string("Email"));
        // Resigning on EditingDidEndOnExit is what lets a script's return line drop the keyboard.
        email->addAction(
            ControlEvent::EditingDidEndOnExit, [](Control& field) { field.resignFirstResponder(); });
        view->addSubview(email);
        addButton(*view, "Sign up", { 20, 100, 280, 44 }, [this] {
            // Reads the field's text at tap time, so the welcome screen greets whatever was typed
            // before the tap.
            navigationController()->pushViewController(std::make_shared<WelcomeScreen>(email->text()), true);
        });
        addButton(*view, "Delete", { 20, 150, 280, 44 }, [this] {
            auto alert = std::make_shared<AlertController>(
                std::string("Delete everything?"), std::nullopt, AlertControllerStyle::Alert);
            // Only the destructive Yes action sets deleted; the cancel action has no handler.
            alert->addAction(std::make_shared<AlertAction>("Go", AlertActionStyle::Cancel));
            alert->addAction(std::make_shared<AlertAction>(
                "Yes", AlertActionStyle::Destructive, [this](AlertAction&) { deleted = true; }));
            presentViewController(alert, true);
        });
        // Two buttons with the same title give tests a text that is ambiguous to tap.
        addButton(*view, "Go", { 20, 200, 130, 44 }, [] {});
        addButton(*view, "Go", { 170, 200, 130, 44 }, [] {});
        setView(view);
    }

    std::shared_ptr<TextField> email;
    bool deleted { false };

private:
    // Adapts a plain callback to the control's TouchUpInside action, which is handed the control;
    // the callback is moved into the action.
    static void addButton(View& view, const std::string& title, Rect frame, std::function<void()> pressed)
    {
        auto button = std::make_shared<Button>(ButtonType::System, frame);
        button->setTitle(title);
        button->addAction(
            ControlEvent::TouchUpInside, [pressed = std::move(pressed)](Control&) { pressed(); });
        view.addSubview(button);
    }
};

/// A window showing the sign-up screen in a navigation stack without a bar, and a screen driver to work it.
class ScreenDriverTest : public ControllerFixture {
protected:
    void SetUp() override
    {
        // The base fixture runs first because the steps below use its window.
        ControllerFixture::SetUp();
        navigation->setNavigationBarHidden(true, false);
        navigation->setViewControllers({ signUp }, false);
        ViewController::setRootViewController(*window, navigation);
    }

    std::string run(const std::string& script, std::size_t expectedFailures = 0)
    {
        std::istringstream input(script);
        std::ostringstream output;
        // When the failure count is wrong, the driver's whole output is printed with the failed
        // expectation, showing each line's result.
        EXPECT_EQ(driver.runScript(input, output), expectedFailures) << output.str();
        return output.str();
    }

    std::shared_ptr<NavigationController> navigation { std::make_shared<NavigationController>() };
    std::shared_ptr<SignUpScreen> signUp { std::make_shared<SignUpScreen>() };
    ScreenDriver driver;
};

}
