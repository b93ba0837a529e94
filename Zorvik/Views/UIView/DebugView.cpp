/*
 * Logs each batch of beginning touches as one line, while hitTest always answers with the weakly
 * held next view, never with this view.
 */
#include "Zorvik/Views/UIView/DebugView.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Text.h"

namespace zorvik {

DebugView::DebugView(platform::ui::Rect frame)
    : View(frame)
{
}

std::shared_ptr<platform::ui::View> DebugView::hitTest(platform::ui::Point)
{
    return next();
}

void DebugView::touchesBegan(const std::vector<platform::ui::Point>& touches) const
{
    std::string line = "{(";
    for (std::size_t index = 0; index < touches.size(); ++index) {
        // For touches (1, 2) and (3.5, 4), the line becomes "{((1, 2), (3.5, 4))}", since %g drops
        // trailing zeros.
        line += platform::foundation::stringWithFormat(
            "%s(%g, %g)", index ? ", " : "", touches[index].x, touches[index].y);
    }
    platform::foundation::Log().write(line + ")}");
}

}
