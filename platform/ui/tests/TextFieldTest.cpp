/*
 * Checks a text field's editing life cycle inside a window: taking and giving up first responder,
 * the order of delegate questions and control-event actions, typing key by key through the shared
 * keyboard, UTF-16 ranges on delete, Return, the clear button, notifications and the textual dump.
 * The fixture puts two fields in one window and gives each a RecordingFieldDelegate plus actions
 * for four editing events, all appending to one log, so a test can compare the exact interleaving
 * of delegate calls and events. The shared keyboard is reset before and after every test because
 * it is one process-wide object whose responder and visibility would otherwise carry over.
 */
#include "platform/ui/TextField.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace platform::ui;
using platform::foundation::Utf16Range;

namespace {

// Writes every delegate call into a shared log and answers as configured.
class RecordingFieldDelegate : public TextFieldDelegate {
public:
    // Keeps a reference to the log, so the vector must outlive the delegate; the name prefixes
    // every entry so two delegates can share one log.
    RecordingFieldDelegate(std::vector<std::string>& log, std::string name)
        : m_log(log)
        , m_name(std::move(name))
    {
    }

    bool shouldBeginEditing(TextField&) override
    {
        m_log.push_back(m_name + " shouldBegin");
        return allowBegin;
    }
    void didBeginEditing(TextField&) override { m_log.push_back(m_name + " didBegin"); }
    bool shouldEndEditing(TextField&) override
    {
        m_log.push_back(m_name + " shouldEnd");
        return allowEnd;
    }
    void didEndEditing(TextField&) override { m_log.push_back(m_name + " didEnd"); }
    bool shouldChangeCharacters(TextField&, Utf16Range range, const std::string& replacement) override
    {
        m_log.push_back(m_name + " change " + std::to_string(range.location) + ","
            + std::to_string(range.length) + " '" + replacement + "'");
        // Refuses a non-empty replacement that occurs inside `refused`: with refused = "x", 'x' is
        // found at 0 and refused while 'a' gives npos and passes. The empty check keeps deletions
        // allowed, since find of an empty string returns 0; an empty `refused` refuses nothing.
        return refused.find(replacement) == std::string::npos || replacement.empty();
    }
    bool shouldReturn(TextField& field) override
    {
        m_log.push_back(m_name + " shouldReturn");
        // With a next field set, Return moves focus itself: this field resigns first, then next is
        // asked to begin, giving shouldEnd, didEnd and the end event before the next field's begin
        // calls.
        if (next) {
            field.resignFirstResponder();
            next->becomeFirstResponder();
        }
        return true;
    }

    // Switches a test flips to make the delegate refuse beginning or ending editing.
    bool allowBegin { true };
    bool allowEnd { true };
    std::string refused;
    // Field to focus on Return; when null, shouldReturn only logs and answers true.
    std::shared_ptr<TextField> next;

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

struct FieldsInAWindow : testing::Test {
    std::shared_ptr<Window> window = std::make_shared<Window>(Rect { 0, 0, 320, 568 });
    std::shared_ptr<TextField> email = std::make_shared<TextField>(Rect { 10, 100, 300, 30 });
    std::shared_ptr<TextField> pin = std::make_shared<TextField>(Rect { 10, 150, 300, 30 });
    // Declared before the two delegates, so it is constructed before they bind references to it
    // and destroyed after them.
    std::vector<std::string> log;
    std::shared_ptr<RecordingFieldDelegate> emailDelegate
        = std::make_shared<RecordingFieldDelegate>(log, "email");
    std::shared_ptr<RecordingFieldDelegate> pinDelegate
        = std::make_shared<RecordingFieldDelegate>(log, "pin");

    void SetUp() override
    {
        // Reset first so a responder left by an earlier test cannot receive this test's keys.
        Keyboard::shared().reset();
        window->addSubview(email);
        window->addSubview(pin);
        email->setDelegate(emailDelegate);
        pin->setDelegate(pinDelegate);
        listen(*email, "email");
        listen(*pin, "pin");
    }

    void TearDown() override { Keyboard::shared().reset(); }

    // Adds one action per editing event that logs "<name> event <label>", so a test sees which
    // field fired which event.
    void listen(TextField& field, const std::string& name)
    {
        const std::pair<ControlEvent, const char*> events[] = {
            { ControlEvent::EditingDidBegin, "begin" },
            { ControlEvent::EditingChanged, "changed" },
            { ControlEvent::EditingDidEnd, "end" },
            { ControlEvent::EditingDidEndOnExit, "exit" },
        };
        for (auto& [event, label] : events) {
            std::string entry = name + " event " + label;
            // The lambda copies entry, a loop local, and captures this to reach the fixture's log.
            field.addAction(event, [this, entry](Control&) { log.push_back(entry); });
        }
    }
};

}

TEST_F(FieldsInAWindow, TypingGoesThroughTheDelegateOneKeyAtATime)
{
    // ASSERT stops the test if the tap fails, since the typing checks below need an editing field.
    ASSERT_TRUE(email->tap());
    EXPECT_TRUE(email->isFirstResponder());
    EXPECT_TRUE(email->isEditing());
    log.clear();

    // Each key gets its own delegate question and changed event; the insertion point moves from 0
    // to 1 once 'a' is accepted.
    EXPECT_EQ(Keyboard::shared().type("ab"), 2u);
    EXPECT_EQ(log,
        (std::vector<std::string> {
            "email change 0,0 'a'", "email event changed", "email change 1,0 'b'", "email event changed" }));
    EXPECT_EQ(email->text(), "ab");
}

TEST_F(FieldsInAWindow, BeginningAndEndingEditingTellTheDelegateAndTheTargetsInOrder)
{
    email->becomeFirstResponder();
    // pin is asked to begin first, then email must end fully before pin's didBegin and begin
    // event; endEditing(false) then ends pin and leaves the window with no first responder.
    pin->becomeFirstResponder();
    window->endEditing(false);
    EXPECT_EQ(log,
        (std::vector<std::string> { "email shouldBegin", "email didBegin", "email event begin",
            "pin shouldBegin", "email shouldEnd", "email didEnd", "email event end", "pin didBegin",
            "pin event begin", "pin shouldEnd", "pin didEnd", "pin event end" }));
    EXPECT_EQ(window->currentFirstResponder(), nullptr);
}

TEST_F(FieldsInAWindow, ARefusedCharacterLeavesTheTextAndSendsNoEvent)
{
    // Trace of "axb": 'a' goes in at 0, 'x' is asked at 1 and refused with no changed event, so
    // 'b' is also asked at 1; two of three keys count.
    emailDelegate->refused = "x";
    email->becomeFirstResponder();
    log.clear();
    EXPECT_EQ(email->typeText("axb"), 2u);
    EXPECT_EQ(email->text(), "ab");
    EXPECT_EQ(log,
        (std::vector<std::string> { "email change 0,0 'a'", "email event changed", "email change 1,0 'x'",
            "email change 1,0 'b'", "email event changed" }));
}

TEST_F(FieldsInAWindow, DeleteRemovesWholeCharactersCountedInUtf16Units)
{
    // In UTF-16 'a' is one unit, the emoji two and 'é' one, so the deletes ask 3,1 and then 1,2;
    // log[1] is the changed event between them.
    email->setText("a😀é");
    email->becomeFirstResponder();
    log.clear();
    EXPECT_TRUE(email->deleteBackward());
    EXPECT_EQ(email->text(), "a😀");
    EXPECT_TRUE(email->deleteBackward());
    EXPECT_EQ(email->text(), "a");
    EXPECT_EQ(log[0], "email change 3,1 ''");
    EXPECT_EQ(log[2], "email change 1,2 ''") << "the emoji is two UTF-16 units";
    // Removes 'a', leaving the field empty, so the next delete has nothing to remove and asks the
    // delegate nothing.
    email->deleteBackward();
    log.clear();
    EXPECT_FALSE(email->deleteBackward()) << "nothing left to delete";
    EXPECT_TRUE(log.empty());
}

TEST_F(FieldsInAWindow, TypingNeedsTheFieldToBeEditing)
{
    // Without tap or becomeFirstResponder, neither the field nor the keyboard accepts a key and no
    // delegate is asked.
    EXPECT_EQ(email->typeText("abc"), 0u);
    EXPECT_EQ(Keyboard::shared().type("abc"), 0u);
    EXPECT_EQ(email->text(), "");
    EXPECT_TRUE(log.empty());
}

TEST_F(FieldsInAWindow, ReturnLetsTheDelegateMoveTheFocusToTheNextField)
{
    // emailDelegate's shouldReturn resigns email and focuses pin; the exit event fires last, after
    // focus moved, and the keyboard follows to pin so the next key lands there.
    emailDelegate->next = pin;
    email->becomeFirstResponder();
    log.clear();
    Keyboard::shared().pressReturn();
    EXPECT_TRUE(pin->isFirstResponder());
    EXPECT_EQ(log,
        (std::vector<std::string> { "email shouldReturn", "email shouldEnd", "email didEnd",
            "email event end", "pin shouldBegin", "pin didBegin", "pin event begin", "email event exit" }));
    EXPECT_EQ(Keyboard::shared().responder(), pin);
    EXPECT_EQ(Keyboard::shared().type("1"), 1u);
    EXPECT_EQ(pin->text(), "1");
}

TEST_F(FieldsInAWindow, ReturnEndsEditingOfAFieldWithActionsForTheExitEvent)
{
    // plain has no delegate and, unlike email, no actions from listen.
    auto plain = std::make_shared<TextField>(Rect { 10, 200, 300, 30 });
    window->addSubview(plain);
    plain->becomeFirstResponder();
    plain->pressReturn();
    EXPECT_TRUE(plain->isFirstResponder()) << "no delegate and no exit action: Return does nothing";

    // email has a delegate answering true and an exit action, and Return ends its editing and
    // hides the keyboard.
    email->becomeFirstResponder();
    email->pressReturn();
    EXPECT_FALSE(email->isFirstResponder());
    EXPECT_FALSE(Keyboard::shared().isVisible());
}

TEST_F(FieldsInAWindow, ADelegateCanRefuseToBeginOrToEndEditing)
{
    // A refused begin leaves the field unfocused and the keyboard hidden; the && accepts tap
    // answering either way.
    emailDelegate->allowBegin = false;
    EXPECT_FALSE(email->tap() && email->isFirstResponder());
    EXPECT_FALSE(Keyboard::shared().isVisible());

    pin->becomeFirstResponder();
    // pin now refuses to end, which blocks email from taking focus and makes a plain endEditing
    // fail; endEditing(true) ends pin anyway.
    pinDelegate->allowEnd = false;
    emailDelegate->allowBegin = true;
    EXPECT_FALSE(email->becomeFirstResponder());
    EXPECT_TRUE(pin->isFirstResponder());
    EXPECT_FALSE(window->endEditing(false));
    EXPECT_TRUE(window->endEditing(true)) << "forcing ignores the refusal";
    EXPECT_FALSE(pin->isEditing());
}

TEST_F(FieldsInAWindow, ADisabledFieldCannotBecomeFirstResponder)
{
    // A disabled field is turned away before its delegate is asked, so nothing is logged.
    email->setEnabled(false);
    EXPECT_FALSE(email->becomeFirstResponder());
    EXPECT_TRUE(log.empty());
}

TEST_F(FieldsInAWindow, OnlyAShownFieldInAWindowTakesTheWindowsOneFirstResponder)
{
    email->becomeFirstResponder();
    auto outside = std::make_shared<TextField>(Rect { 10, 200, 300, 30 });
    auto hidden = std::make_shared<TextField>(Rect { 10, 200, 300, 30 });
    hidden->setHidden(true);
    window->addSubview(hidden);
    auto container = std::make_shared<View>(Rect { 0, 300, 320, 100 });
    auto inHiddenContainer = std::make_shared<TextField>(Rect { 10, 0, 300, 30 });
    container->addSubview(inHiddenContainer);
    container->setHidden(true);
    window->addSubview(container);
    auto detachedTree = std::make_shared<View>(Rect { 0, 0, 320, 100 });
    auto inDetachedTree = std::make_shared<TextField>(Rect { 10, 0, 300, 30 });
    detachedTree->addSubview(inDetachedTree);
    log.clear();

    // The four fields lie outside any window, are hidden, sit in a hidden container, or belong to
    // a tree never added to the window; their attempts neither end email's editing nor reach
    // email's delegate.
    for (const auto& field : { outside, hidden, inHiddenContainer, inDetachedTree }) {
        EXPECT_FALSE(field->becomeFirstResponder());
        EXPECT_FALSE(field->isEditing());
    }
    EXPECT_TRUE(log.empty()) << "the window's field keeps editing, told nothing";
    EXPECT_TRUE(email->isFirstResponder());
    EXPECT_EQ(Keyboard::shared().responder(), email);

    // Showing the container makes inHiddenContainer eligible, and its taking focus ends email's
    // editing.
    container->setHidden(false);
    EXPECT_TRUE(inHiddenContainer->becomeFirstResponder());
    EXPECT_FALSE(email->isEditing()) << "one first responder per window";
}

TEST_F(FieldsInAWindow, RemovingTheEditingFieldEndsItsEditing)
{
    // Removing the editing field clears the window's responder and hides the keyboard without an
    // explicit resign.
    email->becomeFirstResponder();
    email->removeFromSuperview();
    EXPECT_FALSE(email->isEditing());
    EXPECT_EQ(window->currentFirstResponder(), nullptr);
    EXPECT_FALSE(Keyboard::shared().isVisible());
}

TEST_F(FieldsInAWindow, TheClearButtonEmptiesTheFieldWhenItShows)
{
    email->setText("a@b.co");
    // WhileEditing hides the button until editing begins, so the first tap does nothing; clearing
    // later fires only the changed event, without asking shouldChangeCharacters.
    email->setClearButtonMode(TextFieldViewMode::WhileEditing);
    EXPECT_FALSE(email->tapClearButton()) << "shown only while editing";
    email->becomeFirstResponder();
    log.clear();
    EXPECT_TRUE(email->tapClearButton());
    EXPECT_EQ(email->text(), "");
    EXPECT_EQ(log, (std::vector<std::string> { "email event changed" }));
}

TEST_F(FieldsInAWindow, AFieldCanBeItsOwnDelegate)
{
    // Derives from both TextField and the delegate interface and registers itself, so its own
    // override filters keys; 'a' in "1a2" is refused because find_first_not_of finds a non-digit.
    struct DigitsOnly : TextField, TextFieldDelegate {
        DigitsOnly() { setDelegateToSelf(); }
        bool shouldChangeCharacters(TextField&, Utf16Range, const std::string& replacement) override
        {
            return replacement.find_first_not_of("0123456789") == std::string::npos;
        }
    };
    auto field = std::make_shared<DigitsOnly>();
    window->addSubview(field);
    field->becomeFirstResponder();
    EXPECT_EQ(field->typeText("1a2"), 2u);
    EXPECT_EQ(field->text(), "12");
}

TEST_F(FieldsInAWindow, AKeyTheFieldAppliesItselfCountsAsTaken)
{
    // Shows the digits in pairs, as a sort code does, applying each key itself.
    struct Pairs : TextField, TextFieldDelegate {
        Pairs() { setDelegateToSelf(); }
        // Applies each key to `digits` and redraws with setText, then returns false so the field
        // does not apply the replacement again, yet the key counts as taken. Trace of "12a345":
        // "1", "12", 'a' refused, "12-3", "12-34", then '5' refused at four digits: four keys
        // taken.
        bool shouldChangeCharacters(TextField&, Utf16Range, const std::string& replacement) override
        {
            // An empty replacement is a delete and drops the last digit.
            if (replacement.empty() && !digits.empty())
                digits.pop_back();
            else if (replacement.find_first_not_of("0123456789") != std::string::npos || digits.size() == 4)
                return false;
            else
                digits += replacement;
            // The hyphen goes after the first two digits once there are more than two: digits
            // "123" show as "12-3".
            setText(digits.size() > 2 ? digits.substr(0, 2) + "-" + digits.substr(2) : digits);
            return false;
        }
        std::string digits;
    };
    auto field = std::make_shared<Pairs>();
    window->addSubview(field);
    field->becomeFirstResponder();
    EXPECT_EQ(field->typeText("12a345"), 4u) << "the letter and the fifth digit change nothing";
    EXPECT_EQ(field->text(), "12-34");

    // The keyboard, as a person or the screen driver uses it, counts the same way.
    EXPECT_EQ(Keyboard::shared().deleteBackward(3), 3u);
    EXPECT_EQ(field->text(), "1");
    EXPECT_EQ(Keyboard::shared().type("2x3"), 2u);
    EXPECT_EQ(field->text(), "12-3");
    EXPECT_TRUE(Keyboard::shared().paste("4"));
    EXPECT_FALSE(Keyboard::shared().paste("5")) << "full";
}

TEST_F(FieldsInAWindow, TextChangesArePostedAsNotifications)
{
    std::vector<const void*> senders;
    // A null object filter hears the notification from any sender; each accepted key posts one
    // with the field as object, so "42" gives two entries for pin.
    auto token = platform::foundation::NotificationCenter::defaultCenter().addObserver(
        TextField::textDidChangeNotification, nullptr,
        [&](const platform::foundation::Notification& n) { senders.push_back(n.object); });
    pin->becomeFirstResponder();
    pin->typeText("42");
    EXPECT_EQ(senders, (std::vector<const void*> { pin.get(), pin.get() }));
}

TEST_F(FieldsInAWindow, DumpShowsTextPlaceholderSecureEntryAndEditing)
{
    email->setPlaceholder("Email");
    // With empty text the dump shows the placeholder in quotes after the frame.
    EXPECT_EQ(email->describe(), "TextField (10, 100, 300, 30) placeholder \"Email\"");
    pin->setSecureTextEntry(true);
    pin->setText("12😀");
    pin->becomeFirstResponder();
    // Secure entry shows one dot per character: "12😀" gives three, the emoji counted once though
    // it is two UTF-16 units; [editing] marks the editing field.
    EXPECT_EQ(pin->describe(), "TextField (10, 150, 300, 30) \"\u2022\u2022\u2022\" [editing]");
}

TEST(TextFieldFitTest, ASecureFieldCutShowsOnlyDots)
{
    // Twenty points is too narrow for the text, so it is drawn cut; both the drawn text and the
    // dump's "cut to" part must show only dots.
    TextField secure({ 0, 0, 20, 26 });
    secure.setSecureTextEntry(true);
    secure.setText("£119,999.98");
    EXPECT_EQ(secure.drawnText().find("119"), std::string::npos) << "a cut secret still shows only dots";
    EXPECT_NE(secure.describe().find(" cut to \"\u2022"), std::string::npos) << secure.describe();
}
