/*
 * Registers, at most once, a nib named "InvoicePreviewView" that is built in code rather than
 * loaded from a file, together with the factory that makes an InvoicePreviewView from it. The
 * builder makes a white view the size of the main screen with a navigation bar along the top and a
 * web view filling the rest. Over the web view it places a hidden white container holding a
 * hidden, centred spinner. Each part is published as a named outlet so the loaded view can bind
 * it.
 */
#include "Zorvik/ViewControllers/InvoicePreviewViewController/InvoicePreviewView.h"
#include "Zorvik/Views/LoadingView/LoadingView.h"
#include "Zorvik/Views/Nibs/NibLayout.h"
#include "platform/ui/NibBuilder.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Screen.h"

#include <mutex>

namespace zorvik {

using platform::ui::NibBuilder;
using platform::ui::NibRegistry;
using platform::ui::Rect;

namespace {

constexpr double kSpinnerSize = 40;

void buildInvoicePreviewView(NibBuilder& nib)
{
    auto bounds = platform::ui::Screen::main().bounds();
    auto root = nib.topLevel(std::make_shared<platform::ui::View>(bounds));
    root->setBackgroundColor(platform::ui::Color::white());

    auto bar = nib.custom("NavigationBar", { 0, 0, bounds.width(), kBarHeight });
    root->addSubview(bar);
    nib.outlet("navigationBar", bar);

    // The page area starts just under the bar and takes the rest of the screen's height, so the
    // bar and page never overlap.
    Rect page { 0, kBarHeight, bounds.width(), bounds.height() - kBarHeight };
    auto web = std::make_shared<platform::ui::WebView>(page);
    root->addSubview(web);
    nib.outlet("webView", web);

    // Added after the web view, so when it is shown it covers the page with white while the
    // spinner runs.
    auto container = std::make_shared<platform::ui::View>(page);
    container->setBackgroundColor(platform::ui::Color::white());
    container->setHidden(true);
    root->addSubview(container);
    nib.outlet("spinnerContainer", container);

    // Centred in the container's own coordinates: a 375 by 600 page puts the 40-point spinner at
    // (167.5, 280).
    auto spinner = std::make_shared<LoadingView>(Rect {
        (page.width() - kSpinnerSize) / 2, (page.height() - kSpinnerSize) / 2, kSpinnerSize, kSpinnerSize });
    spinner->setHidden(true);
    container->addSubview(spinner);
    nib.outlet("loadingView", spinner);
}

}

void registerInvoicePreviewViewNib()
{
    // call_once keeps repeated calls from registering the nib and class twice.
    static std::once_flag registered;
    std::call_once(registered, [] {
        NibRegistry::registerNib("InvoicePreviewView", buildInvoicePreviewView);
        NibRegistry::registerClass("InvoicePreviewView", XibViewObjcmb::fromNib<InvoicePreviewView>);
    });
}

}
