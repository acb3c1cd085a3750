// The application object: runs the main window; the program ends when it closes.
#pragma once

#include "app/options.h"

namespace corvex::gui {

class CCorvexApp {
 public:
  explicit CCorvexApp(GuiOptions options) : options_(std::move(options)) {}

  // Returns false: the program has nothing left to run once the main window has closed.
  bool InitInstance();

  // True when the window never opened because another station in this folder holds the log, or
  // the recording asked for cannot be made: the program then ends with a failure status.
  [[nodiscard]] bool StartRefused() const { return startRefused_; }

 private:
  GuiOptions options_;
  bool startRefused_ = false;
};

}  // namespace corvex::gui
