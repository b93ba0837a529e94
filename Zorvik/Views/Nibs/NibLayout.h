#pragma once

#include "platform/ui/NibRegistry.h"
#include "platform/ui/View.h"

#include <memory>

namespace zorvik {

/// The height of every navigation bar, status bar included.
inline constexpr double kBarHeight = 64;
/// The space the nibs leave between a screen's sides and what they place along them.
inline constexpr double kMargin = 20;

/// A view of class T made from the frame the nib gives.
template<class T> std::shared_ptr<platform::ui::View> framed(const platform::ui::NibCoder& coder)
{
    return std::make_shared<T>(coder.frame);
}

}
