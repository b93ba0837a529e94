/*
 * Implements modal presentation and dismissal between view controllers. presentViewController
 * checks its arguments, picks a host with presentationHost, links host.m_presented with
 * controller.m_presenting, adds the presented view to the window, and ends in finishPresentation,
 * directly or after an animation. dismissViewController finds the host by walking up the parent
 * chain, and startDismissal then finishDismissal undo the link. The host's
 * m_presentationInProgress refuses a second presentation or dismissal until the transition
 * finishes. A full-screen presentation also runs the host's appearance transitions and detaches
 * the host's view, saving its superview and index so that dismissal can put it back.
 */
#include "platform/ui/ViewController.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/MainQueue.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <stdexcept>

namespace platform::ui {

namespace {

void warnPresentation(const std::string& message)
{
    foundation::Log().write("Warning: " + message);
}

std::string nameOf(const ViewController& controller)
{
    return "<" + controller.className() + ">";
}

// An animated completion already runs from the animation callback, so it is called at once. A
// non-animated one is queued on the main queue, so the present or dismiss call returns before it
// runs.
void runCompletion(std::function<void()> completion, bool animated)
{
    if (!completion)
        return;
    if (animated)
        completion();
    else
        foundation::mainQueue().async(std::move(completion));
}

}

std::shared_ptr<ViewController> ViewController::presentationHost(ModalPresentationStyle style)
{
    // Only OverCurrentContext looks for the nearest controller, self included, that defines a
    // presentation context. Every other style, or a search that finds none, uses the root
    // ancestor.
    if (style == ModalPresentationStyle::OverCurrentContext) {
        for (auto controller = shared_from_this(); controller; controller = controller->parent()) {
            if (controller->m_definesPresentationContext)
                return controller;
        }
    }
    return rootAncestor();
}

Rect ViewController::presentedFrame(const ViewController& presented) const
{
    Window* window = m_view->window();
    // Over-context presentations cover just the host's view, converted to window coordinates; all
    // other styles fill the window. The window must exist, which presentViewController checks
    // beforehand.
    if (presented.m_presentationStyle == ModalPresentationStyle::OverCurrentContext)
        return m_view->convertRectTo(m_view->bounds(), nullptr);
    return window->bounds();
}

void ViewController::presentViewController(
    const std::shared_ptr<ViewController>& controller, bool animated, std::function<void()> completion)
{
    if (!controller)
        throw std::invalid_argument(
            "Application tried to present a nil modal view controller on " + nameOf(*this));
    if (controller.get() == this)
        throw std::invalid_argument("Application tried to present modally a view controller on itself");
    // A controller that is already presented, or that is a child of a container, cannot be
    // presented.
    if (controller->m_presenting.lock() || controller->parent())
        throw std::invalid_argument(
            "Application tried to present modally an active controller " + nameOf(*controller));

    auto self = shared_from_this();
    // This and each warning below drop the request, and the completion never runs.
    if (auto reason = controller->refusePresentation()) {
        warnPresentation("Cannot present " + nameOf(*controller) + ": " + *reason);
        return;
    }
    auto host = presentationHost(controller->m_presentationStyle);
    if (host->m_presented) {
        warnPresentation("Attempt to present " + nameOf(*controller) + " on " + nameOf(*host)
            + " which is already presenting " + nameOf(*host->m_presented));
        return;
    }
    if (host->m_presentationInProgress) {
        warnPresentation("Attempt to present " + nameOf(*controller) + " on " + nameOf(*host)
            + " while a presentation is in progress");
        return;
    }
    auto hostView = host->view();
    Window* window = hostView->window();
    if (!window) {
        warnPresentation("Attempt to present " + nameOf(*controller) + " on " + nameOf(*host)
            + " whose view is not in the window hierarchy");
        return;
    }

    // The links and the in-progress flag are set before any transition, so a nested present or
    // dismiss made from appearance callbacks is refused.
    host->m_presented = controller;
    host->m_presentationInProgress = true;
    controller->m_presenting = host;
    controller->m_beingPresented = true;
    bool fullScreen = controller->m_presentationStyle == ModalPresentationStyle::FullScreen;

    auto presentedView = controller->view();
    Rect frame = host->presentedFrame(*controller);
    controller->beginAppearanceTransition(true, animated);
    // Only full screen hides the host; other styles leave it visible beneath.
    if (fullScreen)
        host->beginAppearanceTransition(false, animated);
    window->addSubview(presentedView);

    if (!animated) {
        presentedView->setFrame(frame);
        presentedView->setAlpha(1);
        host->finishPresentation(controller, std::move(completion), false);
        return;
    }
    if (controller->m_transitionStyle == ModalTransitionStyle::CrossDissolve) {
        presentedView->setFrame(frame);
        presentedView->setAlpha(0);
    } else {
        // Other transition styles start one window height lower and slide up. For example, with a
        // window 800 high, a frame at y 0 starts at y 800.
        presentedView->setFrame(frame.offsetBy(0, window->bounds().height()));
        presentedView->setAlpha(1);
    }
    Animation::animate(
        modalTransitionDuration,
        [&] {
            presentedView->setFrame(frame);
            presentedView->setAlpha(1);
        },
        [host, controller, completion = std::move(completion)](
            bool) mutable { host->finishPresentation(controller, std::move(completion), true); });
}

void ViewController::finishPresentation(
    const std::shared_ptr<ViewController>& presented, std::function<void()> completion, bool animated)
{
    auto self = shared_from_this();
    bool fullScreen = presented->m_presentationStyle == ModalPresentationStyle::FullScreen;
    // The host's view is detached only for full screen. Its superview and index are saved so that
    // startDismissal can put it back at the same place.
    if (fullScreen && m_view) {
        if (auto superview = m_view->superview()) {
            auto& siblings = superview->subviews();
            auto position = std::find(siblings.begin(), siblings.end(), m_view);
            m_hiddenViewSuperview = superview;
            m_hiddenViewIndex = std::size_t(position - siblings.begin());
            m_view->removeFromSuperview();
        }
    }
    presented->endAppearanceTransition();
    if (fullScreen)
        endAppearanceTransition();
    presented->m_beingPresented = false;
    m_presentationInProgress = false;
    // The status bar is updated after the flags are cleared, so it sees the finished state.
    Application::shared().updateStatusBarAppearance();
    runCompletion(std::move(completion), animated);
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion)
{
    auto self = shared_from_this();
    std::shared_ptr<ViewController> host;
    // The first controller up the chain that is presenting something dismisses it. Failing that,
    // the controller presenting this chain's root dismisses the root. With neither, nothing
    // happens and the completion is dropped.
    for (auto controller = self; controller && !host; controller = controller->parent()) {
        if (controller->m_presented)
            host = controller;
    }
    if (!host)
        host = rootAncestor()->m_presenting.lock();
    if (host)
        host->startDismissal(animated, std::move(completion));
}

void ViewController::startDismissal(bool animated, std::function<void()> completion)
{
    auto self = shared_from_this();
    if (m_presentationInProgress) {
        warnPresentation(
            "Attempt to dismiss from " + nameOf(*this) + " while a presentation or dismiss is in progress");
        return;
    }
    auto presented = m_presented;
    // A deeper presentation is dismissed first, without animation or completion, so it finishes
    // synchronously before this one starts.
    if (presented->m_presented)
        presented->startDismissal(false, {});

    m_presentationInProgress = true;
    presented->m_beingDismissed = true;
    auto presentedView = presented->view();
    // Ends editing in the presented view, forcing its fields to resign.
    presentedView->endEditing(true);
    bool fullScreen = presented->m_presentationStyle == ModalPresentationStyle::FullScreen;
    // The host's view is put back before the appearance transitions begin, so it is in place as it
    // reappears.
    if (fullScreen && m_view && !m_view->superview()) {
        if (auto superview = m_hiddenViewSuperview.lock())
            superview->insertSubviewAt(m_view, m_hiddenViewIndex);
        m_hiddenViewSuperview.reset();
    }
    presented->beginAppearanceTransition(false, animated);
    if (fullScreen)
        beginAppearanceTransition(true, animated);

    Window* window = presentedView->window();
    // With no window there is nothing to animate, so the dismissal finishes at once and its
    // completion is queued.
    if (!animated || !window) {
        finishDismissal(std::move(completion), false);
        return;
    }
    double height = window->bounds().height();
    bool dissolve = presented->m_transitionStyle == ModalTransitionStyle::CrossDissolve;
    Animation::animate(
        modalTransitionDuration,
        [&] {
            if (dissolve)
                presentedView->setAlpha(0);
            else
                presentedView->setFrame(presentedView->frame().offsetBy(0, height));
        },
        [self, completion = std::move(completion)](
            bool) mutable { self->finishDismissal(std::move(completion), true); });
}

void ViewController::finishDismissal(std::function<void()> completion, bool animated)
{
    auto self = shared_from_this();
    auto presented = std::move(m_presented);
    m_presented = nullptr;
    bool fullScreen = presented->m_presentationStyle == ModalPresentationStyle::FullScreen;
    // Alpha goes back to 1 because a cross dissolve leaves it at 0, and a controller presented
    // again must start opaque.
    presented->view()->removeFromSuperview();
    presented->view()->setAlpha(1);
    presented->endAppearanceTransition();
    if (fullScreen)
        endAppearanceTransition();
    presented->m_beingDismissed = false;
    presented->m_presenting.reset();
    m_presentationInProgress = false;
    Application::shared().updateStatusBarAppearance();
    runCompletion(std::move(completion), animated);
}

std::shared_ptr<ViewController> ViewController::presentedViewController() const
{
    // Walks up the parents, so a child inside a container reports whatever the container presents.
    for (auto controller = shared_from_this(); controller; controller = controller->parent()) {
        if (controller->m_presented)
            return controller->m_presented;
    }
    return nullptr;
}

std::shared_ptr<ViewController> ViewController::presentingViewController() const
{
    auto controller = shared_from_this();
    // Presentation links are kept on the root ancestor, so the lookup walks up to it first.
    while (auto parent = controller->parent())
        controller = parent;
    return controller->m_presenting.lock();
}

}
