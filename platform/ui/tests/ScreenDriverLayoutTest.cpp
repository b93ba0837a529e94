/*
 * Checks that the screen driver can work a pushed screen that is laid out only by constraints,
 * along with the table inside it. Taps must reach buttons and labels inside table rows, and the
 * keyboard with its accessory bar must hide the foot of the screen until it is dismissed.
 * EditableRows feeds ClientsScreen's table and, like the Send button, appends each tap to the
 * fixture's journal. The tests drain that journal with takeJournal before and after a script, so
 * only the script's own events are compared.
 */
#include "platform/ui/ScreenDriver.h"

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/VisualFormat.h"
#include "platform/ui/tests/ScreenDriverFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace platform::ui::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

/// Rows with a label and an "Edit" button each, writing what is tapped into a journal.
class EditableRows : public TableViewDataSource, public TableViewDelegate {
public:
    // Each button action takes its own copy of the journal, yet the tests read entries back from
    // the fixture's, so the copies write to the same list.
    explicit EditableRows(Journal journal)
        : m_journal(std::move(journal))
    {
    }

    int numberOfRows(TableView&, int) override { return 3; }

    std::shared_ptr<TableViewCell> cellForRow(TableView&, const IndexPath& indexPath) override
    {
        auto cell = std::make_shared<TableViewCell>();
        auto label = std::make_shared<Label>(Rect(10, 0, 180, 44));
        label->setText("Client " + std::to_string(indexPath.row));
        cell->contentView()->addSubview(label);
        auto edit = std::make_shared<Button>(ButtonType::System, Rect(200, 0, 100, 44));
        edit->setTitle("Edit " + std::to_string(indexPath.row));
        // The row is captured by value, so each button reports the row it was made for even after
        // the cell is built.
        edit->addAction(ControlEvent::TouchUpInside, [journal = m_journal, row = indexPath.row](Control&) {
            journal->push_back("edit " + std::to_string(row));
        });
        cell->contentView()->addSubview(edit);
        return cell;
    }

    void didSelectRow(TableView&, const IndexPath& indexPath) override
    {
        m_journal->push_back("select " + std::to_string(indexPath.row));
    }

private:
    Journal m_journal;
};

/// A list of clients and, placed by constraints at the foot of the screen, a note field whose keyboard bar
/// carries "Done" and a "Send" button; nothing lays the view out but the screen itself.
class ClientsScreen : public ViewController {
public:
    explicit ClientsScreen(Journal journal)
        : m_rows(std::make_shared<EditableRows>(journal))
        , m_journal(std::move(journal))
    {
        setTitle("Clients");
    }

    void loadView() override
    {
        auto view = std::make_shared<View>(Screen::main().bounds());
        auto table = std::make_shared<TableView>(Rect(0, 0, 320, 300));
        table->setDataSource(m_rows);
        table->setDelegate(m_rows);
        view->addSubview(table);

        note = std::make_shared<TextField>();
        note->setPlaceholder(std::string("Note"));
        auto bar = std::make_shared<Toolbar>(Rect(0, 0, 320, Toolbar::height));
        bar->setItems({ BarButtonItem::flexibleSpace(),
            std::make_shared<BarButtonItem>(std::string("Done"), BarButtonItemStyle::Plain,
                [field = std::weak_ptr<TextField>(note)](BarButtonItem&) {
                    if (auto shown = field.lock())
                        shown->resignFirstResponder();
                }) });
        note->setInputAccessoryView(bar);
        auto send = std::make_shared<Button>(ButtonType::System);
        send->setTitle("Send");
        send->addAction(
            ControlEvent::TouchUpInside, [journal = m_journal](Control&) { journal->push_back("send"); });
        // Autoresizing constraints are turned off for both views so that only the visual-format
        // constraints below place them.
        for (auto& placed : { std::static_pointer_cast<View>(note), std::static_pointer_cast<View>(send) }) {
            placed->setTranslatesAutoresizingMaskIntoConstraints(false);
            view->addSubview(placed);
        }
        view->addConstraints(VisualFormat::constraints("H:|-20-[note]-20-|", { { "note", note } }));
        view->addConstraints(VisualFormat::constraints("H:|-20-[send]-20-|", { { "send", send } }));
        // Pins send 20 points above the bottom and note 10 points above send. With send at y 504
        // and 44 tall, as the first test expects, the view is 568 tall and note sits at y 464.
        view->addConstraints(VisualFormat::constraints(
            "V:[note(30)]-10-[send(44)]-20-|", { { "note", note }, { "send", send } }));
        setView(view);
    }

    std::shared_ptr<TextField> note;

private:
    std::shared_ptr<EditableRows> m_rows;
    Journal m_journal;
};

TEST_F(ScreenDriverTest, PushedScreensAreLaidOutAndTheirRowsTakeTapsOnTheirButtonsAndLabels)
{
    auto clients = std::make_shared<ClientsScreen>(journal);
    navigation->pushViewController(clients, true);
    // Drops the entries the push itself made, so only the script's taps are compared.
    takeJournal();
    // The wait lets the animated push finish; tapping Client 2, a label, selects its row through
    // the delegate.
    run("wait 0.5\ntap Edit 1\ntap Client 2\ntap Send\n");
    EXPECT_THAT(takeJournal(), ElementsAre("edit 1", "select 2", "send"));
    // The test makes no layout call, so this expects the driver's screen listing to show Send
    // already placed by its constraints.
    EXPECT_THAT(driver.screen(), HasSubstr("Button (20, 504, 280, 44) \"Send\""));
}

TEST_F(ScreenDriverTest, TheKeyboardCoversTheFootOfTheScreenAndItsBarTakesTaps)
{
    auto clients = std::make_shared<ClientsScreen>(journal);
    navigation->pushViewController(clients, false);
    takeJournal();
    run("tap Note\ntype Paid in full\n");
    EXPECT_EQ(clients->note->text(), "Paid in full");
    EXPECT_THAT(
        driver.screen(), HasSubstr("keyboard bar:\nToolbar (0, 0, 320, 44) [flexible space] \"Done\"\n"));
    // The catch checks the message and then rethrows, so EXPECT_THROW still sees the error.
    EXPECT_THROW(
        {
            try {
                driver.tap("Send");
            } catch (const ScreenDriverError& error) {
                EXPECT_THAT(error.what(),
                    HasSubstr("\"Send\" cannot be tapped, under the keyboard: tap Next or Done first"));
                throw;
            }
        },
        ScreenDriverError);

    // Done resigns the field through its bar item, after which Send can be reached; the refused
    // tap earlier added no journal entry.
    run("tap Done\ntap Send\n");
    EXPECT_FALSE(Keyboard::shared().isVisible());
    EXPECT_THAT(takeJournal(), ElementsAre("send"));
}

}
}
