/*
 * Tests how a folder list applies a new invoice list through setInvoices, using the FolderListTest
 * fixture. Passing true to showFolder shows the to-do folder and passing false shows the done
 * folder. A move appends a folder entry to an invoice's history and gives the same list to both
 * folders again. The expected result is that the moved row is deleted in one folder and inserted
 * at row zero in the other, with untouched cells kept. Changes that such deletions and insertions
 * cannot describe must end up matching the new list. The helpers lay the screen out before reading
 * cells, so they see the rows as they stand after the latest setInvoices.
 */
#include "Zorvik/Views/DirectionalScrollView/DirectionalScrollView.h"
#include "Zorvik/Views/FolderView/InvoiceTableDatasourceObjc.h"
#include "Zorvik/Views/SwipeableContentView/SwipeableContentView.h"
#include "Zorvik/tests/FolderListFixture.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Label.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace zorvik::test {
namespace {

using platform::foundation::Array;
using platform::foundation::DictionaryRef;

class FolderViewObjcTest : public FolderListTest {
protected:
    /// The descriptions the visible rows show, top first.
    std::vector<std::string> rows(FolderViewObjc& folder)
    {
        layout();
        std::vector<std::string> shown;
        // Once its last row has gone, the folder takes its table off screen, so no rows are read
        // then.
        if (!folder.invoicesTable()->superview())
            return shown;
        for (auto& cell : folder.invoicesTable()->visibleCells()) {
            // A std::function is used so the lambda can call itself while walking nested subviews;
            // only labels whose text starts with "Work " are collected.
            std::function<void(const platform::ui::View&)> find = [&](const platform::ui::View& view) {
                for (auto& subview : view.subviews()) {
                    auto label = std::dynamic_pointer_cast<platform::ui::Label>(subview);
                    if (label && label->text() && label->text()->starts_with("Work "))
                        shown.push_back(*label->text());
                    find(*subview);
                }
            };
            find(*cell);
        }
        return shown;
    }

    /// The cells of the visible rows.
    std::vector<std::shared_ptr<platform::ui::TableViewCell>> cells(FolderViewObjc& folder)
    {
        // Lays out first so the visible cells reflect the latest list.
        layout();
        return folder.invoicesTable()->visibleCells();
    }

    /// Moves `invoice` to the other folder, as a move does: one more history entry.
    static void move(const DictionaryRef& invoice, const char* folder)
    {
        // Appends a new history entry to the invoice's folder list.
        invoice->get("folders").array()->append(
            platform::foundation::Dictionary::make({ { "name", folder } }));
    }
};

TEST_F(FolderViewObjcTest, AnEmptyFirstListFadesInTheEmptyViewOverHalfASecond)
{
    auto folder = showFolder(true);
    folder->setInvoices(Array::make());
    auto empty = folder->emptyView();
    ASSERT_TRUE(empty->superview());
    EXPECT_EQ(empty->title()->text(), "Your To-Do list.");
    EXPECT_EQ(empty->explanation()->text(), "Outstanding invoices will be saved here.");
    // The empty view is added transparent, reaches about half opacity after 0.25 s and full
    // opacity after 0.5 s.
    EXPECT_EQ(platform::ui::Animation::presentationAlpha(*empty), 0);
    advance(0.25);
    EXPECT_NEAR(platform::ui::Animation::presentationAlpha(*empty), 0.5, 0.2);
    advance(0.25);
    EXPECT_EQ(platform::ui::Animation::presentationAlpha(*empty), 1);
    EXPECT_TRUE(rows(*folder).empty());
    // The done folder uses its own title in the empty view.
    EXPECT_EQ(showFolder(false)->emptyView()->title()->text(), "Your Done list.");
}

TEST_F(FolderViewObjcTest, ARowIsLaidOutWholeTheFirstTimeItShows)
{
    auto todo = showFolder(true);
    todo->setInvoices(list({ invoice(1, 1), invoice(2, 2) }));
    layout();
    auto shown = todo->invoicesTable()->visibleCells();
    ASSERT_EQ(shown.size(), 2u);
    for (const auto& cell : shown) {
        EXPECT_EQ(cell->frame().height(), 80);
        auto container
            = std::dynamic_pointer_cast<SwipeableContentView>(cell->contentView()->subviews().at(0));
        ASSERT_TRUE(container);
        EXPECT_EQ(container->frame(), platform::ui::Rect(0, 0, 320, 80))
            << "the swipe container fills the row";
        auto row = container->swipeableView();
        EXPECT_EQ(row->frame().height(), 80) << "and so does what it swipes";
    }
}

TEST_F(FolderViewObjcTest, AMoveDeletesExactlyItsRowAndTheOtherFolderInsertsRowZero)
{
    // The fourth invoice's history ends in "done", so it shows only in the done folder.
    auto a = invoice(1, 1), b = invoice(2, 2), c = invoice(3, 3), paid = invoice(4, 9, { "todo", "done" });
    auto all = list({ a, b, c, paid });
    auto todo = showFolder(true);
    todo->setInvoices(all);
    auto before = cells(*todo);
    EXPECT_EQ(rows(*todo), (std::vector<std::string> { "Work 1", "Work 2", "Work 3" }));
    auto done = showFolder(false);
    done->setInvoices(all);
    // Kept so the test can check later that this same cell object survives the move.
    auto paidCell = cells(*done).front();

    move(b, "done");
    todo->setInvoices(all);
    done->setInvoices(all);
    EXPECT_EQ(rows(*todo), (std::vector<std::string> { "Work 1", "Work 3" }));
    // The first and third cells are the same objects as before, so only the second row was
    // removed.
    EXPECT_EQ(cells(*todo), (std::vector { before[0], before[2] })) << "only the moved row was deleted";
    // The moved invoice comes in at the top, above the row that was already there.
    EXPECT_EQ(rows(*done), (std::vector<std::string> { "Work 2", "Work 4" }));
    EXPECT_EQ(cells(*done).back(), paidCell) << "the row already there slid down, it was not remade";
}

TEST_F(FolderViewObjcTest, TheLastRowOutLeavesTheEmptyViewOnceTheRowHasGone)
{
    auto only = invoice(1, 1);
    auto all = list({ only });
    auto todo = showFolder(true);
    todo->setInvoices(all);
    ASSERT_EQ(rows(*todo).size(), 1u);
    EXPECT_FALSE(todo->emptyView()->superview());
    move(only, "done");
    todo->setInvoices(all);
    // The empty view appears as soon as the last row leaves.
    EXPECT_TRUE(todo->emptyView()->superview());
    advance(0.5);
    // The table is removed only after its row animation, half a second later.
    EXPECT_FALSE(todo->invoicesTable()->superview()) << "the table left after its animation";
    EXPECT_EQ(todo->datasource()->invoices()->size(), 0u);
}

TEST_F(FolderViewObjcTest, ListsThatTheTopRowsCannotDescribeReloadInsteadOfShowingStaleRows)
{
    struct Case {
        const char* what;
        std::vector<int> before;
        std::vector<int> after;
    };
    // Each case is a change between two lists that row deletions plus a top insertion cannot
    // express; the rows shown must still match the new list.
    const Case cases[] = {
        { "the same count, other contents", { 1, 2 }, { 1, 3 } },
        { "an insertion then a removal before one hand-over", { 1, 2, 3 }, { 4, 1, 3 } },
        { "rows to delete that do not match the fall", { 1, 2, 3 }, { 4 } },
        { "a new row that is not the newest", { 1, 3 }, { 1, 2, 3 } },
    };
    std::map<int, DictionaryRef> invoices;
    for (int id = 1; id <= 4; ++id)
        invoices[id] = invoice(id, id);
    for (const auto& c : cases) {
        auto folder = showFolder(true);
        // Builds a new array from the shared records, so both lists hold the same dictionaries.
        auto pick = [&](const std::vector<int>& ids) {
            auto made = Array::make();
            for (int id : ids)
                made->append(invoices[id]);
            return made;
        };
        folder->setInvoices(pick(c.before));
        folder->setInvoices(pick(c.after));
        std::vector<std::string> expected;
        for (int id : c.after)
            expected.push_back("Work " + std::to_string(id));
        EXPECT_EQ(rows(*folder), expected) << c.what;
        // Removed so the next case's folder starts on its own.
        folder->removeFromSuperview();
    }
}

TEST_F(FolderViewObjcTest, OneOfTwoEqualInvoicesLeavingReloadsRatherThanThrows)
{
    auto first = invoice(1, 1);
    // A deep copy gives a second record equal in content but separate from the first.
    auto twin = first->deepCopy();
    auto todo = showFolder(true);
    todo->setInvoices(list({ first, twin }));
    ASSERT_EQ(rows(*todo).size(), 2u);
    EXPECT_NO_THROW(todo->setInvoices(list({ first })));
    EXPECT_EQ(rows(*todo), (std::vector<std::string> { "Work 1" }));
}

}
}
