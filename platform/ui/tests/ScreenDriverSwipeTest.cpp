/*
 * Tests the driver's swipe command. It drags a row's pager or a paged scroll view to an asked
 * offset and prints where the view came to rest, snapped to a page and held within the content. A
 * view's text must be on screen to be swiped, so each case depends on where the previous case left
 * the content.
 */
#include "platform/ui/ScreenDriver.h"

#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/tests/ScreenDriverFixture.h"

#include <gtest/gtest.h>

namespace platform::ui::test {
namespace {

/// One row whose content sits in a horizontal pager of three screen widths, resting on the middle one.
class SwipeRows : public TableViewDataSource {
public:
    int numberOfRows(TableView&, int) override { return 1; }

    std::shared_ptr<TableViewCell> cellForRow(TableView&, const IndexPath&) override
    {
        auto cell = std::make_shared<TableViewCell>();
        // Three pages of 320 points span the 960-point content. Resting at offset 320, the label
        // at x 330 shows 10 points in from the row's left edge.
        auto pager = std::make_shared<ScrollView>(Rect(0, 0, 320, 44));
        pager->setContentSize({ 960, 44 });
        pager->setPagingEnabled(true);
        pager->setContentOffset({ 320, 0 });
        auto label = std::make_shared<Label>(Rect(330, 0, 300, 44));
        label->setText(std::string("Acme Ltd"));
        pager->addSubview(label);
        cell->contentView()->addSubview(pager);
        // The pager's pan recognizer is added to the content view so that drags on the row reach
        // the pager.
        cell->contentView()->addGestureRecognizer(pager->panGestureRecognizer());
        return cell;
    }
};

TEST_F(ScreenDriverTest, SwipeDragsARowToRestAtTheOffset)
{
    auto rows = std::make_shared<SwipeRows>();
    auto table = std::make_shared<TableView>(Rect(0, 300, 320, 200));
    table->setDataSource(rows);
    window->addSubview(table);
    // The test never lays the table out, so finding the row at all relies on the driver doing it.
    EXPECT_EQ(driver.execute("swipe Acme Ltd 0"), "the row rests at offset 0\n")
        << "the driver lays out the rows";
    // After the swipe to 0, the label at x 330 lies beyond the pager's 320-point width.
    EXPECT_THROW(driver.execute("swipe Acme Ltd 320"), ScreenDriverError)
        << "the row's text has left the screen";
    // Reloading builds a fresh cell back at offset 320, so the label shows again; 2000 is held to
    // 960 - 320 = 640.
    table->reloadData();
    EXPECT_EQ(driver.execute("swipe Acme Ltd 2000"), "the row rests at offset 640\n");
}

TEST_F(ScreenDriverTest, SwipeDragsAPagedViewOutsideRowsToTheNearestPage)
{
    auto pager = std::make_shared<ScrollView>(Rect(0, 100, 320, 200));
    pager->setContentSize({ 960, 200 });
    pager->setPagingEnabled(true);
    for (int page = 0; page < 3; ++page) {
        auto label = std::make_shared<Label>(Rect(320 * page + 10, 10, 300, 44));
        label->setText("Page " + std::to_string(page));
        pager->addSubview(label);
    }
    window->addSubview(pager);
    struct Case {
        const char* line;
        const char* printed;
    };
    // Half a page is 160, so 150 snaps back to 0 and 170 goes on to 320; 2000 is held to 640 and
    // -50 to 0. Each case starts from the offset the last one left, which keeps its page on
    // screen.
    for (auto [line, printed] : {
             Case { "swipe Page 0 150", "the page rests at offset 0\n" },
             Case { "swipe Page 0 170", "the page rests at offset 320\n" },
             Case { "swipe Page 1 2000", "the page rests at offset 640\n" },
             Case { "swipe Page 2 -50", "the page rests at offset 0\n" },
         })
        EXPECT_EQ(driver.execute(line), printed) << line;
    // At offset 0, page 2's label at x 650 is outside the 320-point pager.
    EXPECT_THROW(driver.execute("swipe Page 2 0"), ScreenDriverError) << "page 2 is off screen";

    auto plain = std::make_shared<ScrollView>(Rect(0, 320, 320, 100));
    plain->setContentSize({ 960, 100 });
    auto label = std::make_shared<Label>(Rect(10, 10, 300, 44));
    label->setText(std::string("Not paged"));
    plain->addSubview(label);
    window->addSubview(plain);
    // Without paging, the scroll view does not count as something to swipe.
    EXPECT_THROW(driver.execute("swipe Not paged 100"), ScreenDriverError);
}

}
}
