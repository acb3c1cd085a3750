// "moveto" of demonstration programs: the mouse pointer glides to a point of another program's
// window, as a presenter's hand would, and clicks there.
#pragma once

#include <string_view>
#include <vector>

#include "shell/desktop.h"

namespace corvex {

// The window that demonstration programs click into.
inline constexpr std::string_view kSiblingWindowTitle = "QOR EVM Control";

// The pointer's positions from `from` to `to`: the steps (30 for a distance below 100 pixels,
// 50 below 200, 70 below 400, else 100), each rounded to whole pixels, then `to` itself.
std::vector<ScreenPoint> PointerPath(ScreenPoint from, ScreenPoint to);

// Finds the window titled kSiblingWindowTitle and clicks at `offset` from its top-left corner,
// pausing 10 ms between the steps of the pointer's path; does nothing when there is no such
// window.
void ClickIntoSiblingWindow(Desktop& desktop, ScreenPoint offset);

}  // namespace corvex
