/*
 * Carries out the ScreenDriver commands. Each command finds things in the shown window through
 * screen_search by the text they show, checks that exactly one can be reached, and acts through
 * the view, keyboard, alert or picker. It then settles by running the main queue until it is idle.
 * shownWindow picks the driver's window or the current key window and lays it out before any
 * search. Failures throw ScreenDriverError, with messages that list what matched, why it was out
 * of reach, or near matches from meant.
 */
#include "platform/ui/ScreenDriver.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/MainQueue.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/ScreenPrinter.h"
#include "platform/ui/ScreenSearch.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <vector>

namespace platform::ui {

using namespace screen_search;

ScreenDriver::ScreenDriver(std::shared_ptr<Window> window)
    : m_window(std::move(window))
{
}

Window& ScreenDriver::shownWindow() const
{
    // Looked up at each command, so a driver without its own window follows changes of the key
    // window.
    auto shown = m_window ? m_window : Window::keyWindow();
    if (!shown)
        throw ScreenDriverError("there is no key window");
    shown->layoutIfNeeded();
    return *shown;
}

std::string ScreenDriver::meant(const std::string& text) const
{
    auto near = nearlyShown(shownWindow(), text);
    std::string choices;
    for (std::size_t i = 0; i < near.size(); ++i)
        choices += (i == 0 ? "" : i + 1 == near.size() ? " or " : ", ") + ("\"" + near[i] + "\"");
    return near.empty() ? "" : " (did you mean " + choices + "?)";
}

void ScreenDriver::settle() const
{
    foundation::mainQueue().runUntilIdle();
}

void ScreenDriver::tap(const std::string& text)
{
    Found found = findShown(shownWindow(), text);
    std::vector<Target> targets;
    std::vector<std::string> untappable;
    // Several found views can resolve to one target, such as a button and its title label, so
    // targets are kept unique by identity.
    auto add = [&](Target target) {
        bool seen = std::any_of(
            targets.begin(), targets.end(), [&](auto& t) { return t.identity == target.identity; });
        if (!seen)
            targets.push_back(std::move(target));
    };
    for (auto& view : found.views) {
        if (auto target = targetFor(view))
            add(std::move(*target));
        else
            untappable.push_back(view->describe());
    }
    // A toolbar item counts as reachable only while it is enabled and a hit at it lands in its
    // toolbar; acting taps the item through the toolbar.
    for (auto& [toolbar, item] : found.items) {
        add(Target { item.get(), "toolbar item " + item->describe(), toolbar,
            [toolbar, item] { return item->isEnabled() && hitLandsIn(*toolbar); },
            [toolbar, item] { return toolbar->tapItem(*item); }, [item] { return item->isEnabled(); } });
    }
    // The message depends on whether something showed the text but took no tap, or nothing showed
    // it at all.
    if (targets.empty()) {
        if (!untappable.empty())
            throw ScreenDriverError(
                "\"" + text + "\" shows, but nothing there takes a tap:" + listed(untappable));
        throw ScreenDriverError("nothing on screen reads \"" + text + "\"" + meant(text));
    }
    std::vector<Target*> reachable;
    // A target counts only if it is reachable and the view it touches is not covered by the
    // keyboard.
    for (auto& target : targets) {
        if (target.reachable() && !underKeyboard(*target.touched))
            reachable.push_back(&target);
    }
    // The messages below list every target found, including the unreachable ones, so the reader
    // sees what was matched.
    std::vector<std::string> descriptions;
    for (auto& target : targets)
        descriptions.push_back(target.description);
    if (reachable.empty()) {
        // A single target gets one reason; several each get their own reason line.
        if (targets.size() == 1)
            throw ScreenDriverError("\"" + text + "\" cannot be tapped, " + whyUnreachable(targets.front())
                + ":" + listed(descriptions));
        std::vector<std::string> reasons;
        for (auto& target : targets)
            reasons.push_back(target.description + ": " + whyUnreachable(target));
        throw ScreenDriverError("\"" + text + "\" cannot be tapped:" + listed(reasons));
    }
    if (reachable.size() > 1)
        throw ScreenDriverError("\"" + text + "\" matches " + std::to_string(reachable.size())
            + " things on screen:" + listed(descriptions));
    // Walks the root controller and each one presented on top; a controller whose view holds the
    // touched view must not be sliding on or off.
    for (auto controller = ViewController::rootViewController(shownWindow()); controller;
         controller = controller->presentedViewController()) {
        if (controller->isViewLoaded() && reachable.front()->touched->isDescendantOf(*controller->view()))
            requireSettled(*controller, presentedName(*controller));
    }
    // act reports false when the target refused the tap, for example because it turned disabled.
    if (!reachable.front()->act())
        throw ScreenDriverError(
            "\"" + text + "\" did not take the tap:" + listed({ reachable.front()->description }));
    settle();
}

std::size_t ScreenDriver::type(const std::string& text)
{
    auto& keyboard = Keyboard::shared();
    if (!keyboard.isVisible())
        throw ScreenDriverError("no text field is being edited (tap one first)");
    auto typed = keyboard.type(text);
    settle();
    return typed;
}

bool ScreenDriver::paste(const std::string& text)
{
    auto& keyboard = Keyboard::shared();
    if (!keyboard.isVisible())
        throw ScreenDriverError("no text field is being edited (tap one first)");
    bool taken = keyboard.paste(text);
    settle();
    return taken;
}

std::size_t ScreenDriver::deleteBackward(std::size_t times)
{
    auto& keyboard = Keyboard::shared();
    if (!keyboard.isVisible())
        throw ScreenDriverError("no text field is being edited (tap one first)");
    auto deleted = keyboard.deleteBackward(times);
    settle();
    return deleted;
}

void ScreenDriver::pressReturn()
{
    if (!Keyboard::shared().pressReturn())
        throw ScreenDriverError("the keyboard is down, so there is no Return key");
    settle();
}

double ScreenDriver::swipe(const std::string& text, double offset)
{
    auto [scroll, isRow] = swipeable(text);
    std::string described = (isRow ? "the row \"" : "the paged view showing \"") + text + "\"";
    // Dragging by the current x minus the wanted offset moves the content there; from x 0 to
    // offset 80 the drag is -80, leftward.
    double translation = scroll->contentOffset().x - offset;
    if (underKeyboard(*scroll))
        throw ScreenDriverError(described + " cannot be dragged: under the keyboard: tap Next or Done first");
    if (!scroll->drag({ translation, 0 }))
        throw ScreenDriverError(described + " cannot be dragged (disabled or covered)");
    settle();
    // Read after settling, because paging or the row's limits can leave the view at a different
    // offset than requested.
    return scroll->contentOffset().x;
}

std::pair<std::shared_ptr<ScrollView>, bool> ScreenDriver::swipeable(const std::string& text) const
{
    Found found = findShown(shownWindow(), text);
    std::vector<std::shared_ptr<TableViewCell>> cells;
    std::vector<std::shared_ptr<ScrollView>> pagers;
    auto addOnce = [](auto& list, const auto& item) {
        if (std::find(list.begin(), list.end(), item) == list.end())
            list.push_back(item);
    };
    for (auto& view : found.views) {
        std::shared_ptr<ScrollView> pager;
        std::shared_ptr<TableViewCell> cell;
        // Walks up from each found view until a table cell is reached, remembering the innermost
        // paging scroll view passed on the way; a cell found takes precedence over that pager.
        for (auto current = view; current && !cell; current = current->superview()) {
            cell = std::dynamic_pointer_cast<TableViewCell>(current);
            auto scroll = std::dynamic_pointer_cast<ScrollView>(current);
            if (!pager && scroll && scroll->isPagingEnabled())
                pager = scroll;
        }
        if (cell)
            addOnce(cells, cell);
        else if (pager)
            addOnce(pagers, pager);
    }
    // Distinct rows and pagers are counted together, so one of each is also ambiguous.
    if (cells.size() + pagers.size() > 1)
        throw ScreenDriverError("\"" + text + "\" matches " + std::to_string(cells.size() + pagers.size())
            + " rows or paged views");
    if (!pagers.empty())
        return { pagers.front(), false };
    if (cells.empty())
        throw ScreenDriverError("no row or paged view on screen reads \"" + text + "\"" + meant(text));
    // A std::function lets the lambda call itself. The search is depth-first in subview order and
    // returns the first scroll view, without looking inside it.
    std::function<std::shared_ptr<ScrollView>(const std::shared_ptr<View>&)> findScroll
        = [&](const std::shared_ptr<View>& view) -> std::shared_ptr<ScrollView> {
        for (auto& subview : view->subviews()) {
            if (auto scroll = std::dynamic_pointer_cast<ScrollView>(subview))
                return scroll;
            if (auto inner = findScroll(subview))
                return inner;
        }
        return nullptr;
    };
    auto scroll = findScroll(cells.front());
    if (!scroll)
        throw ScreenDriverError("the row \"" + text + "\" cannot be swiped");
    return { scroll, true };
}

void ScreenDriver::pickAlertAction(const std::string& title)
{
    auto alert = std::dynamic_pointer_cast<AlertController>(topPresented(shownWindow()));
    if (!alert)
        throw ScreenDriverError("no alert is on screen");
    requireSettled(*alert, "the alert");
    // When the alert refuses the title, the error lists every displayed action, marking the
    // disabled ones.
    if (!alert->pickAction(title)) {
        std::vector<std::string> offered;
        for (auto& action : alert->displayedActions())
            offered.push_back("\"" + action->title() + "\"" + (action->isEnabled() ? "" : " (disabled)"));
        throw ScreenDriverError(
            "the alert has no action \"" + title + "\" to press; it offers:" + listed(offered));
    }
    settle();
}

void ScreenDriver::pickImage(const std::shared_ptr<const Image>& image)
{
    auto picker = pickerOnTop(shownWindow());
    requireSettled(*picker, "the image picker");
    // A null image picks the picker's sample image.
    picker->pickImage(image ? image : ImagePickerController::sampleImage());
    settle();
}

void ScreenDriver::cancelImagePicker()
{
    auto picker = pickerOnTop(shownWindow());
    requireSettled(*picker, "the image picker");
    picker->cancel();
    settle();
}

void ScreenDriver::requireSettled(const ViewController& presented, const std::string& what)
{
    // As on the phone, a screen takes no touch while it slides on or off: one taken then would dismiss
    // nothing, and the screen would stay.
    if (presented.isBeingPresented())
        throw ScreenDriverError(what + " is still coming on screen (wait for it first)");
    if (presented.isBeingDismissed())
        throw ScreenDriverError(what + " is going off screen");
}

void ScreenDriver::background(double seconds)
{
    auto& application = Application::shared();
    // Settled after entering the background, so work posted by that change runs before the time
    // passes.
    application.enterBackground();
    settle();
    wait(seconds);
    application.enterForeground();
    settle();
}

void ScreenDriver::wait(double seconds)
{
    // Zero is accepted and only settles.
    if (seconds < 0)
        throw ScreenDriverError("cannot wait a negative time");
    auto& queue = foundation::mainQueue();
    // On a virtual clock time jumps at once. On the real clock the queue runs with a predicate
    // that is never true, so it runs for the whole span; 0.0015 seconds truncates to 1 ms.
    if (queue.clock().isVirtual()) {
        queue.advance(seconds);
    } else {
        auto until = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::nanoseconds(foundation::Clock::nanoseconds(seconds)));
        queue.runUntil([] { return false; }, until);
    }
    settle();
}

std::string ScreenDriver::screen()
{
    return printScreen(shownWindow());
}

std::string ScreenDriver::expect(const std::string& text)
{
    // With a limit, the queue runs until the text shows or the limit passes; the search below then
    // decides in either case.
    if (m_expectLimit > std::chrono::milliseconds(0)) {
        foundation::mainQueue().runUntil(
            [&] {
                Found shown = findShown(shownWindow(), text);
                return !shown.views.empty() || !shown.items.empty();
            },
            m_expectLimit);
    }
    Found found = findShown(shownWindow(), text);
    if (found.views.empty() && found.items.empty())
        throw ScreenDriverError("the screen does not show \"" + text + "\"" + meant(text));
    // A toolbar item match counts as shown whole.
    if (!found.items.empty())
        return "";
    std::vector<std::string> cuts;
    for (auto& view : found.views) {
        // shownCut gives nothing when the view draws the text whole, and one such view is enough
        // to return "".
        auto cut = shownCut(*view, text);
        if (!cut)
            return "";
        auto quoted = "\"" + *cut + "\"";
        if (std::find(cuts.begin(), cuts.end(), quoted) == cuts.end())
            cuts.push_back(quoted);
    }
    std::string drawn;
    for (std::size_t i = 0; i < cuts.size(); ++i)
        drawn += (i == 0 ? "" : i + 1 == cuts.size() ? " and " : ", ") + cuts[i];
    return "\"" + text + "\" shows only cut, as " + drawn;
}

}
