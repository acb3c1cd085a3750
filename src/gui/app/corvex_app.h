// The application object: runs the main window; the program ends when it closes.
#pragma once

#include "app/options.h"

namespace corvex::gui {

class CCorvexApp {
 public:
  explicit CCorvexApp(GuiOptions options) : options_(std::move(options)) {}

  // Returns false: the program has nothing left to run once the main window has closed.
  bool InitInstance();

 private:
  GuiOptions options_;
};

}  // namespace corvex::gui
