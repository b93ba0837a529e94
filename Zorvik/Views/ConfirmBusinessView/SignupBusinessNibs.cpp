/*
 * Registers, at most once, three code-built nibs for the sign-up business screens, along with the
 * class CompanyLocationHeader, which shares its nib's name. root() makes a white, screen-wide
 * top-level view of a given height. detailLabel() stacks 24-point labels inside it, and
 * addConfirm() lays the confirm button, wired to "companyConfirmed", with a spinner drawn in the
 * same place. The company summary publishes five empty detail labels as outlets. The location
 * header publishes a name label and a location label, and the confirm view shows two fixed lines
 * of text above its button.
 */
#include "Zorvik/Views/ConfirmBusinessView/SignupBusinessNibs.h"

#include "Zorvik/Views/CompanySummaryView/CompanyLocationHeader.h"

#include "Zorvik/Views/ConfirmBusinessView/SignupBusinessView.h"
#include "Zorvik/Views/LoadingView/LoadingView.h"
#include "Zorvik/Views/Nibs/NibLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/Label.h"
#include "platform/ui/NibBuilder.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Screen.h"

#include <mutex>

namespace zorvik {

using platform::ui::NibBuilder;
using platform::ui::Rect;

namespace {

constexpr double kLine = 24;

// Every nib here is as wide as the main screen, with its height given by the caller.
std::shared_ptr<platform::ui::View> root(NibBuilder& nib, double height)
{
    double width = platform::ui::Screen::main().bounds().width();
    auto view = nib.topLevel(std::make_shared<platform::ui::View>(Rect { 0, 0, width, height }));
    view->setBackgroundColor(platform::ui::Color::white());
    return view;
}

// The confirm button and, in its place, the spinner shown while busy.
void addConfirm(NibBuilder& nib, platform::ui::View& root, double top)
{
    double width = root.frame().width();
    auto button = std::make_shared<platform::ui::Button>(
        platform::ui::ButtonType::Custom, Rect { kMargin, top, width - 2 * kMargin, 44 });
    button->setTitle(std::string(SignupBusinessView::kConfirmTitle));
    root.addSubview(button);
    nib.outlet("button", button);
    nib.connectAction(*button, platform::ui::ControlEvent::TouchUpInside, "companyConfirmed");
    // A 30-point spinner placed 7 points down sits in the middle of the 44-point button, since 7 +
    // 30 + 7 = 44.
    auto spinner = std::make_shared<LoadingView>(Rect { (width - 30) / 2, top + 7, 30, 30 });
    root.addSubview(spinner);
    nib.outlet("loadingView", spinner);
}

// Labels are sized to the root's width less both margins, so the root must be laid out before they
// are added.
std::shared_ptr<platform::ui::Label> detailLabel(
    platform::ui::View& root, double top, const std::string& text)
{
    auto line = std::make_shared<platform::ui::Label>();
    line->setFrame({ kMargin, top, root.frame().width() - 2 * kMargin, kLine });
    line->setText(text);
    root.addSubview(line);
    return line;
}

void buildCompanySummaryView(NibBuilder& nib)
{
    const char* outlets[] = { "addressLn1", "addressLn2", "county", "postCode", "registrationNumber" };
    // The height is 20 above, plus 5 × 24 for the labels, plus 80 for the button area, 220 in all.
    // The button starts at 160 and ends at 204.
    auto view = root(nib, 20 + std::size(outlets) * kLine + 80);
    double top = 20;
    for (const char* outlet : outlets) {
        // The labels start empty and are named outlets, so the view fills them in after loading.
        nib.outlet(outlet, detailLabel(*view, top, ""));
        top += kLine;
    }
    addConfirm(nib, *view, top + 20);
}

// A company's name over its location.
void buildCompanyLocationHeader(NibBuilder& nib)
{
    // A 20-point top, two 24-point lines and 10 below make the header 78 points tall.
    auto view = root(nib, 20 + 2 * kLine + 10);
    nib.outlet("nameLabel", detailLabel(*view, 20, ""));
    nib.outlet("locationLabel", detailLabel(*view, 20 + kLine, ""));
}

void buildConfirmBusinessView(NibBuilder& nib)
{
    // The height is 20 + 48 + 80 = 148, and the button starts at 88, 20 points under the second
    // line.
    auto view = root(nib, 20 + 2 * kLine + 80);
    // These fixed lines are not outlets, so their text cannot be changed once loaded.
    detailLabel(*view, 20, "Is this your business?");
    detailLabel(*view, 20 + kLine, "It goes on every invoice you send.");
    addConfirm(nib, *view, 20 + 2 * kLine + 20);
}

}

void registerSignupBusinessNibs()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        // The class factory and the nib share one name, so loading a CompanyLocationHeader finds
        // its layout by that name.
        platform::ui::NibRegistry::registerClass(
            "CompanyLocationHeader", XibViewObjcmb::fromNib<CompanyLocationHeader>);
        platform::ui::NibRegistry::registerNib("CompanyLocationHeader", buildCompanyLocationHeader);
        platform::ui::NibRegistry::registerNib("CompanySummaryView", buildCompanySummaryView);
        platform::ui::NibRegistry::registerNib("ConfirmBusinessView", buildConfirmBusinessView);
    });
}

}
