/*
 * Supplies Shell's default behaviour and the process-wide current shell. A silent shell is in use
 * until InstallShell replaces it, and again whenever nullptr is installed. It answers each box
 * with FirstButton and shows nothing. By default ShowInfoBox ignores its delay and shows an
 * OK/Cancel message box under kInfoBoxCaption, and OpenDesktop says why there is no desktop.
 */
#include "shell/shell.h"

namespace corvex {
namespace {

class SilentShell final : public Shell {
 public:
  [[nodiscard]] std::string ApplicationName() const override { return "corvex"; }
  BoxAnswer ShowMessageBox(const std::string& /*text*/, const std::string& /*caption*/,
                           BoxButtons buttons) override {
    // kYesNoCancel gives kYes, and kOkCancel gives kOk.
    return FirstButton(buttons);
  }
  void ShowLogPane(const std::string& /*text*/) override {}
  void PortListChanged() override {}
};

SilentShell silentShell;
// Never null, because InstallShell swaps nullptr for the silent shell.
Shell* installedShell = &silentShell;

}  // namespace

BoxAnswer Shell::ShowInfoBox(const std::string& text,
                             std::optional<int> /*closeAfterMilliseconds*/) {
  return ShowMessageBox(text, std::string(kInfoBoxCaption), BoxButtons::kOkCancel);
}

Desktop* Shell::OpenDesktop(std::string& whyNot) {
  whyNot = "no window system to click into";
  return nullptr;
}

BoxAnswer FirstButton(BoxButtons buttons) {
  return buttons == BoxButtons::kYesNo || buttons == BoxButtons::kYesNoCancel ? BoxAnswer::kYes
                                                                              : BoxAnswer::kOk;
}

void ShowMessage(std::string_view text) {
  Shell& shell = CurrentShell();
  shell.ShowMessageBox(std::string(text), shell.ApplicationName(), BoxButtons::kOk);
}

Shell& CurrentShell() { return *installedShell; }

void InstallShell(Shell* shell) { installedShell = shell != nullptr ? shell : &silentShell; }

}  // namespace corvex
