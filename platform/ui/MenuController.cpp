#include "platform/ui/MenuController.h"

#include "platform/ui/View.h"

namespace platform::ui {

MenuController& MenuController::shared()
{
    static MenuController menu;
    return menu;
}

void MenuController::setMenuVisible(bool visible, bool)
{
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
        if (responder.canPerformAction(action))
            offered.push_back(title);
    }
    if (offered.empty()) {
        m_visible = false;
        return false;
    }
    m_items = std::move(offered);
    m_targetRect = responder.convertRectTo(responder.bounds(), nullptr);
    m_visible = true;
    return true;
}

void MenuController::reset()
{
    m_visible = false;
    m_hideRequests = 0;
    m_targetRect = Rect::zero();
    m_items = { "Cut", "Copy", "Paste" };
}

}
