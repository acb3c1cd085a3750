// A page whose controls are not built yet: it keeps its place and its dialog id in the tab host.
#pragma once

#include "dialog/dialog.h"

namespace corvex::gui {

class EmptyPage final : public Dialog {
 public:
  EmptyPage(int resourceId, QWidget* parent) : Dialog(resourceId, parent) {}
};

}  // namespace corvex::gui
