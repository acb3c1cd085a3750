// The core's shell in the GUI: message boxes through a presenter (modal Qt boxes in the program,
// a script in tests), the log pane and the status panel's boxes through the main window, and
// the wait cursor during long exchanges.
#pragma once

#include <string>

#include "shell/busy_cursor.h"
#include "shell/shell.h"

namespace corvex::gui {

inline constexpr const char* kApplicationName = "corvex";

class BoxPresenter {
 public:
  BoxPresenter() = default;
  BoxPresenter(const BoxPresenter&) = delete;
  BoxPresenter& operator=(const BoxPresenter&) = delete;
  virtual ~BoxPresenter() = default;

  virtual BoxAnswer Present(const std::string& text, const std::string& caption,
                            BoxButtons buttons) = 0;
};

// A modal QMessageBox over the active window.
class ModalBoxPresenter final : public BoxPresenter {
 public:
  BoxAnswer Present(const std::string& text, const std::string& caption,
                    BoxButtons buttons) override;
};

class GuiShell final : public Shell {
 public:
  explicit GuiShell(BoxPresenter& boxes) : boxes_(boxes) {}

  [[nodiscard]] std::string ApplicationName() const override;
  BoxAnswer ShowMessageBox(const std::string& text, const std::string& caption,
                           BoxButtons buttons) override;
  void ShowLogPane(const std::string& text) override;
  void PortListChanged() override;
  void ShowSpecialFunctions(int agcOn, int mainChannelAm) override;
  void ExchangeStarted() override { busy_.Start(); }
  void ExchangeWaiting() override { busy_.Wait(); }
  void ExchangeEnded() override { busy_.End(); }

  [[nodiscard]] BusyCursor& Busy() { return busy_; }

 private:
  BoxPresenter& boxes_;
  BusyCursor busy_;
};

}  // namespace corvex::gui
