#pragma once

#include <optional>
#include <string_view>

namespace platform::ui {

/// A view that has a say in the edit menu's question, whether a command ("cut", "copy", "paste",
/// "select", "selectAll", "lookUp", "share") can be carried out. The menu asks the view it shows over,
/// then each view above it in turn (the responder chain) until one answers.
class EditMenuResponder {
public:
    virtual ~EditMenuResponder() = default;

    /// Whether this view can carry out `action`, or nullopt to pass the question to the view above.
    virtual std::optional<bool> canPerformAction(std::string_view action) = 0;
};

}
