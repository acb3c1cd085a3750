// The core's shell in the GUI: message boxes through a presenter (modal Qt boxes in the program,
// a script in tests), the log pane and the status panel's boxes through the main window, and
// the wait cursor during long exchanges.
#pragma once

#include <QPoint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/busy_cursor.h"
#include "shell/desktop.h"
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
  // A test program's "Info" box (see Shell::ShowInfoBox).
  virtual BoxAnswer PresentInfo(const std::string& text,
                                std::optional<int> closeAfterMilliseconds) = 0;
  // The standard dialog for choosing a file to open; "" when cancelled.
  virtual std::string ChooseFileToOpen(std::string_view filter) = 0;
};

// Modal Qt dialogs over the active window.
class ModalBoxPresenter final : public BoxPresenter {
 public:
  BoxAnswer Present(const std::string& text, const std::string& caption,
                    BoxButtons buttons) override;
  // The box closes itself by clicking its own OK button; it opens where the user left the
  // last one.
  BoxAnswer PresentInfo(const std::string& text,
                        std::optional<int> closeAfterMilliseconds) override;
  std::string ChooseFileToOpen(std::string_view filter) override;

 private:
  std::optional<QPoint> infoPosition_;
};

// "Name (*.ext)|*.ext|...||" as a Qt file dialog's filter: "Name (*.ext);;...".
std::string QtFileFilter(std::string_view filter);

class GuiShell final : public Shell {
 public:
  explicit GuiShell(BoxPresenter& boxes) : boxes_(boxes) {}

  [[nodiscard]] std::string ApplicationName() const override;
  BoxAnswer ShowMessageBox(const std::string& text, const std::string& caption,
                           BoxButtons buttons) override;
  void ShowLogPane(const std::string& text) override;
  void PortListChanged() override;
  void ShowSpecialFunctions(int agcOn, int mainChannelAm) override;
  BoxAnswer ShowInfoBox(const std::string& text,
                        std::optional<int> closeAfterMilliseconds) override;
  std::string ChooseFileToOpen(std::string_view filter) override;
  // The X11 display of $DISPLAY, whatever platform Qt itself uses.
  Desktop* OpenDesktop(std::string& whyNot) override;
  void ShowSampleNumber(int number) override;
  void ShowDigitestSettings(const std::string& timeout, const std::string& lines) override;

  void ExchangeStarted() override { busy_.Start(); }
  void ExchangeWaiting() override { busy_.Wait(); }
  void ExchangeEnded() override { busy_.End(); }

  [[nodiscard]] BusyCursor& Busy() { return busy_; }

 private:
  BoxPresenter& boxes_;
  BusyCursor busy_;
  std::unique_ptr<Desktop> desktop_;
};

}  // namespace corvex::gui
