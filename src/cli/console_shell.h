// The shell of corvex-cli: message boxes become lines on stderr, answered with their first
// button; the log pane is not shown (the log file has every line).
#pragma once

#include <string>

#include "shell/shell.h"

namespace corvex {

class ConsoleShell final : public Shell {
 public:
  [[nodiscard]] std::string ApplicationName() const override;
  BoxAnswer ShowMessageBox(const std::string& text, const std::string& caption,
                           BoxButtons buttons) override;
  void ShowLogPane(const std::string& text) override;
  void PortListChanged() override;
};

}  // namespace corvex
