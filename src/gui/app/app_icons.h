// The program's artwork, from the resources compiled into it.
#pragma once

#include <QIcon>

namespace corvex::gui {

QIcon ApplicationIcon();
// The decoration in the main window's lower right corner.
QIcon DecorationPicture();

}  // namespace corvex::gui
