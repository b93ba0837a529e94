/*
 * Registers, at most once, the code-built nib "CompanySettingsView": a white menu of full-width
 * buttons, one per row of a fixed table. The builder walks the table from top to bottom. For each
 * row it lays a button 50 points apart, draws a one-point line under it, and connects its touch-up
 * to the row's action name. The view's owner must answer those action names.
 */
#include "Zorvik/Views/CompanySettingsView/CompanySettingsViewNib.h"

#include "Zorvik/Views/CompanySettingsView/CompanySettingsView.h"
#include "Zorvik/Views/LineView/LineView.h"
#include "Zorvik/Views/Nibs/NibLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/NibBuilder.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Screen.h"

#include <iterator>
#include <mutex>

namespace zorvik {

using platform::ui::Button;
using platform::ui::ButtonType;
using platform::ui::NibBuilder;
using platform::ui::Rect;

namespace {

constexpr double kMenuRowHeight = 50;

struct MenuRow {
    const char* title;
    const char* action;
};

// The order here fixes the buttons' order from the top, and the row count fixes the menu's height.
constexpr MenuRow kMenuRows[] = {
    { CompanySettingsView::kBusinessInfoTitle, "showCompany" },
    { CompanySettingsView::kVATInfoTitle, "showVATRegistration" },
    { CompanySettingsView::kBankAccountTitle, "showBankAccount" },
    { CompanySettingsView::kInvoiceFolderTitle, "showDropbox" },
    { CompanySettingsView::kLogOutTitle, "showLogOutDialogue" },
};

void buildCompanySettingsView(NibBuilder& nib)
{
    double width = platform::ui::Screen::main().bounds().width();
    auto root = nib.topLevel(
        std::make_shared<platform::ui::View>(Rect { 0, 0, width, std::size(kMenuRows) * kMenuRowHeight }));
    root->setBackgroundColor(platform::ui::Color::white());
    double top = 0;
    for (const MenuRow& row : kMenuRows) {
        auto button = std::make_shared<Button>(
            ButtonType::Custom, Rect { kMargin, top, width - 2 * kMargin, kMenuRowHeight - 1 });
        button->setTitle(std::string(row.title));
        root->addSubview(button);
        // The action is connected by name, so a name with no handler on the loaded view does
        // nothing when tapped.
        nib.connectAction(*button, platform::ui::ControlEvent::TouchUpInside, row.action);
        root->addSubview(
            std::make_shared<LineView>(Rect { kMargin, top + kMenuRowHeight - 1, width - 2 * kMargin, 1 }));
        // Each row starts where the previous one ended: 0, 50, 100, 150, 200.
        top += kMenuRowHeight;
    }
}

}

void registerCompanySettingsViewNib()
{
    static std::once_flag registered;
    std::call_once(registered,
        [] { platform::ui::NibRegistry::registerNib("CompanySettingsView", buildCompanySettingsView); });
}

}
