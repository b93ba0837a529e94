#pragma once

#include "platform/ui/View.h"

#include <memory>
#include <string>
#include <vector>

namespace zorvik {

/// A diagnostic view: it writes the touches that begin on it to the system log and hands every hit test to
/// another view, `next`, so a layer of it can be laid over a screen to watch what the fingers do.
class DebugView : public platform::ui::View {
public:
    explicit DebugView(platform::ui::Rect frame = platform::ui::Rect::zero());

    std::string className() const override { return "DebugView"; }

    /// `next`, whatever the point (null once `next` has gone).
    std::shared_ptr<platform::ui::View> hitTest(platform::ui::Point point) override;
    /// Writes the touches, in the view's coordinates, to the system log as one line.
    void touchesBegan(const std::vector<platform::ui::Point>& touches) const;

    std::shared_ptr<platform::ui::View> next() const { return m_next.lock(); }
    /// Sets the view that answers hit tests, held weakly.
    void setNext(const std::shared_ptr<platform::ui::View>& next) { m_next = next; }

private:
    std::weak_ptr<platform::ui::View> m_next;
};

}
