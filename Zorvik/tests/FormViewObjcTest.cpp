/*
 * Builds a bank account form on FormViewObjc, with a controller and a screen to host it, then
 * tests editing, saving, failing and cancelling through the navigation bar. BankScreen creates the
 * form in loadView, then in viewDidLoad makes a BankController, gives it weak handles to the form
 * and the screen, and sets it as the form's controller. BankController's save finishes after one
 * second, fails after one second, fails at once or never answers, as the test's outcome says. The
 * fixture registers the "BankForm" nib, with a text field for each outlet, before each test and
 * removes it after. Most checks read the bar as "left|right" button text, along with the two
 * fields' text and the editing state.
 */
#include "Zorvik/Views/ContentView/FormViewObjc.h"

#include "Zorvik/Views/ContentView/PartialFormView.h"

#include "Zorvik/Controllers/FormController/FormControllerObjc.h"
#include "Zorvik/Controllers/TabOrderController/TabOrderObjc.h"
#include "Zorvik/Views/LoadingView/LoadingView.h"
#include "Zorvik/Views/NavigationBar/NavigationBar.h"
#include "Zorvik/Views/NavigationBarModes/NavigationBarModeEditObjc.h"
#include "Zorvik/Views/OneButtonDialogView/OneButtonDialogView.h"
#include "Zorvik/tests/FrameFixture.h"
#include "platform/foundation/Dictionary.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NibBuilder.h"
#include "platform/ui/TextField.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zorvik::test {
namespace {

using platform::foundation::Dictionary;
using platform::foundation::mainQueue;
using platform::ui::Keyboard;
using platform::ui::NibBuilder;
using platform::ui::NibRegistry;
using platform::ui::Rect;
using platform::ui::TextField;
using ::testing::HasSubstr;

/// A bank account form: the account name and sort code of a record, editing from the first keystroke on,
/// with the two fields in a tab order. With `asks` it confirms a cancel first.
class BankForm : public FormViewObjc {
public:
    // The outlet names declared here must match the names the nib builder binds with nib.outlet.
    BankForm(Document document, bool asks)
        : FormViewObjc(std::move(document))
        , m_asks(asks)
    {
        declareOutlet("accountName", accountName);
        declareOutlet("sortCode", sortCode);
    }

    std::string className() const override { return "BankForm"; }

    // Starts editing as soon as either field begins an edit, then sets the tab order and the bar
    // title.
    void construct() override
    {
        // The base construction runs first, then the fields are wired.
        FormViewObjc::construct();
        std::weak_ptr<View> weakSelf = weak_from_this();
        for (const auto& field : { accountName, sortCode }) {
            field->addTarget(weakSelf, platform::ui::ControlEvent::EditingDidBegin, [this](auto&) {
                if (!isEditing())
                    setIsEditing(true);
            });
        }
        setTabOrder(TabOrderObjc::make({ accountName, sortCode }, false));
        navigationBar()->setText(std::string("Bank account"));
    }

    void setCurrentDocument(const Document& document) override
    {
        // Fills the fields from the record first, then passes the document on to the base class.
        auto record = document.dictionary();
        accountName->setText(record->get("account_name").stringValue());
        sortCode->setText(record->get("sort_code").stringValue());
        FormViewObjc::setCurrentDocument(document);
    }

    // Reads the record back from the fields, so a save carries whatever is typed.
    Document currentDocument() const override
    {
        return Dictionary::make(
            { { "account_name", accountName->text() }, { "sort_code", sortCode->text() } });
    }

    // With no question, a cancel goes ahead at once; otherwise it waits for the answer to this
    // prompt.
    std::optional<Question> cancelConfirmation() const override
    {
        if (!m_asks)
            return std::nullopt;
        return Question::withPrompt("Discard last changes?", "", Answer { "Yes, cancel" }, Answer { "No" });
    }

    std::shared_ptr<TextField> accountName;
    std::shared_ptr<TextField> sortCode;

private:
    bool m_asks;
};

/// How the controller ends a save.
enum class Outcome { SavedLater, FailedLater, FailedAtOnce, Never };

/// Saves as the test says, a second after it is asked (or at once, or never), and asks cancel questions
/// in an action sheet.
class BankController : public FormControllerObjc {
public:
    using FormControllerObjc::FormControllerObjc;

    // Counts each save and takes the document from the form at the moment of the request.
    void save(SavedBlock saved, SaveFailedBlock saveFailed) override
    {
        ++saves;
        auto view = form.lock();
        Document document = view->currentDocument();
        switch (outcome) {
        case Outcome::SavedLater:
            // The callback fires one second later on the main queue, so tests advance the clock by
            // 1 to see the result.
            mainQueue().after(1, [saved, document] { saved(document); });
            break;
        case Outcome::FailedLater:
            mainQueue().after(1, [saveFailed] {
                saveFailed(
                    "Oops", "There was a problem updating your bank account information.", "Try again.");
            });
            break;
        case Outcome::FailedAtOnce:
            // Fails before save returns, to test a failure reported during the save call itself.
            saveFailed("Oops", "There was a problem updating your bank account information.", "Try again.");
            break;
        // Neither callback is ever called, so the save stays pending.
        case Outcome::Never:
            break;
        }
    }

    void showCancelDialog(const Question& question) override
    {
        auto sheet = std::make_shared<platform::ui::AlertController>(
            question.prompt(), question.message(), platform::ui::AlertControllerStyle::ActionSheet);
        // The action holds the form only weakly, and acts only if the form still exists when the
        // answer is picked.
        std::weak_ptr<BankForm> view = form;
        sheet->addAction(std::make_shared<platform::ui::AlertAction>(
            question.positiveAnswer().text, platform::ui::AlertActionStyle::Destructive, [view](auto&) {
                if (auto shown = view.lock())
                    shown->cancelConfirmed();
            }));
        // The negative answer has no handler; choosing it only closes the sheet.
        sheet->addAction(std::make_shared<platform::ui::AlertAction>(
            question.negativeAnswer().text, platform::ui::AlertActionStyle::Default));
        screen.lock()->presentViewController(sheet, false);
    }
    // Reports that this controller shows its own dialog; the tests then find an action sheet on
    // screen.
    bool implementsShowCancelDialog() const override { return true; }

    Outcome outcome { Outcome::SavedLater };
    int saves { 0 };
    std::weak_ptr<BankForm> form;
    std::weak_ptr<platform::ui::ViewController> screen;
};

/// The screen of the bank account form.
class BankScreen : public platform::ui::ViewController {
public:
    BankScreen(Document document, bool asks)
        : m_document(std::move(document))
        , m_asks(asks)
    {
        setTitle("Bank account");
    }
    std::string className() const override { return "BankScreen"; }

    void loadView() override
    {
        // The form's className is "BankForm", the name under which the fixture registers the nib.
        form = XibViewObjcmb::create<BankForm>(Rect::zero(), m_document, m_asks);
        // Fills the fields from the starting record right after the form is built.
        form->setCurrentDocument(m_document);
        setView(form);
    }
    void viewDidLoad() override
    {
        // The controller is built here, not in loadView, so it can be given the navigation
        // controller and this screen.
        controller = std::make_shared<BankController>(navigationController());
        controller->form = form;
        controller->screen = std::static_pointer_cast<ViewController>(shared_from_this());
        form->setController(controller);
    }

    std::shared_ptr<BankForm> form;
    std::shared_ptr<BankController> controller;

private:
    Document m_document;
    bool m_asks;
};

class FormViewObjcTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // Root of 320 by 400 with two text fields at y 20 and 70; each field's placeholder is its
        // outlet name.
        NibRegistry::registerNib("BankForm", [](NibBuilder& nib) {
            auto root = nib.topLevel(std::make_shared<platform::ui::View>(Rect { 0, 0, 320, 400 }));
            for (const auto& [name, y] :
                { std::pair { "accountName", 20.0 }, std::pair { "sortCode", 70.0 } }) {
                auto field = std::make_shared<TextField>(Rect { 20, y, 280, 30 });
                field->setPlaceholder(std::string(name));
                root->addSubview(field);
                nib.outlet(name, field);
            }
        });
    }

    void TearDown() override
    {
        // Removes the nib so tests do not leak it into each other.
        NibRegistry::removeNib("BankForm");
        FrameTest::TearDown();
    }

    /// Shows the bank account screen over a home screen; with `asks` the form confirms cancels.
    void showForm(bool asks = false)
    {
        // Starts from the record "Amy Smith" / "12-34-56" and stacks the form above a home screen,
        // so leaving the form returns to home.
        screen = std::make_shared<BankScreen>(
            Dictionary::make({ { "account_name", "Amy Smith" }, { "sort_code", "12-34-56" } }), asks);
        home = std::make_shared<platform::ui::ViewController>();
        navigation = showStack({ home, screen });
        form = screen->form;
    }

    /// What the bar offers: its two buttons, the right one "(spinner)" while the spinner shows.
    std::string bar() const
    {
        auto navigationBar = form->navigationBar();
        // Names a button by its title, else by its image name, else "(empty)"; the back image
        // shows as "BtnTealLessThan".
        auto describe = [](const std::shared_ptr<platform::ui::Button>& button) -> std::string {
            if (auto title = button->currentTitle())
                return *title;
            return button->image() ? button->image()->name() : "(empty)";
        };
        // While the spinner shows, the right button is reported as "(spinner)" whatever it holds.
        std::string right = navigationBar->loadingView()->isHidden()
            ? describe(navigationBar->positiveButton())
            : "(spinner)";
        return describe(navigationBar->negativeButton()) + "|" + right;
    }

    /// The form's fields as "name / sort code".
    std::string fields() const { return form->accountName->text() + " / " + form->sortCode->text(); }

    /// Edits the account name as a person does: taps it, adds " Ltd".
    void editName()
    {
        // Taps the field by its current text and appends " Ltd", so "Amy Smith" becomes "Amy Smith
        // Ltd".
        tap(form->accountName->text());
        driver.type(" Ltd");
    }

    std::shared_ptr<platform::ui::ViewController> home;
    std::shared_ptr<BankScreen> screen;
    std::shared_ptr<platform::ui::NavigationController> navigation;
    std::shared_ptr<BankForm> form;
};

/// A partial form over the content nib "PartialBank".
class PartialBank : public PartialFormView {
public:
    using PartialFormView::PartialFormView;
    std::string className() const override { return "PartialBank"; }
};

TEST_F(FormViewObjcTest, APartialFormTakesTheBarOfItsOwnNibOutsideTheTreeAndNeverEdits)
{
    // One text field as content; the nib is removed right after create, which has already loaded
    // it.
    NibRegistry::registerNib("PartialBank", [](NibBuilder& nib) {
        auto root = nib.topLevel(std::make_shared<platform::ui::View>(Rect { 0, 0, 320, 400 }));
        root->addSubview(std::make_shared<TextField>(Rect { 20, 20, 280, 30 }));
    });
    auto document = Dictionary::make({ { "sort_code", "12-34-56" } });
    auto partial = XibViewObjcmb::create<PartialBank>(Rect::zero(), document);
    NibRegistry::removeNib("PartialBank");

    auto bar = partial->navigationBar();
    ASSERT_TRUE(bar);
    // The bar from the nib is kept only as an outlet; it is never added to the view tree.
    EXPECT_EQ(bar->superview(), nullptr) << "the loaded bar is the outlet only";
    EXPECT_EQ(bar->frame().height(), 64);
    std::function<int(const platform::ui::View&)> barsInTree = [&](const platform::ui::View& view) {
        int bars = dynamic_cast<const NavigationBar*>(&view) ? 1 : 0;
        for (const auto& child : view.subviews())
            bars += barsInTree(*child);
        return bars;
    };
    // Exactly one NavigationBar is in the tree: the frame's own.
    EXPECT_EQ(barsInTree(*partial), 1) << "the frame keeps its own bar on screen";
    EXPECT_EQ(partial->contentHolder()->subviews().size(), 1u) << "the content nib is loaded";

    // No edit mode exists, so setIsEditing is ignored and the document comes back as given.
    EXPECT_EQ(partial->editMode(), nullptr);
    partial->setIsEditing(true);
    EXPECT_FALSE(partial->isEditing());
    EXPECT_EQ(partial->currentDocument(), platform::foundation::Value(document));
}

TEST_F(FormViewObjcTest, ASavedFormLeavesEditingAndBecomesWhatCancelReturnsTo)
{
    showForm();
    EXPECT_EQ(bar(), "BtnTealLessThan|done");
    editName();
    EXPECT_TRUE(form->isEditing());
    EXPECT_EQ(bar(), "cancel|save");

    tap("save");
    // While the save runs, the right button gives way to a spinner in the bytes colour (0, 188,
    // 203).
    EXPECT_EQ(bar(), "cancel|(spinner)");
    EXPECT_EQ(
        form->navigationBar()->loadingView()->spinnerColour(), platform::ui::Color::fromBytes(0, 188, 203));
    // Passes the controller's one-second delay, so the save completes.
    advance(1);
    EXPECT_FALSE(form->isEditing());
    EXPECT_EQ(bar(), "BtnTealLessThan|done");
    EXPECT_FALSE(Keyboard::shared().isVisible()) << "the focus is dropped";
    // The saved record becomes the unedited document that a later cancel returns to.
    EXPECT_EQ(form->editMode()->uneditedDocument().dictionary()->get("account_name"), "Amy Smith Ltd");

    // Tapping the sort code starts a new edit through the EditingDidBegin handler.
    tap("12-34-56");
    driver.type("7");
    tap("cancel");
    EXPECT_EQ(fields(), "Amy Smith Ltd / 12-34-56") << "back to the saved values, not the first ones";
    EXPECT_FALSE(form->isEditing());
}

TEST_F(FormViewObjcTest, AFailedSaveKeepsTheTypedValuesAndShowsTheControllersTexts)
{
    // Both failure timings must leave the form in the same state.
    for (Outcome outcome : { Outcome::FailedLater, Outcome::FailedAtOnce }) {
        SCOPED_TRACE(outcome == Outcome::FailedLater ? "failure later" : "failure before the save returns");
        showForm();
        screen->controller->outcome = outcome;
        editName();
        tap("save");
        advance(1);
        EXPECT_TRUE(form->isEditing());
        EXPECT_EQ(bar(), "cancel|save");
        EXPECT_EQ(fields(), "Amy Smith Ltd / 12-34-56");
        EXPECT_FALSE(Keyboard::shared().isVisible());
        // The error dialog shows the controller's title and message, and its button carries the
        // third text.
        auto dialog = form->errorView();
        ASSERT_TRUE(dialog && dialog->superview());
        EXPECT_EQ(dialog->title(), "Oops");
        EXPECT_EQ(dialog->message(), "There was a problem updating your bank account information.");
        EXPECT_THAT(
            driver.screen(), HasSubstr("\"There was a problem updating your bank account information.\""));

        tap("Try again.");
        EXPECT_EQ(dialog->superview(), nullptr);
        tap("cancel");
        // No save succeeded, so cancel goes back to the values the form opened with.
        EXPECT_EQ(fields(), "Amy Smith / 12-34-56") << "cancel still cancels after the failure";
        EXPECT_FALSE(form->isEditing());
        EXPECT_EQ(navigation->topViewController(), screen) << "the form is not left";
    }
}

TEST_F(FormViewObjcTest, ASaveThatNeverAnswersKeepsTheSpinnerAndTheForm)
{
    showForm();
    screen->controller->outcome = Outcome::Never;
    editName();
    tap("save");
    // Cancelling while the save is pending ends editing, but the spinner and the typed values
    // remain.
    tap("cancel");
    // Sixty seconds pass with no timeout; only the one save was ever requested.
    advance(60);
    EXPECT_EQ(bar(), "cancel|(spinner)");
    EXPECT_FALSE(form->isEditing());
    EXPECT_TRUE(form->editMode()->isSaving());
    EXPECT_EQ(navigation->topViewController(), screen);
    EXPECT_EQ(fields(), "Amy Smith Ltd / 12-34-56");
    EXPECT_EQ(screen->controller->saves, 1);
}

TEST_F(FormViewObjcTest, ACancelWithAQuestionWaitsForTheAnswer)
{
    showForm(true);
    editName();
    tap("cancel");
    // The question is shown as an action sheet, and editing continues until it is answered.
    EXPECT_THAT(driver.screen(), HasSubstr("AlertController \"Discard last changes?\" [action sheet]"));
    EXPECT_TRUE(form->isEditing());
    driver.pickAlertAction("No");
    // Gives the sheet half a second to close.
    advance(0.5);
    EXPECT_EQ(fields(), "Amy Smith Ltd / 12-34-56");
    EXPECT_TRUE(form->isEditing());

    tap("cancel");
    // The destructive answer calls cancelConfirmed, which restores the record and ends editing.
    driver.pickAlertAction("Yes, cancel");
    advance(0.5);
    EXPECT_EQ(fields(), "Amy Smith / 12-34-56");
    EXPECT_FALSE(form->isEditing());
    EXPECT_EQ(bar(), "BtnTealLessThan|done");
}

TEST_F(FormViewObjcTest, DoneLeavesAFormThatIsNotEdited)
{
    // Both "done" and the back image button leave an unedited form, popping it with animation.
    for (const char* button : { "done", "BtnTealLessThan" }) {
        SCOPED_TRACE(button);
        showForm();
        tap(button);
        EXPECT_TRUE(navigation->isInTransition()) << "popped with animation";
        // Half a second lets the pop finish before home is checked.
        advance(0.5);
        EXPECT_EQ(navigation->topViewController(), home);
    }
}

TEST_F(FormViewObjcTest, AReadOnlyFormIgnoresTouchesOnItsContent)
{
    showForm();
    form->setIsReadOnly(true);
    EXPECT_TRUE(form->isReadOnly());
    // A read-only form passes no touches to its fields, so the driver finds nothing to tap and
    // throws.
    EXPECT_THROW(tap("Amy Smith"), platform::ui::ScreenDriverError);
    form->setIsReadOnly(false);
    tap("Amy Smith");
    EXPECT_TRUE(form->isEditing());
}

TEST_F(FormViewObjcTest, ReturnMovesThroughTheFormsFields)
{
    showForm();
    tap("Amy Smith");
    // The first field's return key reads Next and the last field's reads Done, following the tab
    // order.
    EXPECT_EQ(form->accountName->returnKeyType(), platform::ui::ReturnKeyType::Next);
    driver.pressReturn();
    EXPECT_TRUE(form->sortCode->isFirstResponder());
    EXPECT_EQ(form->sortCode->returnKeyType(), platform::ui::ReturnKeyType::Done);
    // Return on the last field closes the keyboard.
    driver.pressReturn();
    EXPECT_FALSE(Keyboard::shared().isVisible());
}

}
}
