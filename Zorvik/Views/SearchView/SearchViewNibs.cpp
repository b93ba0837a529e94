/*
 * Builds the search screen's view hierarchies and table cells in code, then registers them with
 * NibRegistry under the same names as the classes that load them. Each builder reads the main
 * screen's size at the time it runs. It asks the NibBuilder for a top-level view, adds subviews to
 * it, and names each one as an outlet for the loading class to bind. registerSearchViewNibs is the
 * only entry point; until it has run, the registry knows none of these names. Its registration
 * happens once per process, however often it is called.
 */
#include "Zorvik/Views/LoadingView/LoadingView.h"
#include "Zorvik/Views/Nibs/NibLayout.h"
#include "Zorvik/Views/SearchView/AddressBookContactSearchResultsTableCell.h"
#include "Zorvik/Views/SearchView/CompanySearchResultsTableCell/CompaniesSearchResultsTableCell.h"
#include "Zorvik/Views/SearchView/EditableSearchView.h"
#include "Zorvik/Views/SearchView/EmptySearchResultsView.h"
#include "Zorvik/Views/SearchView/SearchStatusTableCell.h"
#include "Zorvik/Views/SearchView/SearchTermTableCell/SearchTermTableCell.h"
#include "Zorvik/Views/SearchView/SearchView.h"
#include "Zorvik/Views/SearchView/SearchViewColourScheme.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NibBuilder.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"

#include <mutex>

namespace zorvik {

using platform::ui::Font;
using platform::ui::ImageView;
using platform::ui::Label;
using platform::ui::NibBuilder;
using platform::ui::NibRegistry;
using platform::ui::Rect;
using platform::ui::View;

namespace {

// The header under the bar holds the search field; the table starts below the divider.
constexpr double kHeaderBottom = 120;
// Row height shared by the table and by every cell builder below, so each cell's root fills
// exactly one row.
constexpr double kResultRowHeight = 44;

// Width of the main screen as it is when called, so a nib built after the screen changes takes the
// new width.
double screenWidth()
{
    return platform::ui::Screen::main().bounds().width();
}

std::shared_ptr<Label> searchLabel(Rect frame, double size, const std::string& fontName = "OpenSans-Regular")
{
    auto text = std::make_shared<Label>(frame);
    text->setFont(Font::named(fontName, size).value());
    return text;
}

// Adds `view` to `parent` and hands the same pointer back, so a view can be added and passed to
// nib.outlet in one expression.
template<class T> std::shared_ptr<T> added(const std::shared_ptr<View>& parent, std::shared_ptr<T> view)
{
    parent->addSubview(view);
    return view;
}

void buildSearchView(NibBuilder& nib)
{
    // The root and background take the whole screen, while the rows below take only its width. On
    // a 320x568 screen, the header is 320x120.
    auto bounds = platform::ui::Screen::main().bounds();
    double width = bounds.width();
    auto root = nib.topLevel(std::make_shared<View>(bounds));
    nib.outlet("background", added(root, std::make_shared<View>(bounds)));
    nib.outlet("headerBackground", added(root, std::make_shared<View>(Rect { 0, 0, width, kHeaderBottom })));

    auto bar = nib.custom("NavigationBar", { 0, 0, width, kBarHeight });
    root->addSubview(bar);
    nib.outlet("navigationBar", bar);

    // With width 320, the rounded background spans x 10 to 310 and the field spans 20 to 270. That
    // leaves 278 to 298 for the 20-point spinner, whose y of 82 centres it in the field's 72 to
    // 112.
    nib.outlet("textFieldBackground", added(root, std::make_shared<View>(Rect { 10, 72, width - 20, 40 })));
    auto field = added(root, std::make_shared<platform::ui::TextField>(Rect { 20, 72, width - 70, 40 }));
    field->setFont(Font::named("OpenSans-Regular", 16).value());
    field->setAutocorrectionType(platform::ui::AutocorrectionType::No);
    nib.outlet("searchTextField", field);
    auto spinner = nib.custom("LoadingView", { width - 42, 82, 20, 20 });
    // Starts hidden; it is shown only while a search is loading.
    spinner->setHidden(true);
    root->addSubview(spinner);
    nib.outlet("loadingView", spinner);

    nib.outlet("divider", added(root, std::make_shared<View>(Rect { 0, kHeaderBottom, width, 1 })));
    // The table starts under the one-point divider, and its height is the screen height less 121
    // (kHeaderBottom plus the divider), so it reaches the screen's bottom edge. On 568 points, it
    // spans y 121 to 568 and is 447 tall.
    auto table = added(root,
        std::make_shared<platform::ui::TableView>(
            Rect { 0, kHeaderBottom + 1, width, bounds.height() - 121 }));
    table->setRowHeight(kResultRowHeight);
    nib.outlet("searchItemsTableView", table);
}

void buildEmptySearchResultsView(NibBuilder& nib)
{
    double width = screenWidth();
    // A fixed 200-point-tall panel; the two-line label sits 40 points down and is inset 20 on each
    // side.
    auto root = nib.topLevel(std::make_shared<View>(Rect { 0, 0, width, 200 }));
    auto background = added(root, std::make_shared<View>(Rect { 0, 0, width, 200 }));
    nib.outlet("view", background);
    auto text = added(root, searchLabel({ 20, 40, width - 40, 44 }, 15));
    text->setTextAlignment(platform::ui::TextAlignment::Center);
    text->setNumberOfLines(2);
    nib.outlet("label", text);
}

void buildSearchTermTableCell(NibBuilder& nib)
{
    double width = screenWidth();
    auto root = nib.topLevel(std::make_shared<View>(Rect { 0, 0, width, kResultRowHeight }));
    // The 30-point image at y 7 leaves 7 points above and below within the 44-point row. The label
    // starts at 52, which is the image's 12 plus 30 plus a 10-point gap.
    nib.outlet("image", added(root, std::make_shared<ImageView>(Rect { 12, 7, 30, 30 })));
    nib.outlet("searchTermLabel", added(root, searchLabel({ 52, 0, width - 96, kResultRowHeight }, 16)));
    // The 22-point arrow at y 11 is centred in the row (11 + 22 + 11 = 44) and ends 14 points from
    // the right edge.
    nib.outlet("arrowImageView", added(root, std::make_shared<ImageView>(Rect { width - 36, 11, 22, 22 })));
}

void buildSearchStatusTableCell(NibBuilder& nib)
{
    double width = screenWidth();
    auto root = nib.topLevel(std::make_shared<View>(Rect { 0, 0, width, kResultRowHeight }));
    // The status text lines up at x 52 with the search term label of the cell above, even though
    // this cell has no image.
    nib.outlet("searchStatusLabel",
        added(root, searchLabel({ 52, 0, width - 64, kResultRowHeight }, 14, "OpenSans-Light")));
}

void buildCompaniesSearchResultsTableCell(NibBuilder& nib)
{
    double width = screenWidth();
    auto root = nib.topLevel(std::make_shared<View>(Rect { 0, 0, width, kResultRowHeight }));
    nib.outlet("companyNameLabel",
        added(root, searchLabel({ 16, 0, width - 60, kResultRowHeight }, 15, "OpenSans-Light")));
    nib.outlet("selectIcon", added(root, std::make_shared<ImageView>(Rect { width - 36, 11, 22, 22 })));
}

void buildAddressBookContactSearchResultsTableCell(NibBuilder& nib)
{
    double width = screenWidth();
    auto root = nib.topLevel(std::make_shared<View>(Rect { 0, 0, width, kResultRowHeight }));
    // The name (y 3 to 23) and the email (y 23 to 41) stack inside the 44-point row, with 3 points
    // spare at each end.
    nib.outlet(
        "contactNameLabel", added(root, searchLabel({ 16, 3, width - 32, 20 }, 15, "OpenSans-SemiBold")));
    nib.outlet(
        "contactEmailLabel", added(root, searchLabel({ 16, 23, width - 32, 18 }, 12, "OpenSans-Light")));
}

// The cell colours of the light company-search scheme. Both result-cell factories below use them.
std::shared_ptr<SearchResultsTableCellColourScheme> sampleRowScheme()
{
    return SearchView::companySearchLightColourScheme()->tableCellColourScheme();
}

}

// std::call_once makes concurrent and repeated calls register everything once; later calls return
// at once.
void registerSearchViewNibs()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        // Each registerNib pairs a name with the builder that lays out its views.
        NibRegistry::registerNib("SearchView", buildSearchView);
        NibRegistry::registerNib("EmptySearchResultsView", buildEmptySearchResultsView);
        NibRegistry::registerNib("SearchTermTableCell", buildSearchTermTableCell);
        NibRegistry::registerNib("SearchStatusTableCell", buildSearchStatusTableCell);
        NibRegistry::registerNib("CompaniesSearchResultsTableCell", buildCompaniesSearchResultsTableCell);
        NibRegistry::registerNib(
            "AddressBookContactSearchResultsTableCell", buildAddressBookContactSearchResultsTableCell);

        // Each registerClass pairs a class name with a factory. The factories pass fixed
        // arguments: a message, a search kind, an empty name, and the sample row scheme.
        NibRegistry::registerClass("SearchView", {}, [] { return XibViewObjcmb::create<SearchView>(); });
        NibRegistry::registerClass(
            "EditableSearchView", {}, [] { return XibViewObjcmb::create<EditableSearchView>(); });
        NibRegistry::registerClass("EmptySearchResultsView", {}, [] {
            return EmptySearchResultsView::make(
                *SearchView::contactSearchColourScheme()->emptyViewColourScheme(), "We will search.");
        });
        NibRegistry::registerClass("SearchTermTableCell", {}, [] { return SearchTermTableCell::make(); });
        NibRegistry::registerClass(
            "SearchStatusTableCell", {}, [] { return SearchStatusTableCell::make("companies"); });
        NibRegistry::registerClass("CompaniesSearchResultsTableCell", {},
            [] { return CompaniesSearchResultsTableCell::make("", nullptr, *sampleRowScheme()); });
        NibRegistry::registerClass("AddressBookContactSearchResultsTableCell", {},
            [] { return AddressBookContactSearchResultsTableCell::make("", {}, *sampleRowScheme()); });
    });
}

}
