/*
 * Keeps the one edit menu's state and picks the edit commands to offer over a view. showMenu asks
 * canPerformAction once per command in editCommands order; canPerformAction lets a text field
 * answer its own commands, then asks each EditMenuResponder from the responder up through its
 * superviews.
 */
#include "platform/ui/MenuController.h"

#include "platform/ui/EditMenuResponder.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

namespace platform::ui {

MenuController& MenuController::shared()
{
    static MenuController menu;
    return menu;
}

void MenuController::setMenuVisible(bool visible, bool)
{
    // Every hide counts, even of a hidden menu; `animated` is ignored.
    if (!visible)
        ++m_hideRequests;
    m_visible = visible;
}

const std::vector<std::pair<std::string, std::string>>& MenuController::editCommands()
{
    static const std::vector<std::pair<std::string, std::string>> commands { { "cut", "Cut" },
        { "copy", "Copy" }, { "paste", "Paste" }, { "select", "Select" }, { "selectAll", "Select All" },
        { "lookUp", "Look Up" }, { "share", "Share" } };
    return commands;
}

bool MenuController::showMenu(View& responder)
{
    std::vector<std::string> offered;
    for (const auto& [action, title] : editCommands()) {
        if (canPerformAction(responder, action))
            offered.push_back(title);
    }
    if (offered.empty()) {
        m_visible = false;
        return false;
    }
    m_items = std::move(offered);
    // With a null destination the bounds come out in window coordinates, as targetRect expects.
    m_targetRect = responder.convertRectTo(responder.bounds(), nullptr);
    m_visible = true;
    return true;
}

bool MenuController::canPerformAction(View& responder, std::string_view action)
{
    if (auto* field = dynamic_cast<TextField*>(&responder)) {
        if (action == "paste")
            return field->isEnabled();
        if (action == "cut" || action == "copy")
            return !field->text().empty() && !field->isSecureTextEntry();
        if (action == "select" || action == "selectAll")
            return !field->text().empty();
    }
    // The walk starts at the responder itself and keeps the first answer; a nullopt answer passes
    // the question up.
    for (std::shared_ptr<View> view = responder.shared_from_this(); view; view = view->superview()) {
        if (auto* asked = dynamic_cast<EditMenuResponder*>(view.get())) {
            if (auto answer = asked->canPerformAction(action))
                return *answer;
        }
    }
    return false;
}

void MenuController::reset()
{
    m_visible = false;
    m_hideRequests = 0;
    m_targetRect = Rect::zero();
    m_items = { "Cut", "Copy", "Paste" };
}

}
