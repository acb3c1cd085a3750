// The window's colours, with the text of disabled fields dark enough to read: result fields
// (Data, DSFID, AFI, UIDs found, the status panel) stay disabled, and the default style greys
// their text to near invisibility.
#pragma once

#include <QPalette>

namespace corvex::gui {

// `palette` with the disabled text colour moved as little as needed from its own grey towards
// the enabled text colour to reach a contrast of 4.5:1 against the disabled background, so
// that disabled fields still look disabled.
QPalette WithReadableDisabledText(QPalette palette);

}  // namespace corvex::gui
