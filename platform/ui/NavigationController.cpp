/*
 * Runs a stack of view controllers: each push, pop or replacement is checked, then becomes a new
 * stack that changeStack applies. changeStack records the difference as a Change, adopts added
 * children, and either swaps views at once or starts an animated transition through the delegate's
 * animator or StandardSlide. finishTransition completes or rolls back that Change, lets go of
 * controllers that left, then runs the changes waitForTransition queued meanwhile. Only one
 * transition runs at a time: m_transition marks it, and each public change made during it is
 * queued and rechecked when it runs.
 */
#include "platform/ui/NavigationController.h"

#include "platform/foundation/Log.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TransitionAnimator.h"
#include "platform/ui/TransitionContext.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <stdexcept>

namespace platform::ui {

namespace {

/// The standard change: a push slides the incoming view in from the right over the outgoing one, which
/// moves a little to the left; a pop does the reverse.
class StandardSlide final : public TransitionAnimator {
public:
    explicit StandardSlide(NavigationOperation operation)
        : m_operation(operation)
    {
    }

    double transitionDuration(const TransitionContext*) const override
    {
        return NavigationController::defaultTransitionDuration;
    }

    void animateTransition(const std::shared_ptr<TransitionContext>& context) override
    {
        auto container = context->containerView();
        auto from = context->view(TransitionContext::Key::From);
        auto to = context->view(TransitionContext::Key::To);
        Rect bounds = container->bounds();
        double width = bounds.width();
        // Any operation other than Pop slides as a push.
        bool push = m_operation != NavigationOperation::Pop;
        if (push) {
            container->addSubview(to);
            // The incoming view starts one width to the right, e.g. at x = 320 in a 320-wide
            // container, and slides to x = 0.
            to->setFrame(bounds.offsetBy(width, 0));
        } else {
            // On a pop the incoming view goes below the outgoing one and starts 30% of the width
            // to the left (x = -96 for a width of 320), so the outgoing view slides off over it.
            container->insertSubviewBelow(to, *from);
            to->setFrame(bounds.offsetBy(-width * parallax, 0));
        }
        Animation::animate(
            context->duration(),
            [&] {
                to->setFrame(bounds);
                from->setFrame(push ? bounds.offsetBy(-width * parallax, 0) : bounds.offsetBy(width, 0));
            },
            [context, from, bounds](bool) {
                from->setFrame(bounds);
                context->completeTransition(true);
            });
    }

private:
    static constexpr double parallax = 0.3;

    NavigationOperation m_operation;
};

// Matches by identity, whichever shared_ptr holds the controller.
bool contains(
    const std::vector<std::shared_ptr<ViewController>>& controllers, const ViewController* controller)
{
    return std::any_of(
        controllers.begin(), controllers.end(), [&](auto& c) { return c.get() == controller; });
}

void warnNavigation(const std::string& message)
{
    foundation::Log().write("Warning: " + message);
}

}

NavigationController::NavigationController() = default;

NavigationController::~NavigationController() = default;

std::shared_ptr<ViewController> NavigationController::topViewController() const
{
    return m_stack.empty() ? nullptr : m_stack.back();
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const
{
    auto top = topViewController();
    if (!top)
        return nullptr;
    // Only one level of presentation is followed.
    auto presented = top->presentedViewController();
    return presented ? presented : top;
}

void NavigationController::pushViewController(
    const std::shared_ptr<ViewController>& controller, bool animated)
{
    // These checks throw before any queuing, so a bad push fails at once even while a transition
    // runs.
    if (!controller)
        throw std::invalid_argument(
            "Application tried to push a nil view controller on <" + className() + ">");
    if (contains(m_stack, controller.get()))
        throw std::invalid_argument(
            "Pushing the same view controller instance more than once is not supported (<"
            + controller->className() + ">)");
    if (auto parent = controller->parent(); parent && parent.get() != this)
        throw std::invalid_argument(
            "<" + controller->className() + "> is already shown by another container");
    // A queued push is checked again when it runs, when the stack may have changed; a controller
    // that is stacked or has any parent by then is dropped with a warning instead of throwing.
    bool waits = waitForTransition([controller, animated](NavigationController& navigation) {
        if (contains(navigation.m_stack, controller.get()) || controller->parent()) {
            warnNavigation("dropped a push of <" + controller->className() + ">, which is shown already");
            return;
        }
        navigation.pushViewController(controller, animated);
    });
    if (waits)
        return;
    // A copy, so changeStack can compare the new stack with m_stack.
    auto controllers = m_stack;
    controllers.push_back(controller);
    changeStack(std::move(controllers), animated);
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated)
{
    // While waiting this returns nullptr, just as it does when there is nothing to pop.
    if (waitForTransition(
            [animated](NavigationController& navigation) { navigation.popViewController(animated); }))
        return nullptr;
    // The root is never popped.
    if (m_stack.size() <= 1)
        return nullptr;
    auto popped = m_stack.back();
    auto controllers = m_stack;
    controllers.pop_back();
    changeStack(std::move(controllers), animated);
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(
    const ViewController& controller, bool animated)
{
    // Held weakly so a queued pop does not keep its target alive; a target that is gone or has
    // left the stack by then drops the pop.
    std::weak_ptr<const ViewController> target = controller.weak_from_this();
    bool waits = waitForTransition([target, animated](NavigationController& navigation) {
        auto controller = target.lock();
        if (!controller || !contains(navigation.m_stack, controller.get())) {
            warnNavigation("dropped a pop to a view controller that has left the stack");
            return;
        }
        navigation.popToViewController(*controller, animated);
    });
    if (waits)
        return {};
    auto position
        = std::find_if(m_stack.begin(), m_stack.end(), [&](auto& c) { return c.get() == &controller; });
    // Outside a transition a target not in the stack is a programming error.
    if (position == m_stack.end())
        throw std::logic_error("Tried to pop to a view controller that doesn't exist.");
    // Example: with stack A B C D and target B, popped is C D and the new stack A B.
    std::vector<std::shared_ptr<ViewController>> popped(position + 1, m_stack.end());
    std::vector<std::shared_ptr<ViewController>> controllers(m_stack.begin(), position + 1);
    changeStack(std::move(controllers), animated);
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewController(bool animated)
{
    if (waitForTransition(
            [animated](NavigationController& navigation) { navigation.popToRootViewController(animated); }))
        return {};
    if (m_stack.empty())
        return {};
    // The qualified call runs this class's popToViewController.
    return NavigationController::popToViewController(*m_stack.front(), animated);
}

void NavigationController::setViewControllers(
    std::vector<std::shared_ptr<ViewController>> controllers, bool animated)
{
    // All entries are checked before anything changes: none null, none repeated (compared with the
    // ones before it), none held by another container.
    for (std::size_t i = 0; i < controllers.size(); ++i) {
        if (!controllers[i])
            throw std::invalid_argument("setViewControllers was given a nil view controller");
        if (std::find(controllers.begin(), controllers.begin() + std::ptrdiff_t(i), controllers[i])
            != controllers.begin() + std::ptrdiff_t(i))
            throw std::invalid_argument("All view controllers in a navigation controller must be distinct (<"
                + controllers[i]->className() + "> appears twice)");
        if (auto parent = controllers[i]->parent(); parent && parent.get() != this)
            throw std::invalid_argument(
                "<" + controllers[i]->className() + "> is already shown by another container");
    }
    // The queued replacement reruns the public method, so its checks run again against the state
    // at that time.
    bool waits = waitForTransition([controllers, animated](NavigationController& navigation) {
        navigation.setViewControllers(controllers, animated);
    });
    if (waits)
        return;
    changeStack(std::move(controllers), animated);
}

void NavigationController::setNavigationBarHidden(bool hidden, bool)
{
    m_navigationBarHidden = hidden;
    Application::shared().updateStatusBarAppearance();
}

std::shared_ptr<ViewController> NavigationController::childViewControllerForStatusBarStyle() const
{
    // With the bar hidden the top controller sets the status bar style.
    return m_navigationBarHidden ? topViewController() : nullptr;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::appearanceChildren() const
{
    // While a transition runs, or with an empty stack, no child is named; otherwise only the top
    // one.
    if (m_transition || m_stack.empty())
        return {};
    return { m_stack.back() };
}

void NavigationController::loadView()
{
    setView(std::make_shared<View>(Screen::main().bounds()));
    // A stack set before the view loaded gets its top shown here.
    if (auto top = topViewController())
        showTopView(top);
}

void NavigationController::showTopView(const std::shared_ptr<ViewController>& controller)
{
    auto container = viewIfLoaded();
    // Before this controller's view loads nothing is shown; loadView shows the top later.
    if (!container)
        return;
    auto view = controller->view();
    view->setFrame(container->bounds());
    // Re-adding is skipped so a view already in the container keeps its place among its siblings.
    if (view->superview() != container)
        container->addSubview(view);
}

void NavigationController::changeStack(
    std::vector<std::shared_ptr<ViewController>> controllers, bool animated)
{
    // A strong reference that keeps this controller alive to the end even if a callback lets it
    // go; the context below gets only a weak one.
    auto self = std::static_pointer_cast<NavigationController>(shared_from_this());
    Change change;
    change.before = m_stack;
    change.from = topViewController();
    change.to = controllers.empty() ? nullptr : controllers.back();
    change.animated = animated;
    // Example: going from A B C to A D removes B and C and adds D.
    for (auto& controller : m_stack) {
        if (!contains(controllers, controller.get()))
            change.removed.push_back(controller);
    }
    for (auto& controller : controllers) {
        if (!contains(m_stack, controller.get()))
            change.added.push_back(controller);
    }
    m_stack = std::move(controllers);
    for (auto& controller : change.added)
        adoptChild(*controller);

    auto state = appearanceState();
    bool onScreen
        = isViewLoaded() && (state == AppearanceState::Appeared || state == AppearanceState::Appearing);
    // Off screen, or with the same top before and after (a change below the top), only views are
    // swapped: no appearance callbacks, no delegate calls, and leavers are let go at once.
    if (!onScreen || change.from == change.to) {
        swapWithoutCallbacks(change);
        letGo(change.removed);
        return;
    }

    auto& from = change.from;
    auto& to = change.to;
    // A push only when the new top is newly added; a top that was already stacked, as after
    // popping to it, makes a pop.
    bool movingIn = to && contains(change.added, to.get());
    // The flags hold movingIn for the new top and whether the old top is removed; finishTransition
    // clears both.
    if (from)
        setMovingFlags(*from, false, contains(change.removed, from.get()));
    if (to) {
        setMovingFlags(*to, movingIn, false);
        to->loadViewIfNeeded();
    }
    auto listener = delegate();

    // Without animation, or without both a from and a to, the change ends at once: begin
    // callbacks, willShow, the view swap, then finishTransition as completed, which ends the
    // callbacks and runs queued changes.
    if (!animated || !from || !to) {
        if (from)
            from->beginAppearanceTransition(false, false);
        if (to)
            to->beginAppearanceTransition(true, false);
        if (listener && to)
            listener->willShow(*this, *to, false);
        swapWithoutCallbacks(change);
        finishTransition(std::move(change), true);
        return;
    }

    auto operation = movingIn ? NavigationOperation::Push : NavigationOperation::Pop;
    std::weak_ptr<NavigationController> weakSelf = self;
    // The completion holds this controller weakly and the Change by value; if the controller is
    // gone when it fires, nothing is finished.
    auto context = std::make_shared<TransitionContext>(
        view(), from, to, true, [weakSelf, change](bool completed) mutable {
            if (auto navigation = weakSelf.lock())
                navigation->finishTransition(std::move(change), completed);
        });
    // Set before any callback, so a change asked for from appearance callbacks, willShow or the
    // animator is queued.
    m_transition = context;
    from->beginAppearanceTransition(false, true);
    to->beginAppearanceTransition(true, true);
    if (listener)
        listener->willShow(*this, *to, true);
    std::shared_ptr<TransitionAnimator> animator;
    if (listener)
        animator = listener->animationController(*this, operation, from, to);
    if (!animator)
        animator = std::make_shared<StandardSlide>(operation);
    // The duration comes from the animator before it is asked to animate.
    context->setDuration(animator->transitionDuration(context.get()));
    animator->animateTransition(context);
}

void NavigationController::swapWithoutCallbacks(const Change& change)
{
    auto container = viewIfLoaded();
    if (!container)
        return;
    if (change.from && change.from != change.to) {
        auto view = change.from->viewIfLoaded();
        if (view && view->superview() == container)
            view->removeFromSuperview();
    }
    if (change.to)
        showTopView(change.to);
}

void NavigationController::finishTransition(Change change, bool completed)
{
    auto self = shared_from_this();
    // Cleared first, so a change made from the end callbacks or didShow runs at once instead of
    // being queued.
    m_transition = nullptr;
    auto container = view();
    auto& from = change.from;
    auto& to = change.to;
    if (completed) {
        if (from && from != to) {
            auto view = from->viewIfLoaded();
            if (view && view->superview() == container)
                view->removeFromSuperview();
        }
        // The new top's view is added if the animator left it outside the container.
        if (to && to->view()->superview() != container)
            showTopView(to);
        if (from)
            from->endAppearanceTransition();
        if (to)
            to->endAppearanceTransition();
        if (auto listener = delegate(); listener && to)
            listener->didShow(*this, *to, change.animated);
        letGo(change.removed);
    } else {
        // Cancelled: only an animated transition, which always has both from and to, gets here.
        // The old stack returns, to's view leaves and from's is shown again, the appearance
        // callbacks are reversed and ended, and the controllers added are let go.
        m_stack = change.before;
        if (auto view = to->viewIfLoaded(); view && view->superview() == container)
            view->removeFromSuperview();
        showTopView(from);
        to->beginAppearanceTransition(false, change.animated);
        from->beginAppearanceTransition(true, change.animated);
        to->endAppearanceTransition();
        from->endAppearanceTransition();
        letGo(change.added);
    }
    if (from)
        setMovingFlags(*from, false, false);
    if (to)
        setMovingFlags(*to, false, false);
    Application::shared().updateStatusBarAppearance();
    // A queued change may start another transition, which comes back here when it ends.
    runPendingChanges();
}

void NavigationController::letGo(const std::vector<std::shared_ptr<ViewController>>& controllers)
{
    auto container = viewIfLoaded();
    for (auto& controller : controllers) {
        // A controller that is in the stack again by now keeps its view and its parent.
        if (contains(m_stack, controller.get()))
            continue;
        auto view = controller->viewIfLoaded();
        if (container && view && view->superview() == container)
            view->removeFromSuperview();
        releaseChild(*controller);
        setMovingFlags(*controller, false, false);
    }
}

// Returns true when the change was queued to run after the transition.
bool NavigationController::waitForTransition(std::function<void(NavigationController&)> change)
{
    if (!m_transition)
        return false;
    m_pending.push_back(std::move(change));
    return true;
}

void NavigationController::runPendingChanges()
{
    // A waiting change may itself change the stack without animation, which ends a change and comes
    // back here: the changes after it must wait until it is done, so only the outermost call runs them.
    if (m_runningPendingChanges)
        return;
    // The guard clears the flag even if a queued change throws.
    m_runningPendingChanges = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset { m_runningPendingChanges };
    // Stops as soon as a queued change starts an animated transition; the rest wait for its end.
    while (!m_transition && !m_pending.empty()) {
        auto next = std::move(m_pending.front());
        m_pending.pop_front();
        next(*this);
    }
}

}
